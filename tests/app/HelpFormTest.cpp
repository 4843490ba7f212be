/*
 * Drives the help window through the running program as a user would. SetUp shows the main window,
 * sends web and mail links to a recorder instead of the desktop, opens README.md and keeps a
 * guarded pointer to the help form. clickLink finds a link's text in the browser's document,
 * scrolls it into view and clicks its middle. Each test then checks the document shown, the
 * recorded addresses, any message box, the rendering, or how the window closes.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextTable>

#include "app/HelpForm.h"
#include "app/MainForm.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"

using namespace kestrum;
using kestrum::test::ModalAnswerer;

namespace {

// Collects the addresses handed to the desktop instead of starting a browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Addresses in the order the handler received them; the tests index this list by click order.
    QList<QUrl> opened;
public slots:
    // This must be a slot named "open", because setUrlHandler is given the method by that name and
    // invokes it by name.
    void open(const QUrl& url) { opened.append(url); }
};

class HelpFormTest : public test::ProgramFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(showProgram({1200, 900}));
        // Without these handlers, a click on a web or mail link would start the system's browser
        // or mail program during the test.
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
        main->ShowHelpWindow(QStringLiteral("README.md"));
        help = main->helpForm();
        ASSERT_NE(help, nullptr);
        // The short wait lets pending events such as loading and layout run before a test reads
        // the page.
        QTest::qWait(20);
    }
    void TearDown() override
    {
        // The handlers are registered program-wide, so they are removed before the recorder member
        // is destroyed.
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        ProgramFixture::TearDown();
    }

    // Clicks the link whose text is linkText, as a user would.
    void clickLink(const QString& linkText)
    {
        QTextBrowser* browser = help->browser();
        // find returns a null cursor when the text is absent, and the assertion then names the
        // missing text.
        QTextCursor found = browser->document()->find(linkText);
        ASSERT_FALSE(found.isNull()) << linkText.toStdString();
        QTextCursor middle(browser->document());
        // The click aims at the middle of the match so that it lands inside the anchor rather than
        // on its edge; for a match from 10 to 24 the cursor goes to 17.
        middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        browser->setTextCursor(middle);
        browser->ensureCursorVisible();
        // cursorRect is in viewport coordinates, which is why the click is sent to the viewport.
        const QPoint at = browser->cursorRect(middle).center();
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
        QTest::qWait(20);
    }
    QString plainPage() const { return help->browser()->toPlainText(); }

    UrlRecorder recorder;
    // The QPointer turns null when the form is deleted, which the Escape test relies on.
    QPointer<HelpForm> help;
};

} // namespace

TEST_F(HelpFormTest, NavigationLinkShowsOtherDocumentInTheSameWindow)
{
    const QString caption = help->windowTitle();
    EXPECT_TRUE(plainPage().contains(QStringLiteral("General information")));
    clickLink(QStringLiteral("Database window"));
    EXPECT_EQ(help->currentDocument(), QStringLiteral("HELP_DatabaseWindow.md"));
    EXPECT_TRUE(plainPage().contains(QStringLiteral("NEW_PASSWORD")));
    EXPECT_EQ(help->windowTitle(), caption);
    EXPECT_EQ(main->helpForm(), help.data());
    EXPECT_TRUE(recorder.opened.isEmpty());
    clickLink(QStringLiteral("General info"));
    EXPECT_EQ(help->currentDocument(), QStringLiteral("README.md"));
}

TEST_F(HelpFormTest, WebAndMailLinksGoToTheDesktopAndThePageStays)
{
    const QString before = plainPage();
    clickLink(QStringLiteral("https://kestrum2.example.org/releases"));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl(QStringLiteral("https://kestrum2.example.org/releases")));
    EXPECT_EQ(plainPage(), before);

    // This replaces the page with inline HTML whose only link is a mailto address.
    help->ShowHTMLHelp(QStringLiteral("<html><body><p><a href=\"mailto:artist@example.org\">write</a></p></body></html>"));
    clickLink(QStringLiteral("write"));
    ASSERT_EQ(recorder.opened.size(), 2);
    EXPECT_EQ(recorder.opened[1].scheme(), QStringLiteral("mailto"));
}

TEST_F(HelpFormTest, LinkToAMissingDocumentReportsAndKeepsThePage)
{
    help->ShowHTMLHelp(QStringLiteral("<html><body><p><a href=\"HELP_Missing.md\">gone</a></p></body></html>"));
    ModalAnswerer answers;
    // The answerer is set up before the click, because the click opens the message box that it
    // must press Ok on and record.
    answers.click(QMessageBox::Ok);
    clickLink(QStringLiteral("gone"));
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answers.seen[0].title, QStringLiteral("Kestrum 2.0"));
    // The message names the resource key of the link target, so "HELP_Missing.md" appears as
    // HELP_MISSING_MD.
    EXPECT_TRUE(answers.seen[0].text.contains(QStringLiteral("HELP_MISSING_MD")));
    EXPECT_TRUE(plainPage().contains(QStringLiteral("gone")));
}

TEST_F(HelpFormTest, ScreenshotsAreNotShownAndStyleIsDark)
{
    for (const char16_t* doc : {u"README.md", u"HELP_DatabaseWindow.md", u"HELP_Statistics.md"}) {
        main->ShowHelpWindow(QString::fromUtf16(doc));
        EXPECT_FALSE(help->browser()->toHtml().contains(QStringLiteral("Kestrum2_Screenshot")));
    }
    // The dark style shows up as a #222222 background on the document's root frame.
    EXPECT_EQ(help->browser()->document()->rootFrame()->frameFormat().background().color(), QColor(0x22, 0x22, 0x22));
}

TEST_F(HelpFormTest, TablesAreShownAsTables)
{
    main->ShowHelpWindow(QStringLiteral("HELP_DatabaseWindow.md"));
    QTextTable* settings = nullptr;
    // Only the first table among the top-level frames is kept.
    for (QTextFrame* frame : help->browser()->document()->rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame); table && !settings)
            settings = table;
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->columns(), 2);
    EXPECT_GE(settings->rows(), 2);
    const auto cellText = [&](int row, int column) {
        const QTextTableCell cell = settings->cellAt(row, column);
        QTextCursor cursor = cell.firstCursorPosition();
        // The cell's text is taken by selecting from its first to its last cursor position.
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    };
    EXPECT_EQ(cellText(0, 0), QStringLiteral("Setting"));
    EXPECT_EQ(cellText(1, 0), QStringLiteral("BACKUP_PATH"));
    // No Markdown delimiter row may survive as plain text.
    EXPECT_FALSE(plainPage().contains(QStringLiteral("|---")));
}

TEST_F(HelpFormTest, EscapeClosesTheWindowAndF1MakesANewOne)
{
    QTest::keyClick(help.data(), Qt::Key_Escape);
    // The wait lets the deferred deletion of the closed form run, so the QPointer can turn null.
    QTest::qWait(30);
    EXPECT_TRUE(help.isNull());
    EXPECT_EQ(main->helpForm(), nullptr);
    main->ShowHelpWindow(QStringLiteral("README.md"));
    EXPECT_NE(main->helpForm(), nullptr);
}

#include "HelpFormTest.moc"
