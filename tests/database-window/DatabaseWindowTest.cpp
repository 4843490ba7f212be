/*
 * GUI tests that drive the program's Database window with simulated keys and clicks, while
 * ModalAnswerer objects answer the message boxes and input dialogs in the order they were
 * scripted. The fixture starts the program for each test and resets the CONFIG rows to no
 * password, a blank backup path and EUR. It then reopens the window so it shows those values. Its
 * helpers build on each other: clickSetting puts the cursor on a row, openValueEditor opens its
 * VALUE editor, and typeSetting types and posts. Outcomes are read back from the CONFIG table
 * through config(). The last test builds its own MainForm to check keyboard focus at start.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/MainForm.h"
#include "db/ConnHelper.h"
#include "db/Password.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "windows/ConfigValueDelegate.h"
#include "windows/DataGrid.h"
#include "windows/DatabaseForm.h"
#include "windows/core/DataSet.h"
#include "windows/core/DataSetModel.h"
#include "tests/support/FakeDialogs.h"

using namespace kestrum;
using namespace kestrum::test;

namespace {

class DatabaseWindowTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        // Stops SetUp if the program failed to start, so no test runs against a half-built window.
        ASSERT_NO_FATAL_FAILURE(startProgram({1200, 800}));
        // Every test starts unprotected and with the installer's settings.
        ExecSql(db(), u"update CONFIG set VALUE = '' where NAME in ('PASSWORD_HASHED', 'NEW_PASSWORD', 'BACKUP_PATH');"
                      "update CONFIG set VALUE = 'EUR' where NAME = 'LOCAL_CURRENCY';"_qs);
        // The CONFIG rows were changed behind the program's back; reopening with a fresh
        // RunSession makes the window load them.
        reopen();
    }
    // The password hash is removed while the connection is still open, before the base teardown.
    // Unscripted dialogs are checked last, after the program has been torn down.
    void TearDown() override
    {
        // The next test's start must not meet this test's password.
        if (main && main->connection().isOpen())
            RemovePasswordHash(main->connection());
        ProgramFixture::TearDown();
        expectNoUnscriptedDialogs(unexpected);
    }

    // The form's parent is its MDI subwindow, and closing that closes the form. The waits let
    // queued events run. window is null when opening is cancelled, as the protected-database test
    // shows.
    void reopen()
    {
        if (DatabaseForm* open = main->databaseForm()) {
            qobject_cast<QMdiSubWindow*>(open->parentWidget())->close();
            QTest::qWait(20);
        }
        main->session() = RunSession{};
        window = qobject_cast<DatabaseForm*>(main->OpenDatabaseForm());
        QTest::qWait(20);
    }

    QString config(const QString& name)
    {
        // SqlQuote quotes the setting name for the SQL text.
        return GetScalar(main->connection(), u"select VALUE from CONFIG where NAME = %1"_qs.arg(SqlQuote(name))).toString();
    }

    // Activates the page before returning it so its grid is visible and clickable. The panel is
    // named "Config" while its tab reads "Settings".
    GridPanel& settings()
    {
        window->activatePage(QStringLiteral("Config"));
        return window->panel(QStringLiteral("Config"));
    }

    // Puts the cursor on a setting's row by clicking its (read-only) name, so
    // that the click never opens an editor by itself.
    void clickSetting(const QString& name)
    {
        GridPanel& page = settings();
        DataSet* data = page.dataSet();
        // The last row with that NAME wins; -1 (not found) fails the assertion.
        int row = -1;
        for (int r = 0; r < data->rowCount(); ++r)
            if (data->value(r, QStringLiteral("NAME")).toString() == name)
                row = r;
        ASSERT_GE(row, 0) << name.toStdString();
        const QModelIndex cell = page.model()->index(row, 0);
        page.grid()->scrollTo(cell);
        QTest::mouseClick(page.grid()->viewport(), Qt::LeftButton, {}, page.grid()->visualRect(cell).center());
        // Waits out the double-click interval so that a following click is not merged with this
        // one into a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        ASSERT_EQ(data->currentRow(), row);
    }

    // Opens the VALUE cell's editor with Right and F2.
    QLineEdit* openValueEditor(const QString& name)
    {
        clickSetting(name);
        GridPanel& page = settings();
        // Right moves from the NAME column to VALUE, and F2 opens the editor there; the result is
        // null if none opened, which callers assert.
        QTest::keyClick(page.grid(), Qt::Key_Right);
        QTest::keyClick(page.grid(), Qt::Key_F2);
        return cellEditor(page.grid());
    }

    // Types a setting's value like a user: F2, the text, Enter, then the
    // navigator's post button.
    void typeSetting(const QString& name, const QString& text)
    {
        QLineEdit* editor = openValueEditor(name);
        ASSERT_TRUE(editor) << "no cell editor";
        GridPanel& page = settings();
        // Ctrl+A selects the old text so the typed text replaces it rather than being appended.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(20);
        // After Return closes the editor, the navigator's post button writes the row; refused
        // values raise their message somewhere in this sequence.
        QTest::mouseClick(page.navigator()->button(NavPost), Qt::LeftButton);
        QTest::qWait(20);
    }

    // The cell editor the grid opened, if any.
    static QLineEdit* cellEditor(DataGrid* grid) { return grid->viewport()->findChild<QLineEdit*>(); }

    // A fixture member, so it watches for the whole test, including teardown.
    ModalAnswerer unexpected; // closes any dialog a test did not script
    DatabaseForm* window = nullptr;
};

} // namespace

TEST_F(DatabaseWindowTest, OpensOnMandatorsWithThreeTabs)
{
    ASSERT_NE(window, nullptr);
    QTabWidget* tabs = window->pageControl();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Mandators"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Backups"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Settings"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The middle tab, labelled Backups, is checked by its object name too.
    EXPECT_EQ(tabs->widget(1)->objectName(), QStringLiteral("tsTextDumps"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Database"));
    // Hidden keys never show.
    GridPanel& page = settings();
    for (int r = 0; r < page.dataSet()->rowCount(); ++r)
        EXPECT_FALSE(QStringList({u"INSTALL_ID"_qs, u"PASSWORD_HASHED"_qs, u"DB_VERSION"_qs})
                         .contains(page.dataSet()->value(r, u"NAME"_qs).toString()));
}

TEST_F(DatabaseWindowTest, LocalCurrencyIsUpperCasedOrRefused)
{
    struct Case {
        QString typed;
        QString stored; // empty: refused with the currency message
    };
    // Lower case is upper-cased, surrounding spaces are trimmed, and two or four letters are
    // refused.
    const Case cases[] = {{u"usd"_qs, u"USD"_qs}, {u"  chf "_qs, u"CHF"_qs}, {u"US"_qs, {}}, {u"EURO"_qs, {}}};
    for (const Case& c : cases) {
        // Read per case, so a refusal is checked against whatever the previous accepted case
        // stored.
        const QString before = config(u"LOCAL_CURRENCY"_qs);
        ModalAnswerer answers;
        // Ok is scripted only for cases that should be refused; an accepted case must show no box
        // at all.
        if (c.stored.isEmpty())
            answers.click(QMessageBox::Ok);
        typeSetting(u"LOCAL_CURRENCY"_qs, c.typed);
        if (c.stored.isEmpty()) {
            ASSERT_EQ(answers.seen.size(), 1) << c.typed.toStdString();
            EXPECT_EQ(answers.seen[0].text,
                      u"Invalid currency code. Please enter a valid 3-character code, e.g. USD."_qs);
            EXPECT_EQ(answers.seen[0].title, u"Kestrum 2.0"_qs);
            // The row keeps the user's value in edit state.
            EXPECT_TRUE(settings().dataSet()->isEditing());
            EXPECT_EQ(settings().dataSet()->value(u"VALUE"_qs).toString().trimmed(), c.typed.trimmed());
            // Cancelling puts the row back in browse state so the next case starts clean.
            settings().dataSet()->cancel();
            EXPECT_EQ(config(u"LOCAL_CURRENCY"_qs), before);
        } else {
            EXPECT_TRUE(answers.seen.isEmpty()) << answers.texts().join(u'|').toStdString();
            EXPECT_EQ(config(u"LOCAL_CURRENCY"_qs), c.stored);
        }
    }
}

TEST_F(DatabaseWindowTest, BackupPathMustBeAnExistingAbsoluteFolderOrBlank)
{
    QTemporaryDir folder;
    // Relative names that exist as folders where the program was started.
    const QString startFolder = QDir::currentPath();
    // With the temporary folder as the working folder, "home1" and "./home1" exist as relative
    // paths, so their refusal shows that relative paths are refused even when they exist.
    // "~backups" is refused although the home backups folder exists: only "~" alone or a "~/"
    // prefix is expanded.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    ASSERT_TRUE(QDir().mkpath(u"home1/inner"_qs));
    ASSERT_TRUE(QDir().mkpath(QDir::homePath() + u"/backups"_qs));
    const QString refused[] = {folder.path() + u"/missing"_qs, u"home1"_qs, u"./home1"_qs, u"home1/inner"_qs,
                               u"~backups"_qs, u"~/missing"_qs};
    for (const QString& typed : refused) {
        ModalAnswerer answers;
        answers.click(QMessageBox::Ok);
        typeSetting(u"BACKUP_PATH"_qs, typed);
        ASSERT_EQ(answers.seen.size(), 1) << typed.toStdString();
        EXPECT_EQ(answers.seen[0].text, u"Directory does not exist! Please enter a valid directory, or leave the "
                                        "value blank for the user directory."_qs);
        EXPECT_EQ(answers.seen[0].icon, QMessageBox::Critical);
        settings().dataSet()->cancel();
        EXPECT_EQ(config(u"BACKUP_PATH"_qs), QString()) << typed.toStdString();
    }
    // Restores the working folder before the accepted cases.
    QDir::setCurrent(startFolder);

    struct Accepted {
        QString typed;
        QString stored;
    };
    // Surrounding spaces are trimmed, "~/backups" and "~" are stored expanded to absolute paths,
    // and an all-space value is stored blank.
    const Accepted accepted[] = {
        {u" "_qs + folder.path() + u" "_qs, folder.path()},
        {u"~/backups"_qs, QDir::homePath() + u"/backups"_qs}, // saved absolute
        {u"~"_qs, QDir::homePath()},
        {u"    "_qs, QString()},
    };
    ModalAnswerer none;
    for (const Accepted& a : accepted) {
        typeSetting(u"BACKUP_PATH"_qs, a.typed);
        EXPECT_EQ(config(u"BACKUP_PATH"_qs), a.stored) << a.typed.toStdString();
    }
    EXPECT_TRUE(none.seen.isEmpty()) << none.texts().join(u'|').toStdString();
}

TEST_F(DatabaseWindowTest, PasswordIsSetChangedAndRemovedThroughNewPassword)
{
    ModalAnswerer answers;
    // The repeat prompt gets " s3cret" while "  s3cret  " was typed; both match once trimmed, and
    // the hash is compared with that of "s3cret".
    answers.type(u" s3cret"_qs).click(QMessageBox::Ok);
    typeSetting(u"NEW_PASSWORD"_qs, u"  s3cret  "_qs);
    ASSERT_EQ(answers.texts(), (QStringList{u"Repeat the new password:"_qs, u"Password protection enabled"_qs}));
    EXPECT_TRUE(answers.seen[0].masked);
    EXPECT_EQ(answers.seen[1].icon, QMessageBox::Information);
    // Compares with PasswordHash on the same connection rather than a literal, so the test does
    // not depend on the hashing scheme.
    EXPECT_EQ(config(u"PASSWORD_HASHED"_qs), PasswordHash(main->connection(), u"s3cret"_qs));
    // NEW_PASSWORD is emptied once the hash is stored, so the clear text is not kept in CONFIG.
    EXPECT_EQ(config(u"NEW_PASSWORD"_qs), QString());
    EXPECT_EQ(main->KestrumZipPassword(), u"s3cret"_qs);

    // Changing an existing password reports "Password changed" instead of "enabled".
    answers.type(u"other"_qs).click(QMessageBox::Ok);
    typeSetting(u"NEW_PASSWORD"_qs, u"other"_qs);
    EXPECT_EQ(answers.texts().last(), u"Password changed"_qs);
    EXPECT_EQ(config(u"PASSWORD_HASHED"_qs), PasswordHash(main->connection(), u"other"_qs));
    EXPECT_EQ(main->KestrumZipPassword(), u"other"_qs);

    // Ctrl+Del on NEW_PASSWORD: No keeps the protection, Yes removes it.
    answers.click(QMessageBox::No);
    // Ctrl+Del on the NEW_PASSWORD row asks first; answering No leaves the hash in place.
    clickSetting(u"NEW_PASSWORD"_qs);
    QTest::keyClick(settings().grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(answers.texts().last(), u"Do you really want to disable password protection?"_qs);
    EXPECT_FALSE(config(u"PASSWORD_HASHED"_qs).isEmpty());

    // Yes to the question, then Ok to the confirmation, queued in that order.
    answers.click(QMessageBox::Yes).click(QMessageBox::Ok);
    QTest::keyClick(settings().grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(answers.texts().last(), u"Password protection disabled"_qs);
    EXPECT_EQ(config(u"PASSWORD_HASHED"_qs), QString());
    EXPECT_EQ(main->KestrumZipPassword(), QString());

    // Nothing left to remove.
    answers.click(QMessageBox::Ok);
    // A third Ctrl+Del with no hash left shows only a warning.
    QTest::keyClick(settings().grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(answers.texts().last(), u"Nothing to remove. Database is not password protected."_qs);
    EXPECT_EQ(answers.seen.last().icon, QMessageBox::Warning);
    // Every queued answer was used and no box appeared without one.
    EXPECT_TRUE(answers.allAnswered());
    for (const auto& seen : answers.seen)
        EXPECT_TRUE(seen.scripted) << seen.text.toStdString();
}

TEST_F(DatabaseWindowTest, ANewPasswordIsStoredOnlyWhenTypedTheSameTwice)
{
    struct Case {
        const char* label;
        QString protectedWith; // empty: unprotected before
        QString repeated;
        bool accept;           // false: the repetition is cancelled
    };
    // A one-letter typo, a cancelled repeat, a repeat differing only in case ("S3cret" versus
    // "s3cret", so the match is case-sensitive) and an empty repeat all leave the protection as it
    // was.
    const Case cases[] = {
        {"typo", {}, u"s3cre"_qs, true},
        {"cancelled", {}, u"s3cret"_qs, false},
        {"typoOnChange", u"old"_qs, u"S3cret"_qs, true},
        {"empty", u"old"_qs, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Sets the protection state directly in the database and session, bypassing the UI, so
        // each case starts from a known state.
        RemovePasswordHash(main->connection());
        main->session().KestrumZipPassword = c.protectedWith;
        if (!c.protectedWith.isEmpty())
            StoreNewPassword(main->connection(), c.protectedWith);
        const QString hashBefore = config(u"PASSWORD_HASHED"_qs);

        ModalAnswerer answers;
        // The second argument false cancels the repeat prompt instead of confirming it.
        answers.type(c.repeated, c.accept);
        if (c.accept)
            answers.click(QMessageBox::Ok);
        typeSetting(u"NEW_PASSWORD"_qs, u"s3cret"_qs);
        // A cancelled repeat shows no mismatch message, only the prompt.
        QStringList expected{u"Repeat the new password:"_qs};
        if (c.accept)
            expected << u"The passwords do not match. The password was not changed."_qs;
        ASSERT_EQ(answers.texts(), expected);
        EXPECT_TRUE(answers.seen[0].masked);
        if (c.accept) {
            EXPECT_EQ(answers.seen[1].icon, QMessageBox::Warning);
        }
        // Nothing changed, and the typed password is gone from the grid too.
        EXPECT_EQ(config(u"PASSWORD_HASHED"_qs), hashBefore);
        EXPECT_EQ(main->KestrumZipPassword(), c.protectedWith);
        EXPECT_EQ(config(u"NEW_PASSWORD"_qs), QString());
        EXPECT_FALSE(settings().dataSet()->isEditing());
        // The rejected password must not stay in the grid's VALUE cell either.
        EXPECT_EQ(settings().dataSet()->value(u"VALUE"_qs).toString(), QString());
    }
}

TEST_F(DatabaseWindowTest, DeletingAnyOtherSettingDoesNothing)
{
    ModalAnswerer answers;
    // Ctrl+Del on any setting other than NEW_PASSWORD shows nothing and deletes no row.
    const int rows = settings().dataSet()->rowCount();
    clickSetting(u"LOCAL_CURRENCY"_qs);
    QTest::keyClick(settings().grid(), Qt::Key_Delete, Qt::ControlModifier);
    QTest::qWait(20);
    EXPECT_TRUE(answers.seen.isEmpty()) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(settings().dataSet()->rowCount(), rows);
    EXPECT_EQ(config(u"LOCAL_CURRENCY"_qs), u"EUR"_qs);
}

TEST_F(DatabaseWindowTest, NewPasswordIsTypedMaskedAndTheApiKeyShownMasked)
{
    // Escape closes each editor and cancel drops the row's edit state, so the second editor opens
    // on a clean row.
    QLineEdit* editor = openValueEditor(u"NEW_PASSWORD"_qs);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
    QTest::keyClick(editor, Qt::Key_Escape);
    settings().dataSet()->cancel();

    editor = openValueEditor(u"CURRENCY_LAYER_API_KEY"_qs);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->echoMode(), QLineEdit::Normal); // in the clear while it is edited
    QTest::keyClick(editor, Qt::Key_Escape);
    settings().dataSet()->cancel();

    // A set key shows as eight U+2022 characters whatever its length (abc123 has six), so the
    // length is hidden. An empty key stays empty, and other settings show as typed.
    EXPECT_EQ(maskedSettingText(u"CURRENCY_LAYER_API_KEY"_qs, u"abc123"_qs), QString(8, QChar(0x2022)));
    EXPECT_EQ(maskedSettingText(u"CURRENCY_LAYER_API_KEY"_qs, QString()), QString());
    EXPECT_EQ(maskedSettingText(u"LOCAL_CURRENCY"_qs, u"EUR"_qs), u"EUR"_qs);
}

TEST_F(DatabaseWindowTest, ProtectedDatabaseAsksForThePasswordWhenOpened)
{
    // Stores the hash directly, so the next opening must ask for the password.
    StoreNewPassword(main->connection(), u"pw"_qs);
    {
        ModalAnswerer answers;
        // Three prompts: "wrong" and " pw" are both refused and "pw" is accepted, so unlike
        // NEW_PASSWORD the entered password is not trimmed.
        answers.type(u"wrong"_qs).type(u" pw"_qs).type(u"pw"_qs);
        reopen();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(answers.seen.size(), 3);
        EXPECT_EQ(answers.seen[0].kind, u"input"_qs);
        EXPECT_EQ(answers.seen[0].text, u"Enter password:"_qs);
        EXPECT_EQ(answers.seen[0].title, u"Kestrum 2.0"_qs);
        EXPECT_TRUE(answers.seen[0].masked);
        EXPECT_TRUE(main->DatabaseOpenedOnce());
        EXPECT_EQ(main->KestrumZipPassword(), u"pw"_qs);
    }
    {
        // Closing and reopening in the same run asks nothing.
        qobject_cast<QMdiSubWindow*>(window->parentWidget())->close();
        QTest::qWait(20);
        ModalAnswerer answers;
        // Calls OpenDatabaseForm without resetting the session as reopen() does, so the password
        // already given in this run is taken as enough.
        EXPECT_NE(main->OpenDatabaseForm(), nullptr);
        EXPECT_TRUE(answers.seen.isEmpty());
    }
    {
        // Cancel: no Database window, and the run never counts as opened.
        ModalAnswerer answers;
        // reopen() starts a fresh session, so the prompt comes again; a wrong entry is followed by
        // a cancelled one.
        answers.type(u"nope"_qs).type(QString(), false);
        reopen();
        // The cancelled opening gives no form, and DatabaseOpenedOnce drops back to false for the
        // new session.
        EXPECT_EQ(window, nullptr);
        QTest::qWait(20);
        EXPECT_EQ(main->databaseForm(), nullptr);
        EXPECT_FALSE(main->DatabaseOpenedOnce());
        EXPECT_EQ(answers.seen.size(), 2);
    }
}

TEST_F(DatabaseWindowTest, NewMandatorGetsAnIdAndATrimmedName)
{
    GridPanel& page = window->panel(u"Mandator"_qs);
    window->activatePage(u"Mandator"_qs);
    page.grid()->setFocus();
    // Insert adds a row and puts the data set into Insert state; F2 then edits its first column,
    // the name.
    QTest::keyClick(page.grid(), Qt::Key_Insert);
    ASSERT_EQ(page.dataSet()->state(), DataSetState::Insert);
    // The index is taken before posting, so the same cell is read afterwards to see the trimmed
    // name.
    const QModelIndex cell = page.model()->index(page.dataSet()->currentRow(), 0);
    QTest::keyClick(page.grid(), Qt::Key_F2);
    QLineEdit* editor = cellEditor(page.grid());
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, u"  Test books  "_qs);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::mouseClick(page.navigator()->button(NavPost), Qt::LeftButton);
    EXPECT_EQ(page.dataSet()->state(), DataSetState::Browse);
    const QString id = GetScalar(main->connection(), u"select ID from MANDATOR where NAME = 'Test books'"_qs).toString();
    // The stored ID must parse as a UUID and use the braced text form.
    EXPECT_TRUE(QUuid::fromString(id).isNull() == false) << id.toStdString();
    EXPECT_TRUE(id.startsWith(u'{'));
    EXPECT_EQ(page.model()->data(cell).toString(), u"Test books"_qs);
}

TEST_F(DatabaseWindowTest, DoubleClickOnAnUntouchedNewMandatorBeepsAndSavesNothing)
{
    const QString countSql = u"select count(*) from MANDATOR"_qs;
    const qlonglong before = GetScalar(main->connection(), countSql).toLongLong();
    GridPanel& page = window->panel(u"Mandator"_qs);
    window->activatePage(u"Mandator"_qs);
    QTest::keyClick(page.grid(), Qt::Key_Insert);
    ASSERT_EQ(page.dataSet()->state(), DataSetState::Insert);
    // Created after Insert, so only the double click's beeps and errors are counted.
    FakeDialogs dialogs;
    const QModelIndex cell = page.model()->index(page.dataSet()->currentRow(), 0);
    QTest::mouseDClick(page.grid()->viewport(), Qt::LeftButton, {}, page.grid()->visualRect(cell).center());
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(GetScalar(main->connection(), countSql).toLongLong(), before);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'|').toStdString();
}

TEST_F(DatabaseWindowTest, ARowThatCannotBeSavedKeepsTheProgramOpenOnEveryCloseRequest)
{
    // "EURO" is refused, so this row cannot be saved.
    QLineEdit* editor = openValueEditor(u"LOCAL_CURRENCY"_qs);
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, u"EURO"_qs);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(settings().dataSet()->isEditing());

    // Neither the first close request nor the second may drop the typed value.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ModalAnswerer answers;
        answers.click(QMessageBox::Ok);
        // Each close request raises the currency message again and is refused, and the window and
        // the typed value stay.
        EXPECT_FALSE(main->close()) << attempt;
        EXPECT_TRUE(main->isVisible()) << attempt;
        ASSERT_EQ(answers.texts(), QStringList{u"Invalid currency code. Please enter a valid 3-character code, e.g. USD."_qs})
            << attempt;
        ASSERT_EQ(main->databaseForm(), window);
        EXPECT_TRUE(settings().dataSet()->isEditing());
        EXPECT_EQ(settings().dataSet()->value(u"VALUE"_qs).toString(), u"EURO"_qs);
    }

    // Once the edit is given up, the program ends.
    settings().dataSet()->cancel();
    // After cancel the row is in browse state and the close goes through.
    EXPECT_TRUE(main->close());
    EXPECT_FALSE(main->isVisible());
}

TEST_F(DatabaseWindowTest, TheClearPasswordNeverReachesTheDatabaseFile)
{
    const QString secret = u"Zq7-unlikely-secret"_qs;
    ModalAnswerer answers;
    answers.type(secret).click(QMessageBox::Ok);
    typeSetting(u"NEW_PASSWORD"_qs, secret);
    ASSERT_EQ(answers.texts().last(), u"Password protection enabled"_qs);
    // Close the window too, so every connection has written what it will write.
    qobject_cast<QMdiSubWindow*>(window->parentWidget())->close();
    QTest::qWait(20);
    // Truncating the WAL copies its pages into the main file, so the main file, the -wal file and
    // the -journal file are all searched for the secret.
    ExecSql(main->connection(), u"pragma wal_checkpoint(truncate);"_qs);
    const QString file = main->connection().databaseFile();
    for (const QString& path : {file, file + u"-wal"_qs, file + u"-journal"_qs}) {
        QFile f(path);
        // A file that does not exist, such as a journal that was never made, is skipped.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << path.toStdString();
        // The QString's raw UTF-16 bytes in host byte order, so the clear text is looked for in
        // both encodings.
        const QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
        EXPECT_FALSE(bytes.contains(utf16)) << path.toStdString();
    }
}

// Straight after start the Database window takes the keyboard: typing goes
// into its search box and the navigation keys move through its grid, with
// no click first; the same after coming back to it from another window.
TEST(StartUpKeys, TheDatabaseWindowTakesKeysAtOnce)
{
    ModalAnswerer unexpected;
    // Turned off before the form is built; Timer1Timer is then called by hand so the start-up
    // steps run at a known point.
    MainForm::setAutoStart(false);
    MainForm main;
    main.resize(1200, 800);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    main.Timer1Timer();
    // Replaces the exit backup with one that does nothing.
    main.setExitBackup([](MainForm&) {});
    // Removes rows from earlier runs first, so exactly three rows match "keyboard".
    ExecSql(main.connection(), u"delete from MANDATOR where NAME like 'Keyboard%';"
                               "insert into MANDATOR (NAME) values ('Keyboard A'), ('Keyboard B'), ('Keyboard C');"_qs);
    DatabaseForm* window = main.databaseForm();
    ASSERT_NE(window, nullptr);
    QLineEdit* search = window->searchEdit();
    GridPanel& mandators = window->panel(u"Mandator"_qs);
    DataSet* rows = mandators.dataSet();
    EXPECT_EQ(QApplication::focusWidget(), search);

    // Keys as the user types them, into the program's window.
    QWindow* screen = main.windowHandle();
    // Keys go to the top-level QWindow, not to a widget, so Qt's own focus routing decides where
    // they land.
    for (const char c : std::string("keyboard"))
        QTest::keyClick(screen, c);
    EXPECT_EQ(search->text(), u"keyboard"_qs);
    QTest::keyClick(screen, Qt::Key_Return); // searches at once, then opens the first hit
    // Exactly the three inserted rows match the search.
    ASSERT_EQ(rows->rowCount(), 3);
    // Closing the first hit's Mandator window brings the keys back here.
    DataWindow* opened = main.FindForm(QUuid::fromString(rows->value(0, u"ID"_qs).toString()), QString());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->windowTitle(), u"Mandator Keyboard A"_qs);
    qobject_cast<QMdiSubWindow*>(opened->parentWidget())->close();
    QTest::qWait(20);
    // Waits up to one second for the grid to be enabled again once the subwindow has closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mandators.grid()->isEnabled(); }, 1000));
    QTest::keyClick(screen, Qt::Key_Down);
    EXPECT_EQ(rows->currentRow(), 1);
    QTest::keyClick(screen, Qt::Key_End);
    EXPECT_EQ(rows->currentRow(), 2);
    QTest::keyClick(screen, Qt::Key_Home);
    EXPECT_EQ(rows->currentRow(), 0);
    QTest::keyClick(screen, Qt::Key_PageDown);
    // With only three rows, PageDown lands on the last row and PageUp on the first.
    EXPECT_EQ(rows->currentRow(), 2);
    QTest::keyClick(screen, Qt::Key_PageUp);
    EXPECT_EQ(rows->currentRow(), 0);
    // The navigation keys moved the grid without taking focus from the search box.
    EXPECT_EQ(QApplication::focusWidget(), search);

    // Tab leads into the grid; Insert from the search box adds a row there.
    QTest::keyClick(screen, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), mandators.grid());
    search->setFocus();
    // Insert typed in the search box adds the row in the grid and moves focus there; Escape drops
    // the new row again.
    QTest::keyClick(screen, Qt::Key_Insert);
    EXPECT_EQ(rows->state(), DataSetState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), mandators.grid());
    QTest::keyClick(screen, Qt::Key_Escape);
    EXPECT_EQ(rows->state(), DataSetState::Browse);

    // Back from another window, the search box has the keys again.
    main.ShowHelpWindow(u"README.md"_qs);
    // The help window took focus away from the search box.
    ASSERT_NE(QApplication::focusWidget(), search);
    QTest::keyClick(screen, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), search);
    // Backspace removes one letter from the earlier search text, which shows the text was kept.
    QTest::keyClick(screen, Qt::Key_Backspace);
    EXPECT_EQ(search->text(), u"keyboar"_qs);
    EXPECT_TRUE(unexpected.seen.isEmpty());
    // Removes the rows this test added.
    ExecSql(main.connection(), u"delete from MANDATOR where NAME like 'Keyboard%';"_qs);
}
