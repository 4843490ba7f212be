/*
 * Helpers for the zip tests. run starts a child program with LC_ALL set to C.UTF-8, feeds it
 * optional input, closes its standard input and collects the exit code and both output streams.
 * sampleData builds seeded, repeatable mixed text, and the file helpers write, read and list
 * files. writeRawArchive builds an archive with minizip and then patches the names that hold a
 * NUL, using readFile and writeFile on the finished archive.
 */
#include "tests/zip/ZipTestSupport.h"

#include <minizip/zip.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace kestrum::test {

ProcessResult run(const QString& program, const QStringList& args, const QString& workDir, const QByteArray& input,
                  int timeoutMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, args);
    // A program that cannot start records a test failure and returns a default ProcessResult,
    // whose exitCode is -1 and timedOut false.
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return {};
    }
    if (!input.isEmpty())
        process.write(input);
    // Closing the write channel gives the child an end of input; a child that reads standard input
    // to its end would otherwise wait until the time-out.
    process.closeWriteChannel();
    ProcessResult result;
    // On a time-out the child is killed and then waited for again, so its exit status and the
    // output it wrote before can still be read.
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished();
    }
    // A crashed or killed child reports -1, not whatever exitCode() holds.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray sampleData(qsizetype size, quint32 seed)
{
    static const char* const words[] = { "commission ", "artist ", "payment ", "quote ", "upload ", "EUR ",
                                         "2024-05-01 ", "sketch\n", "\xC3\xA4", "{0F3A-", "12.50;" };
    QRandomGenerator random(seed);
    QByteArray data;
    data.reserve(size + 16);
    // One pick in four is a random byte, the rest are words. The last word can overshoot size by
    // up to ten bytes, which the reserve covers, and truncate cuts back to exactly size. For
    // example, size 5 with "artist " as the first pick gives 7 bytes, truncated to "artis".
    while (data.size() < size) {
        if (random.bounded(4) == 0)
            data.append(static_cast<char>(random.bounded(256)));
        else
            data.append(words[random.bounded(static_cast<int>(std::size(words)))]);
    }
    data.truncate(size);
    return data;
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // A failed ASSERT here only returns from writeFile; the calling test goes on running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing file yields the marker "<missing>" instead of empty bytes, so a comparison with
    // expected content fails visibly.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

void writeRawArchive(const QString& path, const QList<QByteArray>& names)
{
    zipFile file = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(file, nullptr);
    for (const QByteArray& name : names) {
        // minizip stops a name at a NUL; the placeholder is patched below.
        QByteArray written = name;
        // The placeholder has the same length as the NUL, so patching it later leaves every length
        // and offset in the headers valid.
        written.replace('\0', '\x01');
        ASSERT_EQ(zipOpenNewFileInZip64(file, written.constData(), nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 6, 0),
                  ZIP_OK);
        const QByteArray body = "written by " + written;
        ASSERT_EQ(zipWriteInFileInZip(file, body.constData(), static_cast<unsigned>(body.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(file), ZIP_OK);
    }
    ASSERT_EQ(zipClose(file, nullptr), ZIP_OK);
    QByteArray bytes = readFile(path);
    for (const QByteArray& name : names) {
        QByteArray written = name;
        written.replace('\0', '\x01');
        // Only names that held a NUL need patching; every occurrence of the placeholder name in
        // the archive bytes is replaced.
        if (written != name)
            bytes.replace(written, name); // in the local and the central header
    }
    writeFile(path, bytes);
}

} // namespace kestrum::test
