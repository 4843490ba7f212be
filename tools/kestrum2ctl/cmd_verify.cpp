/*
 * The verify sub-command checks a backup archive in a private temporary folder. It optionally
 * compares the archive with a live database given by --db, which first has to pass the gate. It
 * prints the backup number, the integrity of the database copy, whether the text dump matches and,
 * with a live database, the checksum comparison. The exit code comes from BackupCheck::passed.
 */
#include <cstdio>

#include <QTemporaryDir>

#include "backup/Restore.h"
#include "common/Errors.h"
#include "db/zip/TemporaryFiles.h"
#include "tools/kestrum2ctl/BackupCommands.h"
#include "tools/kestrum2ctl/Command.h"
#include "tools/kestrum2ctl/DatabaseGate.h"
#include "tools/kestrum2ctl/ExistingDatabase.h"

namespace kestrum::ctl {
namespace {

int runVerify(const QStringList& arguments)
{
    QStringList args = arguments;
    const QString file = takeOption(args, QStringLiteral("--db"));
    // Whether --db appears in the arguments decides the comparison with a live database, not its
    // value; an empty value opens the program's own database.
    const bool withLive = arguments.contains(QStringLiteral("--db"));
    if (args.size() != 1) {
        std::fputs("usage: kestrum2ctl verify [--db FILE] ARCHIVE\n", stderr);
        return 2;
    }
    removeTemporaryFilesOnSignals();
    Connection live;
    if (withLive) {
        openExistingDatabase(live, file);
        passDatabaseGate(live);
    }
    // An owner-only folder of its own, removed with everything in it.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw Error(QStringLiteral("Cannot create a temporary folder: %1").arg(folder.errorString()));
    BackupCheck check;
    try {
        // Without --db no live database is passed, so no recorded checksum can be looked up.
        check = VerifyBackupArchive(args.first(), folder.path(), toolZipPasswordPrompt(), withLive ? &live : nullptr);
    } catch (const SilentAbort&) {
        throw Error(QStringLiteral("The archive is encrypted: wrong or missing ZIP password."));
    }
    std::printf("backup %lld\n", check.number);
    // Any integrity text other than "ok" is shown as damaged along with that text.
    std::printf("database copy: %s\n", qPrintable(check.integrity == u"ok" ? QStringLiteral("sound")
                                                                           : QStringLiteral("damaged (%1)").arg(check.integrity)));
    std::printf("text dump: %s\n", check.dumpMatches ? "equals the dump of the copy" : "differs from the dump of the copy");
    if (withLive) {
        // Checksums compare case-insensitively; an empty recorded checksum means the database has
        // no record of this backup.
        const bool same = !check.recordedChecksum.isEmpty() &&
                          check.recordedChecksum.compare(check.textChecksum, Qt::CaseInsensitive) == 0;
        std::printf("checksum: %s\n", check.recordedChecksum.isEmpty() ? "no such backup recorded in the database"
                                      : same                         ? "as recorded in the database"
                                                                     : "differs from the one recorded in the database");
    }
    // Exit 0 only when the check passes under the same choice of live comparison.
    return check.passed(withLive) ? 0 : 1;
}

const CommandRegistration registration(QStringLiteral("verify"),
                                       {QStringLiteral("verify [--db FILE] ARCHIVE"), runVerify});

} // namespace
} // namespace kestrum::ctl
