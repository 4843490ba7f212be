/*
 * Checks the user folder getters against a temporary home. Each getter creates its folder under
 * KESTRUM2 with mode 0700 and tightens looser modes on folders that already exist. Each call also
 * writes three desktop decoration files into the user folder. Decoration failures are ignored, the
 * decorations can be switched off, and the path-only call creates nothing. The desktop-entry
 * quoting helpers are checked on paths that need escaping.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/ShellDecorations.h"
#include "platform/UserFolders.h"
#include "tests/support/TempHome.h"

using namespace kestrum;

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

unsigned modeOf(const QString& path)
{
    struct stat st {};
    // Only the permission bits are kept, so the file-type bits do not upset a 0700 comparison; a
    // failed stat gives 0, which no expectation accepts.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

class UserFolders : public ::testing::Test {
protected:
    // Every expected path is built from the temporary home the fixture holds.
    QString user() const { return m_home.path() + QStringLiteral("/KESTRUM2"); }
    QString directoryFile() const { return user() + QStringLiteral("/.directory"); }
    QString linkFile() const { return user() + QStringLiteral("/Download latest version.desktop"); }
    QString runFile() const { return user() + QStringLiteral("/Run KESTRUM2.desktop"); }

    test::TempHome m_home;
};

TEST_F(UserFolders, AreCreatedUnderHomeOwnerOnly)
{
    // Each getter is paired with the suffix its folder adds to the user folder; the empty suffix
    // means the user folder itself.
    const struct {
        QString (*get)();
        const char* suffix;
    } cases[] = {
        {GetUserDirectory, ""},
        {GetDataDirectory, "/Data"},
        {GetBackupDirectory, "/Backup"},
        {GetTempDirectory, "/Temp"},
    };
    for (const auto& c : cases) {
        const QString path = c.get();
        EXPECT_EQ(path, user() + QLatin1String(c.suffix));
        EXPECT_FALSE(path.endsWith(u'/'));
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
        EXPECT_EQ(modeOf(path), 0700u) << path.toStdString();
    }
}

TEST_F(UserFolders, AnExistingFolderIsMadeOwnerOnly)
{
    // The folders exist beforehand with 0755 and 0777, so the getter must change modes rather than
    // only create with 0700; both the parent and the subfolder must end up 0700.
    ASSERT_TRUE(QDir().mkpath(user() + QStringLiteral("/Backup")));
    ::chmod(QFile::encodeName(user()).constData(), 0755);
    ::chmod(QFile::encodeName(user() + QStringLiteral("/Backup")).constData(), 0777);
    GetBackupDirectory();
    EXPECT_EQ(modeOf(user()), 0700u);
    EXPECT_EQ(modeOf(user() + QStringLiteral("/Backup")), 0700u);
}

TEST_F(UserFolders, WriteTheThreeDecorations)
{
    GetUserDirectory();
    EXPECT_EQ(readText(directoryFile()), QStringLiteral("[Desktop Entry]\nIcon=kestrum2\n"));

    const QString link = readText(linkFile());
    EXPECT_TRUE(link.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(link.contains(QStringLiteral("\nType=Link\n")));
    EXPECT_TRUE(link.contains(QStringLiteral("\nURL=") + QString::fromUtf16(kReleasePageUrl) + u'\n'));

    const QString run = readText(runFile());
    const QString program = ProgramFile();
    ASSERT_FALSE(program.isEmpty());
    EXPECT_TRUE(run.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(run.contains(QStringLiteral("\nExec=") + DesktopExecQuote(program) + u'\n')) << run.toStdString();
    EXPECT_TRUE(run.contains(QStringLiteral("\nPath=") + QFileInfo(program).absolutePath() + u'\n'))
        << run.toStdString();
    EXPECT_TRUE(QFileInfo(runFile()).isExecutable());
}

TEST_F(UserFolders, EveryCallRewritesTheDecorationsEvenReadOnlyOnes)
{
    GetUserDirectory();
    // Each decoration is overwritten with junk and made read-only (0400); the getter must still
    // replace it, and the second call shows that repeating it works too.
    for (const QString& file : {directoryFile(), linkFile(), runFile()}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("stale");
        f.close();
        ::chmod(QFile::encodeName(file).constData(), 0400);
    }
    GetBackupDirectory();
    GetBackupDirectory();
    for (const QString& file : {directoryFile(), linkFile(), runFile()})
        EXPECT_TRUE(readText(file).startsWith(QStringLiteral("[Desktop Entry]"))) << file.toStdString();
}

TEST_F(UserFolders, AFailingDecorationIsIgnoredAndTheOthersAreWritten)
{
    // A folder where the link file belongs cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(linkFile()));
    // With a folder sitting at the link file's path that decoration cannot be written, yet the
    // getter does not throw and the other two files still appear.
    EXPECT_NO_THROW(GetTempDirectory());
    EXPECT_TRUE(QFileInfo(directoryFile()).isFile());
    EXPECT_TRUE(QFileInfo(runFile()).isFile());
}

TEST_F(UserFolders, DecorationsCanBeSwitchedOffForHelperTools)
{
    SetShellDecorationsEnabled(false);
    // Switched back on straight after the call, so the setting is not left off for the tests that
    // follow.
    GetDataDirectory();
    SetShellDecorationsEnabled(true);
    EXPECT_FALSE(QFileInfo::exists(runFile()));
    EXPECT_TRUE(QFileInfo(user() + QStringLiteral("/Data")).isDir());
}

TEST_F(UserFolders, PathOnlyCreatesNothing)
{
    // UserDirectoryPath only computes the path; the folder must still be absent afterwards.
    EXPECT_EQ(UserDirectoryPath(), user());
    EXPECT_FALSE(QFileInfo::exists(user()));
}

TEST(DesktopEntry, ExecQuotingAndValueEscaping)
{
    // Traced from the cases: the result sits inside double quotes, a quote, dollar or backtick
    // gains two backslashes, a backslash becomes four and a percent sign doubles, so /x/100% gives
    // "/x/100%%".
    const struct {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/opt/k/kestrum2", "\"/opt/k/kestrum2\""},
        {"/home/a b/kestrum2", "\"/home/a b/kestrum2\""},
        {"/x/\"q\"", "\"/x/\\\\\"q\\\\\"\""},
        {"/x/$HOME`", "\"/x/\\\\$HOME\\\\`\""},
        {"/x/100%", "\"/x/100%%\""},
        {"/x/back\\slash", "\"/x/back\\\\\\\\slash\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecQuote(QString::fromUtf8(c.program)), QString::fromUtf8(c.exec)) << c.program;
    // Value escaping alone turns a newline into backslash-n and doubles a backslash, the same
    // doubling seen in the Exec cases above.
    EXPECT_EQ(DesktopValueEscape(QStringLiteral("a\nb\\c")), QStringLiteral("a\\nb\\\\c"));
}

} // namespace
