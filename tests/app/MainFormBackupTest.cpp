/*
 * Tests the main window's backup features against a real program start. The exit backup writes one
 * zip archive into a temporary folder, restoring from the File menu replaces the books and reopens
 * the Database window, and the text dump appears in a memo window. The fixture points the
 * BACKUP_PATH setting at its own folder after each start. endWithBackupAndStartAgain closes the
 * program, collects the archive and starts again, so a test can change the books and then restore
 * them. FakeDialogs supplies the user: queued inputs and file names act as answers, and questions
 * and errors are recorded for the checks.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/MainForm.h"
#include "app/MemoForm.h"
#include "app/Watermark.h"
#include "backup/TextDump.h"
#include "db/ConnHelper.h"
#include "db/Password.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/ProgramFixture.h"
#include "windows/DatabaseForm.h"
#include "windows/GridPanel.h"
#include "windows/core/DataSet.h"

using namespace kestrum;

namespace {

// The main window with its real exit backup, the backups in a folder of
// their own (the test binary shares one home).
class MainFormBackup : public test::ProgramFixture {
protected:
    void SetUp() override
    {
        // Without the folder the backups have nowhere to go, so the test stops here if it could
        // not be made.
        ASSERT_TRUE(folder.isValid());
        start();
    }

    void start()
    {
        // The setting is written after every start, so a restart keeps its archives in the same
        // folder.
        ASSERT_NO_FATAL_FAILURE(startProgram({1000, 700}));
        ExecSql(main->connection(), QStringLiteral("update CONFIG set VALUE = ? where NAME = 'BACKUP_PATH'"),
                {folder.path()});
    }

    // Ends the program, which writes the one archive, and starts it again
    // (answering the start's password prompt when one is given): that archive.
    QString endWithBackupAndStartAgain(const std::optional<QString>& startPassword = std::nullopt)
    {
        // Closing runs the real exit backup into folder, which must then hold exactly one archive.
        EXPECT_TRUE(main->close());
        EXPECT_EQ(archives().size(), 1);
        // Empty when no archive was written; callers assert against that.
        const QString archive = archives().isEmpty() ? QString() : folder.filePath(archives().first());
        // The closed window gets an empty exit backup before it is destroyed, so nothing more is
        // written for it.
        main->setExitBackup([](MainForm&) {});
        main.reset();
        // Queued before start() so the start-up password prompt finds its answer.
        if (startPassword)
            dialogs.inputs.push_back(*startPassword);
        start();
        return archive;
    }

    QAction* action(const char* name) const { return main->findChild<QAction*>(QString::fromLatin1(name)); }
    QStringList archives() const
    {
        // Sorted by name; with one archive per test, first() is that archive.
        return QDir(folder.path()).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
    }
    QStringList dump()
    {
        QStringList lines;
        BuildTextDump(main->connection(), lines);
        return lines;
    }

    FakeDialogs dialogs;
    QTemporaryDir folder;
};

TEST_F(MainFormBackup, EndingWritesTheArchiveAndClosesTheChildren)
{
    ExecSql(main->connection(), QStringLiteral("insert into MANDATOR (NAME) values ('Closing time')"));
    ASSERT_NE(main->databaseForm(), nullptr);
    EXPECT_TRUE(main->close());
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty() ||
                !main->mdiArea()->subWindowList().first()->isVisible());
    EXPECT_EQ(archives().size(), 1);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
    EXPECT_FALSE(main->progressBar()->isVisible());
}

TEST_F(MainFormBackup, AFailedBackupSaysSoAndTheProgramStillEnds)
{
    // A folder that does not exist makes the backup fail.
    ExecSql(main->connection(), QStringLiteral("update CONFIG set VALUE = ? where NAME = 'BACKUP_PATH'"),
            {folder.filePath(QStringLiteral("missing"))});
    EXPECT_TRUE(main->close());
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith(QStringLiteral("Backup failed (")));
    EXPECT_TRUE(dialogs.errors[0].endsWith(QStringLiteral("). Will exit without backup.")));
    EXPECT_FALSE(main->isVisible());
}

TEST_F(MainFormBackup, RestoreFromTheMenuReopensTheDatabaseWindow)
{
    ASSERT_TRUE(action("RestoreBackup1")->isEnabled());
    ExecSql(main->connection(), QStringLiteral("insert into MANDATOR (NAME) values ('Before the backup')"));
    const QStringList backedUp = dump();
    const QString archive = endWithBackupAndStartAgain();
    ASSERT_FALSE(archive.isEmpty());
    ExecSql(main->connection(), QStringLiteral("delete from MANDATOR"));
    // Counted after the restart, so the history includes the backup just written.
    const int history = GetScalar(main->connection(), QStringLiteral("select count(*) from BACKUP")).toInt();
    const int newest = GetScalar(main->connection(), QStringLiteral("select max(BAK_ID) from BACKUP")).toInt();
    ASSERT_GE(history, 1);
    // An extra child window, to show that restoring closes the other children.
    main->ShowMemoWindow(QStringLiteral("Notes"), {QStringLiteral("x")});
    dialogs.fileNames.push_back(archive);
    action("RestoreBackup1")->trigger();
    // A short wait lets events queued by the restore run before the checks.
    QTest::qWait(20);

    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
    EXPECT_EQ(dump(), backedUp);
    ASSERT_NE(main->databaseForm(), nullptr);
    EXPECT_EQ(main->memoForm(), nullptr); // the other children were closed
    EXPECT_TRUE(action("RestoreBackup1")->isEnabled()); // the menu is back
    EXPECT_FALSE(main->waitLabel()->isVisible());
    // The Backups tab lists the live history: the backup restored from was
    // recorded after its copy was taken, and it is still there.
    main->databaseForm()->activatePage(QStringLiteral("tsTextDumps"));
    QTest::qWait(20);
    DataSet& backups = *main->databaseForm()->panel(QStringLiteral("TextBackup")).dataSet();
    // The BACKUP rows equal the history counted before the restore, with the newest last, rather
    // than the older copy inside the archive.
    ASSERT_EQ(backups.rowCount(), history);
    EXPECT_EQ(backups.value(history - 1, QStringLiteral("BAK_ID")).toInt(), newest);
}

TEST_F(MainFormBackup, AnArchiveWithAnotherPasswordAsksForIt)
{
    StoreNewPassword(main->connection(), QStringLiteral("pw 1"));
    // Both the books and the session use pw 1 when the archive is written.
    main->session().KestrumZipPassword = QStringLiteral("pw 1");
    ExecSql(main->connection(), QStringLiteral("insert into MANDATOR (NAME) values ('Encrypted')"));
    const QStringList backedUp = dump();
    const QString archive = endWithBackupAndStartAgain(QStringLiteral("pw 1"));
    ASSERT_FALSE(archive.isEmpty());
    RemovePasswordHash(main->connection()); // the live books now have none
    main->session().KestrumZipPassword.clear();
    ExecSql(main->connection(), QStringLiteral("delete from MANDATOR"));
    dialogs.questions.clear();
    dialogs.fileNames.push_back(archive);
    // The first answer is wrong, so the ZIP password is asked twice before pw 1 opens the archive.
    dialogs.inputs = {QStringLiteral("wrong"), QStringLiteral("pw 1")};
    action("RestoreBackup1")->trigger();
    QTest::qWait(20);

    EXPECT_EQ(dialogs.questions, (QStringList{QStringLiteral("ZIP Password"), QStringLiteral("ZIP Password")}));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
    EXPECT_EQ(dump(), backedUp);
    // The password that opened the archive opens the restored books: no further question.
    EXPECT_EQ(main->KestrumZipPassword(), QStringLiteral("pw 1"));
    EXPECT_NE(main->databaseForm(), nullptr);
    // The restored books carry the password hash again; removing it keeps it out of later tests
    // that share the same home.
    RemovePasswordHash(main->connection());
}

TEST_F(MainFormBackup, RestoreOfAnotherFileSaysItIsNoBackup)
{
    // notes.txt is not a backup and is never even created; the restore rejects it before closing
    // anything.
    dialogs.fileNames.push_back(folder.filePath(QStringLiteral("notes.txt")));
    action("RestoreBackup1")->trigger();
    EXPECT_EQ(dialogs.errors, QStringList{QStringLiteral("Invalid backup file")});
    EXPECT_NE(main->databaseForm(), nullptr); // nothing was closed
}

TEST_F(MainFormBackup, TextDumpShowsTheWholeBook)
{
    ExecSql(main->connection(), QStringLiteral("insert into MANDATOR (NAME) values ('Dumped')"));
    action("Showtextdump1")->trigger();
    ASSERT_NE(main->memoForm(), nullptr);
    EXPECT_EQ(main->memoForm()->windowTitle(), QStringLiteral("Text dump"));
    EXPECT_EQ(main->memoForm()->memo()->toPlainText(), dump().join(u'\n'));
    const QRect client = main->mdiArea()->viewport()->rect();
    const QRect frame = main->memoForm()->parentWidget()->geometry();
    // Width about 80% and x about 10% of the client width, within 2 pixels; e.g. a 1000-pixel
    // client gives 800 and 100.
    EXPECT_NEAR(frame.width(), client.width() * 0.8, 2);
    EXPECT_NEAR(frame.x(), client.width() * 0.1, 2);
}

TEST_F(MainFormBackup, TextDumpAsksForThePasswordFirst)
{
    StoreNewPassword(main->connection(), QStringLiteral("secret"));
    main->session().KestrumZipPassword.clear(); // as after a cancelled start-up prompt
    action("Showtextdump1")->trigger(); // no answer: cancelled
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Enter password:")});
    EXPECT_EQ(main->memoForm(), nullptr);
    dialogs.inputs.push_back(QStringLiteral("secret"));
    action("Showtextdump1")->trigger();
    EXPECT_NE(main->memoForm(), nullptr);
    // The accepted answer is kept as the session's ZIP password.
    EXPECT_EQ(main->KestrumZipPassword(), QStringLiteral("secret"));
    RemovePasswordHash(main->connection());
}

} // namespace
