/*
 * Exercises the main window after a full start in a 1200×800 window. Covered are the created
 * database and Database window, menu captions, mnemonics and shortcuts, the help and text child
 * windows, and the About box. Further tests cover ending with or without the exit backup,
 * disabling the menu, and opening record windows through OpenDbObject. Menu entries are found by
 * their shown caption, with Qt's mnemonic markers stripped, so the checks do not depend on which
 * letter carries the '&'. Many steps go through the event loop, and settle() waits briefly after
 * them so activation and closing have taken effect.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>

#include "app/HelpForm.h"
#include "app/MemoForm.h"
#include "app/MainForm.h"
#include "app/MenuState.h"
#include "app/Watermark.h"
#include "app/WindowFactory.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "windows/DataWindow.h"
#include "windows/DatabaseForm.h"

using namespace kestrum;
using namespace kestrum::test;

namespace {

class MainFormTest : public ProgramFixture {
protected:
    void SetUp() override { startProgram({1200, 800}); }

    // The caption as the menu shows it: "&" marks the mnemonic, "&&" is an ampersand.
    static QString shown(const QString& text)
    {
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A '&' skips to the next character, so &File gives File and Backup && Exit gives
            // Backup & Exit; a trailing '&' is kept.
            if (text[i] == u'&' && i + 1 < text.size())
                ++i;
            out += text[i];
        }
        return out;
    }
    QAction* topItem(const QString& caption) const
    {
        for (QAction* action : main->menuBar()->actions())
            if (shown(action->text()) == caption)
                return action;
        return nullptr;
    }
    QStringList subCaptions(const QString& top) const
    {
        QStringList out;
        for (QAction* action : topItem(top)->menu()->actions())
            out << (action->isSeparator() ? QStringLiteral("-") : shown(action->text()));
        return out;
    }
    int openDatabaseWindows() const
    {
        int count = 0;
        // Counts only frames whose widget is a DatabaseForm, whatever else is open.
        for (QMdiSubWindow* frame : main->mdiArea()->subWindowList())
            count += qobject_cast<DatabaseForm*>(frame->widget()) ? 1 : 0;
        return count;
    }
    // 30 ms in the event loop, for activation and closing to complete.
    void settle() { QTest::qWait(30); }
};

} // namespace

TEST_F(MainFormTest, StartUpCreatesTheDatabaseAndOpensTheDatabaseWindow)
{
    EXPECT_TRUE(QFileInfo::exists(QDir::homePath() + QStringLiteral("/KESTRUM2/Data/kestrum2.db")));
    EXPECT_TRUE(QFileInfo(QDir::homePath() + QStringLiteral("/KESTRUM2")).isDir());
    ASSERT_NE(main->databaseForm(), nullptr);
    EXPECT_EQ(main->databaseForm()->windowTitle(), QStringLiteral("Database"));
    EXPECT_TRUE(main->DatabaseOpenedOnce());
    EXPECT_FALSE(main->waitLabel()->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Kestrum 2.0"));
}

TEST_F(MainFormTest, MenuHasTheCaptionsAndShortcuts)
{
    QStringList tops;
    for (QAction* action : main->menuBar()->actions())
        tops << shown(action->text());
    EXPECT_EQ(tops, (QStringList{u"File"_qs, u"Open Database"_qs, u"Window"_qs, u"Help"_qs}));
    EXPECT_EQ(subCaptions(u"File"_qs),
              (QStringList{u"Restore Backup..."_qs, u"-"_qs, u"Show text dump"_qs, u"-"_qs, u"Backup and Exit"_qs}));
    // Only the first three Window entries are compared.
    EXPECT_EQ(subCaptions(u"Window"_qs).mid(0, 3),
              (QStringList{u"Cascade"_qs, u"Tile horizontally"_qs, u"Tile vertically"_qs}));
    // The text after the tab is the shortcut shown beside the entry.
    EXPECT_EQ(subCaptions(u"Help"_qs), (QStringList{u"Read me\tF1"_qs, u"-"_qs, u"About"_qs}));
    EXPECT_EQ(topItem(u"Open Database"_qs)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
}

TEST_F(MainFormTest, CtrlKBringsTheOneDatabaseWindowToTheFront)
{
    // Help becomes the active child, so Ctrl+K has to switch windows.
    main->ShowHelpWindow(QStringLiteral("README.md"));
    ASSERT_EQ(main->mdiArea()->activeSubWindow()->widget(), main->helpForm());
    QTest::keyClick(main.get(), Qt::Key_K, Qt::ControlModifier);
    settle();
    EXPECT_EQ(openDatabaseWindows(), 1);
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), main->databaseForm());

    // Once closed, Ctrl+K opens a new one.
    main->mdiArea()->activeSubWindow()->close();
    settle();
    EXPECT_EQ(openDatabaseWindows(), 0);
    QTest::keyClick(main.get(), Qt::Key_K, Qt::ControlModifier);
    settle();
    EXPECT_EQ(openDatabaseWindows(), 1);
}

TEST_F(MainFormTest, F1ShowsReadMeOnlyWithoutActiveChild)
{
    // F1 is sent to the Database window itself.
    QTest::keyClick(main->databaseForm(), Qt::Key_F1);
    settle();
    ASSERT_NE(main->helpForm(), nullptr);
    // The active data window answered with its own document, not the main window's.
    EXPECT_EQ(main->helpForm()->currentDocument(), QStringLiteral("HELP_DatabaseWindow.md"));

    main->mdiArea()->closeAllSubWindows();
    settle();
    ASSERT_EQ(main->mdiArea()->activeSubWindow(), nullptr);
    // Shift+F1 opens nothing; only plain F1 does.
    QTest::keyClick(main->mdiArea(), Qt::Key_F1, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(main->helpForm(), nullptr);
    QTest::keyClick(main->mdiArea(), Qt::Key_F1);
    settle();
    ASSERT_NE(main->helpForm(), nullptr);
    EXPECT_EQ(main->helpForm()->currentDocument(), QStringLiteral("README.md"));
    EXPECT_EQ(main->helpForm()->windowTitle(), QStringLiteral("Kestrum 2.0 Help"));
}

TEST_F(MainFormTest, HelpWindowIsPlacedAtTenPercentAndReused)
{
    main->mdiArea()->closeAllSubWindows();
    main->ShowHelpWindow(QStringLiteral("README.md"));
    HelpForm* help = main->helpForm();
    ASSERT_NE(help, nullptr);
    const QRect client = main->mdiArea()->viewport()->rect();
    const QRect frame = qobject_cast<QMdiSubWindow*>(help->parentWidget())->geometry();
    // Exactly 10% offset and 80% size, rounded; e.g. a 1000×600 client gives QRect(100, 60, 800,
    // 480).
    EXPECT_EQ(frame, QRect(qRound(client.width() * 0.1), qRound(client.height() * 0.1), qRound(client.width() * 0.8),
                           qRound(client.height() * 0.8)));
    // A second document goes into the same window.
    main->ShowHelpWindow(QStringLiteral("HELP_Statistics.md"));
    EXPECT_EQ(main->helpForm(), help);
    EXPECT_EQ(help->currentDocument(), QStringLiteral("HELP_Statistics.md"));
}

TEST_F(MainFormTest, TextWindowIsReusedReadOnlyAndClosedByEscape)
{
    MemoForm* memo = main->ShowMemoWindow(u"Text dump"_qs, {u"Mandator: A"_qs, u"\tArtist: B"_qs});
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->windowTitle(), u"Text dump"_qs);
    EXPECT_TRUE(memo->memo()->isReadOnly());
    EXPECT_EQ(memo->memo()->toPlainText(), u"Mandator: A\n\tArtist: B"_qs);
    // The same title reuses the window and replaces its text.
    EXPECT_EQ(main->ShowMemoWindow(u"Text dump"_qs, {u"new"_qs}), memo);
    EXPECT_EQ(memo->memo()->toPlainText(), u"new"_qs);
    // Typing into the memo changes nothing; Escape on the window closes it.
    QTest::keyClicks(memo->memo(), u"xyz"_qs);
    EXPECT_EQ(memo->memo()->toPlainText(), u"new"_qs);
    QTest::keyClick(memo, Qt::Key_Escape);
    settle();
    EXPECT_EQ(main->memoForm(), nullptr);
}

TEST_F(MainFormTest, AboutBoxShowsHeaderAndInstallationId)
{
    const QString text = main->aboutText();
    ASSERT_TRUE(text.endsWith(u'\n'));
    const QStringList lines = text.chopped(1).split(u'\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Kestrum 2.0 (64 Bit)")));
    EXPECT_TRUE(lines[3].isEmpty());
    const QString id = GetScalar(main->connection(), u"select VALUE from CONFIG where NAME = 'INSTALL_ID'"_qs).toString();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(lines[4], QStringLiteral("Installation ID: ") + id);
    EXPECT_TRUE(lines[5].isEmpty());

    ModalAnswerer answers;
    // The next message box is answered with OK and recorded in seen.
    answers.click(QMessageBox::Ok);
    // About is the last Help entry.
    topItem(u"Help"_qs)->menu()->actions().last()->trigger();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].title, QStringLiteral("Kestrum 2.0"));
    EXPECT_EQ(answers.seen[0].icon, QMessageBox::Information);
    EXPECT_TRUE(answers.seen[0].text.contains(QStringLiteral("Installation ID: ") + id));
}

TEST_F(MainFormTest, ExitBackupRunsOnceAndASilentAbortKeepsTheWindowOpen)
{
    int runs = 0;
    // The backup aborts silently on every call, so only the number of close requests decides the
    // outcome.
    main->setExitBackup([&](MainForm&) {
        ++runs;
        throw SilentAbort();
    });
    main->close();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(main->isVisible());
    main->close(); // the second request closes at once
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(main->isVisible());
}

TEST_F(MainFormTest, ExitWithoutBackupClosesChildrenFirst)
{
    main->ShowHelpWindow(QStringLiteral("README.md"));
    EXPECT_TRUE(main->close());
    settle();
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    // Ending also closes the database connection.
    EXPECT_FALSE(main->connection().isOpen());
}

TEST_F(MainFormTest, EveryMenuEntryHasItsOwnLetterForTheKeyboard)
{
    // The lowercased character after the first '&', or a null QChar when there is no '&' or it
    // ends the text; a leading && would yield '&'.
    const auto letterOf = [](const QString& text) {
        const qsizetype at = text.indexOf(u'&');
        return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
    };
    QSet<QChar> topLetters;
    for (QAction* top : main->menuBar()->actions()) {
        const QChar letter = letterOf(top->text());
        EXPECT_FALSE(letter.isNull()) << top->text().toStdString();
        // Top-level letters must be unique across the bar; item letters only within their own
        // menu.
        EXPECT_FALSE(topLetters.contains(letter)) << top->text().toStdString();
        topLetters.insert(letter);
        if (!top->menu())
            continue;
        QSet<QChar> itemLetters;
        for (QAction* item : top->menu()->actions()) {
            if (item->isSeparator())
                continue;
            const QChar itemLetter = letterOf(item->text());
            EXPECT_FALSE(itemLetter.isNull()) << item->text().toStdString();
            EXPECT_FALSE(itemLetters.contains(itemLetter)) << item->text().toStdString();
            itemLetters.insert(itemLetter);
        }
    }
}

TEST_F(MainFormTest, AltAndTheLetterOpensTheFileMenuFromTheSearchBox)
{
    // The widget focused after start-up receives the key.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QMenu* file = topItem(u"File"_qs)->menu();
    QTest::keyClick(focused, Qt::Key_F, Qt::AltModifier);
    // Waits up to 2 seconds for the menu, which opens through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 2000));
    file->close();
    // The focused widget's text property must not have received the letter.
    EXPECT_FALSE(QString(focused->property("text").toString()).contains(u'f'));
}

TEST_F(MainFormTest, MenuIsDisabledAndRestoredAsItWas)
{
    QMenuBar* bar = main->menuBar();
    QAction* restore = topItem(u"File"_qs)->menu()->actions().first();
    ASSERT_TRUE(restore->isEnabled());
    // Turned off before disabling, to check that RestoreMainMenu brings back the earlier state
    // rather than enabling everything.
    restore->setEnabled(false); // an entry that was off stays off
    DisableMainMenu(bar);
    for (QAction* top : bar->actions()) {
        EXPECT_FALSE(top->isEnabled()) << top->text().toStdString();
        if (top->menu()) {
            for (QAction* sub : top->menu()->actions())
                EXPECT_FALSE(sub->isEnabled()) << sub->text().toStdString();
        }
    }
    RestoreMainMenu(bar);
    EXPECT_TRUE(topItem(u"Help"_qs)->isEnabled());
    EXPECT_TRUE(topItem(u"Help"_qs)->menu()->actions().last()->isEnabled());
    EXPECT_FALSE(restore->isEnabled());
}

TEST_F(MainFormTest, OpenDbObjectChecksTheRowAndTheTable)
{
    ExecSql(main->connection(), u"insert into MANDATOR (ID, NAME) values ('{00000000-0000-0000-0000-0000000000A1}', 'M');"_qs);
    const QUuid missing(u"{00000000-0000-0000-0000-0000000000FF}"_qs);
    const QUuid present(u"{00000000-0000-0000-0000-0000000000A1}"_qs);
    // No row with that ID, so nothing opens.
    EXPECT_EQ(main->OpenDbObject(u"MANDATOR"_qs, missing), nullptr);
    // Table names compare exactly: the row exists, but "mandator" opens nothing.
    EXPECT_EQ(main->OpenDbObject(u"mandator"_qs, present), nullptr);
    // An unknown table raises a database error instead of returning null.
    EXPECT_THROW(main->OpenDbObject(u"NO_SUCH_TABLE"_qs, present), DatabaseError);
    EXPECT_EQ(main->FindForm(present, QString()), nullptr);
}

namespace {

// Stands in for a record window: it shows one mandator and counts its starts.
class FakeRecordWindow : public DataWindow {
public:
    FakeRecordWindow(WindowHost& host, const QUuid& id)
        : DataWindow(host, QStringLiteral("FakeForm"), WindowStyle{}), m_id(GuidToSql(id))
    {
        setWindowTitle(QStringLiteral("Fake"));
    }
    void Init() override { ++inits; }
    // Matches only kind MANDATOR together with this window's own ID.
    bool showsRecord(const QString& kind, const QString& id) const override
    {
        return kind == QStringLiteral("MANDATOR") && id == m_id;
    }
    // Shared by all instances; the test resets it before use.
    static inline int inits = 0;

private:
    QString m_id;
};

} // namespace

TEST_F(MainFormTest, OpenDbObjectReusesAndRestoresTheRecordWindow)
{
    // insert or ignore keeps this step working when the row already exists.
    ExecSql(main->connection(), u"insert or ignore into MANDATOR (ID, NAME) values ('{00000000-0000-0000-0000-0000000000B2}', 'N');"_qs);
    const QUuid id(u"{00000000-0000-0000-0000-0000000000B2}"_qs);
    // MANDATOR record windows come from this factory until it is unregistered at the end.
    registerRecordWindow(u"MANDATOR"_qs, [](WindowHost& host, const QUuid& recordId) -> DataWindow* {
        return new FakeRecordWindow(host, recordId);
    });
    FakeRecordWindow::inits = 0;
    DataWindow* first = main->OpenDbObject(u"MANDATOR"_qs, id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FakeRecordWindow::inits, 1);
    EXPECT_EQ(main->FindForm(id, QString()), first);
    // A non-empty query string does not match this window.
    EXPECT_EQ(main->FindForm(id, u"other query"_qs), nullptr);

    auto* frame = qobject_cast<QMdiSubWindow*>(first->parentWidget());
    // Minimised, with the Database window made active, so reopening must restore and activate the
    // record window.
    frame->showMinimized();
    main->RestoreMdiChild(main->databaseForm());
    EXPECT_EQ(main->OpenDbObject(u"MANDATOR"_qs, id), first);
    EXPECT_EQ(FakeRecordWindow::inits, 1);
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), frame);

    // Restored maximised when the active child is maximised.
    frame->showMinimized();
    qobject_cast<QMdiSubWindow*>(main->databaseForm()->parentWidget())->showMaximized();
    main->RestoreMdiChild(main->databaseForm());
    EXPECT_EQ(main->OpenDbObject(u"MANDATOR"_qs, id), first);
    EXPECT_TRUE(frame->isMaximized());
    // Passing nullptr removes the fake factory, so later tests do not build fakes.
    registerRecordWindow(u"MANDATOR"_qs, nullptr);
}

TEST(Watermark, HeightIsOneAboveTheFirstThatCoversMoreThanHalf)
{
    struct Case {
        int clientWidth;
        int widthPerPixel; // the text is this many times its height wide
        int expected;
    };
    const Case cases[] = {
        {100, 10, 11},    // the first measurement at 10 px already exceeds 55 %
        {1000, 5, 112},   // 5 * 111 = 555 > 550 first at 111
        {1000, 0, 0},     // never wide enough: nothing is drawn
        {0, 5, 0},        // no client area
    };
    // The lambda makes the width linear in the height, so each expected value can be worked by
    // hand from the 55% bound in the case comments.
    for (const Case& c : cases)
        EXPECT_EQ(watermarkHeight(c.clientWidth, [&](int h) { return h * c.widthPerPixel; }), c.expected)
            << c.clientWidth << " " << c.widthPerPixel;
}
