/*
 * The unzip sub-command opens an archive with the given password and extracts every entry into
 * FOLDER.
 */
#include <cstdio>

#include "db/zip/EncryptedZipFile.h"
#include "db/zip/TemporaryFiles.h"
#include "db/zip/ZipErrors.h"
#include "tools/kestrum2ctl/Command.h"
#include "tools/kestrum2ctl/ZipPassword.h"

namespace kestrum::ctl {

namespace {

int unzipArchive(const QStringList& arguments)
{
    // An interrupted run leaves no half-written archive or file behind.
    removeTemporaryFilesOnSignals();
    QStringList args = arguments;
    const QString password = zipPasswordOption(args);
    // The password option is taken first, so "-" reads standard input even when the remaining
    // arguments are then rejected.
    if (args.size() != 2) {
        std::fputs("usage: kestrum2ctl unzip [--password P] ARCHIVE FOLDER\n", stderr);
        return 2;
    }
    // Errors from opening or extracting propagate as exceptions; 0 is returned only after close.
    TEncryptedZipFile archive(password);
    archive.open(args.at(0), ZipFile::OpenMode::Read);
    archive.extractAll(args.at(1));
    archive.close();
    return 0;
}

const CommandRegistration registration(QStringLiteral("unzip"),
    Command { QStringLiteral("unzip [--password P|-] ARCHIVE FOLDER"), unzipArchive });

} // namespace

} // namespace kestrum::ctl
