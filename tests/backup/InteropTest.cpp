/*
 * Checks that an exit backup archive, with and without a password, opens in three common tools:
 * unzip, 7z and Python's zipfile. Each parameterised case runs an exit backup in SetUp, with the
 * parameter as its password, and keeps the archive path, the expected text of the .txt entry and
 * an output folder. The test then extracts with one tool. expectBothEntries compares the .txt
 * entry byte for byte and queries the .bak copy with the sqlite3 command-line tool. An empty
 * parameter means a plain archive.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "backup/ExitBackup.h"
#include "tests/backup/BackupTestSupport.h"

namespace kestrum::test {
namespace {

// The archive of an exit backup as the common tools see it: both entries
// open with the password, and the copy is a database the stock sqlite3 reads.
class Interop : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ExitBackupSettings settings;
        settings.databaseOpenedOnce = true;
        settings.password = GetParam();
        const ExitBackupResult result = RunExitBackup(book.connection(), settings);
        ASSERT_FALSE(result.archive.isEmpty()) << result.packingError.toStdString();
        archive = result.archive;
        // The .txt entry must hold the book's dump with CRLF line ends, including one after the
        // last line.
        dump = (book.dump().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
        out = book.file(QStringLiteral("out"));
        QDir().mkpath(out);
    }

    void expectBothEntries()
    {
        EXPECT_EQ(fileBytes(out + QStringLiteral("/kestrum2_backup_00001.txt")), dump);
        const QString bak = out + QStringLiteral("/kestrum2_backup_00001.bak");
        ASSERT_TRUE(QFileInfo(bak).isFile());
        const ToolRun sqlite = runTool(QStringLiteral("sqlite3"),
                                       {QStringLiteral("-readonly"), bak,
                                        QStringLiteral("pragma integrity_check; pragma journal_mode; "
                                                       "select NAME from MANDATOR; select count(*) from ARTIST;")});
        EXPECT_EQ(sqlite.exitCode, 0) << sqlite.err.toStdString();
        // In order: the integrity check, the copy's journal mode (delete, so the copy is not in
        // WAL mode), the one mandator name, and the artist count of the sample book.
        EXPECT_EQ(sqlite.out, QByteArray("ok\ndelete\nStudio\n2\n"));
    }

    SampleBook book;
    QString archive;
    QByteArray dump;
    QString out;
};

TEST_P(Interop, UnzipExtractsBoth)
{
    QStringList args{QStringLiteral("-q")};
    // -P is passed only with a password, so the plain case runs unzip with no password option at
    // all.
    if (!GetParam().isEmpty())
        args << QStringLiteral("-P") << GetParam();
    args << archive << QStringLiteral("-d") << out;
    const ToolRun unzip = runTool(QStringLiteral("unzip"), args);
    ASSERT_EQ(unzip.exitCode, 0) << unzip.err.toStdString();
    expectBothEntries();
}

TEST_P(Interop, SevenZipExtractsBoth)
{
    // -p is always given, empty in the plain case, and -y answers every prompt, so 7z never waits
    // for input.
    const ToolRun sevenZip = runTool(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"),
                                                            QStringLiteral("-p") + GetParam(), QStringLiteral("-o") + out,
                                                            archive});
    ASSERT_EQ(sevenZip.exitCode, 0) << sevenZip.out.toStdString();
    expectBothEntries();
}

TEST_P(Interop, PythonZipfileReadsBothInOrder)
{
    // The script prints the entry names in archive order, then bit 0 of each entry's
    // general-purpose flag (the ZIP encryption bit), then extracts; an empty password becomes
    // None.
    const char* script = R"py(
import sys, zipfile
archive, out, password = sys.argv[1], sys.argv[2], sys.argv[3].encode()
with zipfile.ZipFile(archive) as z:
    print(" ".join(i.filename for i in z.infolist()))
    print(" ".join(str(i.flag_bits & 1) for i in z.infolist()))
    z.extractall(out, pwd=password or None)
)py";
    const ToolRun python = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), archive,
                                                               out, GetParam()});
    ASSERT_EQ(python.exitCode, 0) << python.err.toStdString();
    // Both entries must agree: neither is encrypted without a password, and both are with one.
    const QString encrypted = GetParam().isEmpty() ? QStringLiteral("0 0") : QStringLiteral("1 1");
    // The .bak entry comes before the .txt entry.
    EXPECT_EQ(python.out, QStringLiteral("kestrum2_backup_00001.bak kestrum2_backup_00001.txt\n%1\n").arg(encrypted).toUtf8());
    expectBothEntries();
}

INSTANTIATE_TEST_SUITE_P(Backup, Interop, ::testing::Values(QString(), QStringLiteral("Backup-Pw-42")),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             // Gives the two instances readable names instead of the parameter
                             // text.
                             return std::string(info.param.isEmpty() ? "Plain" : "Encrypted");
                         });

} // namespace
} // namespace kestrum::test
