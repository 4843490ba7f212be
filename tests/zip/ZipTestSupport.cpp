#include "tests/zip/ZipTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace kestrum::test {

ProcessResult run(const QString& program, const QStringList& args, const QString& workDir, const QByteArray& input)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, args);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return {};
    }
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(600000);
    ProcessResult result;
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
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace kestrum::test
