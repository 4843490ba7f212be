// libFuzzer target for the reading side: any bytes as an archive, read with
// the password the seed archives use. Reading must not crash or hang, and
// extraction must write nothing but plain files into its own folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "db/zip/EncryptedZipFile.h"
#include "db/zip/ZipErrors.h"

namespace {

// Created once per process: the temporary directory holds the input archive and the extraction
// folder, and is removed when the process ends.
struct Sandbox {
    QTemporaryDir root;
    QString archive = root.filePath(QStringLiteral("in.zip"));
    QString out = root.filePath(QStringLiteral("out"));
};

// abort() makes libFuzzer record the current input as a crash.
void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "zip_read_fuzzer: %s: %s\n", what, qPrintable(detail));
    std::abort();
}

// After each input, anything in the root other than in.zip and out, or anything in out that is not
// a plain non-link file, aborts the run; extracted files are then removed so the next input starts
// empty.
void checkAndEmpty(const Sandbox& sandbox)
{
    const QStringList top = QDir(sandbox.root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : top) {
        if (name != u"in.zip" && name != u"out")
            fail("written outside the target folder", name);
    }
    QDir out(sandbox.out);
    const QFileInfoList extracted = out.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : extracted) {
        if (!file.isFile() || file.isSymLink())
            fail("extraction made something else than a plain file", file.fileName());
        QFile::remove(file.filePath());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Sandbox sandbox;
    {
        QFile file(sandbox.archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail("cannot write", sandbox.archive);
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    try {
        // Errors are expected from random bytes and swallowed: per entry, so one bad entry does
        // not stop the rest, and around open, so an unreadable archive ends the run quietly.
        kestrum::TEncryptedZipFile archive(QStringLiteral("pw"));
        archive.open(sandbox.archive, kestrum::ZipFile::OpenMode::Read);
        // Called only to exercise name conversion; the result is unused.
        archive.fileNames();
        for (qsizetype i = 0; i < archive.count(); ++i) {
            try {
                archive.extract(i, sandbox.out);
            } catch (const kestrum::Error&) {
            }
        }
    } catch (const kestrum::Error&) {
    }
    checkAndEmpty(sandbox);
    return 0;
}
