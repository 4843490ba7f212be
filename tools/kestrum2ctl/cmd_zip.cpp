/*
 * Implements the zip subcommand of kestrum2ctl. It takes the password option off the arguments,
 * opens the first remaining argument for writing as a TEncryptedZipFile with that password, and
 * adds each further argument as an entry. It then registers itself so main can dispatch to it by
 * name.
 */
#include <cstdio>
#include <iostream>
#include <string>

#include <QFileInfo>

#include "db/zip/EncryptedZipFile.h"
#include "db/zip/TemporaryFiles.h"
#include "db/zip/ZipErrors.h"
#include "tools/kestrum2ctl/Command.h"
#include "tools/kestrum2ctl/ZipPassword.h"

namespace kestrum::ctl {

namespace {

int zipFiles(const QStringList& arguments)
{
    // An interrupted run leaves no half-written archive or file behind.
    removeTemporaryFilesOnSignals();
    QStringList args = arguments;
    const QString password = zipPasswordOption(args);
    // An archive and at least one file must remain after the password option is taken off. With
    // fewer, it prints the usage and returns 2, the same code main uses for an unknown command.
    if (args.size() < 2) {
        std::fputs("usage: kestrum2ctl zip [--password P] ARCHIVE FILE...\n", stderr);
        return 2;
    }
    TEncryptedZipFile archive(password);
    archive.open(args.takeFirst(), ZipFile::OpenMode::Write);
    for (const QString& file : args)
        archive.add(file);
    archive.close();
    return 0;
}

// The Command pairs the line that main's usage() prints with zipFiles as its run function. Any
// exception thrown while zipping reaches the handlers in main.
const CommandRegistration registration(QStringLiteral("zip"),
    Command { QStringLiteral("zip [--password P|-] ARCHIVE FILE...   (entries named after the files)"), zipFiles });

} // namespace

} // namespace kestrum::ctl
