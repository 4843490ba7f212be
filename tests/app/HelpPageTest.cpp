/*
 * Checks the help-page steps without opening a window. helpResourceName maps a document name to
 * its resource key, and helpDocumentText loads the Markdown stored under that key. markdownToHtml
 * converts the Markdown, suppressScreenshots disables screenshot images, and helpPageHtml wraps
 * the result in a styled page. The content tests walk kDocuments, so each of the six documents is
 * held to the same rules.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/HelpPage.h"
#include "common/Errors.h"

using namespace kestrum;

namespace {

// This holds a help file and the title its link carries in the navigation line.
struct Document {
    const char16_t* file;
    const char16_t* navTitle;
};

const Document kDocuments[] = {
    {u"README.md", u"General info"},
    {u"HELP_DatabaseWindow.md", u"Database window"},
    {u"HELP_MandatorWindow.md", u"Mandator window"},
    {u"HELP_ArtistClientWindow.md", u"Artist/Client window"},
    {u"HELP_CommissionWindow.md", u"Commission window"},
    {u"HELP_Statistics.md", u"Statistics"},
};

} // namespace

TEST(HelpPage, ResourceNamesFollowTheDocumentName)
{
    // The key is the upper-cased name with its extension turned into "_MD", added when there is no
    // extension. Dots elsewhere are kept, so "a.b.md" gives "A.B_MD". Directory parts are kept
    // too, and "sub.dir/README" gives "SUB.DIR/README_MD" because a dot in the directory is not
    // taken as the extension.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"README.md", u"README_MD"},
        {u"HELP_Statistics.md", u"HELP_STATISTICS_MD"},
        {u"help_statistics.MD", u"HELP_STATISTICS_MD"},
        {u"README", u"README_MD"},
        {u"a.b.md", u"A.B_MD"},
        {u"sub/README.md", u"SUB/README_MD"},
        {u"sub.dir/README", u"SUB.DIR/README_MD"},
    };
    for (const auto& [name, resource] : cases)
        EXPECT_EQ(helpResourceName(QString::fromUtf16(name)), QString::fromUtf16(resource)) << QString::fromUtf16(name).toStdString();
}

TEST(HelpPage, LookupIgnoresCaseAndRefusesUnknownDocuments)
{
    // Lookup goes through the key, so letter case and a missing ".md" reach the same text.
    EXPECT_EQ(helpDocumentText(QStringLiteral("help_statistics.MD")), helpDocumentText(QStringLiteral("HELP_Statistics.md")));
    EXPECT_EQ(helpDocumentText(QStringLiteral("README")), helpDocumentText(QStringLiteral("README.md")));
    // Each of these names, including the empty one, must raise an Error whose message contains
    // "not found".
    for (const char16_t* missing : {u"sub/README.md", u"HELP_Nothing.md", u""}) {
        try {
            helpDocumentText(QString::fromUtf16(missing));
            // This is reached only when no error was raised.
            ADD_FAILURE() << "no error for " << QString::fromUtf16(missing).toStdString();
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("not found"))) << e.message().toStdString();
        }
    }
}

TEST(HelpPage, EveryDocumentLinksToAllOthersAndNamesItselfPlainly)
{
    for (const Document& doc : kDocuments) {
        const QString text = helpDocumentText(QString::fromUtf16(doc.file));
        // The navigation line is the document's first line.
        const QString navigation = text.section(u'\n', 0, 0);
        for (const Document& other : kDocuments) {
            const QString link = QStringLiteral("[%1](%2)").arg(QString::fromUtf16(other.navTitle),
                                                                 QString::fromUtf16(other.file));
            // Entries are matched by address to find the document itself. It must name itself as
            // plain text rather than as a link, while it links to every other document.
            if (&other == &doc) {
                EXPECT_FALSE(navigation.contains(link)) << QString::fromUtf16(doc.file).toStdString();
                EXPECT_TRUE(navigation.contains(QString::fromUtf16(other.navTitle))) << QString::fromUtf16(doc.file).toStdString();
            } else {
                EXPECT_TRUE(navigation.contains(link)) << QString::fromUtf16(doc.file).toStdString() << " lacks " << QString::fromUtf16(other.file).toStdString();
            }
        }
        // There must be a top-level heading after the first line.
        EXPECT_TRUE(text.contains(QStringLiteral("\n# "))) << QString::fromUtf16(doc.file).toStdString() << " has no heading";
        // The Markdown still refers to a screenshot, which helpPageHtml later disables.
        EXPECT_TRUE(text.contains(QStringLiteral("](Kestrum2_Screenshot"))) << QString::fromUtf16(doc.file).toStdString() << " has no screenshot line";
    }
}

TEST(HelpPage, EveryDocumentShowsItsTablesAsTables)
{
    // A delimiter row ("|---|---|") opens each table of a document.
    static const QRegularExpression delimiterRow(QStringLiteral("^\\|( *:?-+:? *\\|)+ *$"),
                                                 QRegularExpression::MultilineOption);
    static const QRegularExpression table(QStringLiteral("<table>"));
    for (const Document& doc : kDocuments) {
        const std::string name = QString::fromUtf16(doc.file).toStdString();
        // Each delimiter row opens one table, so counting them, with the multiline option applying
        // ^ and $ per line, counts the tables; for example "|---|:--:|" matches.
        const qsizetype tables = helpDocumentText(QString::fromUtf16(doc.file)).count(delimiterRow);
        EXPECT_GE(tables, 1) << name;
        const QString html = helpPageHtml(QString::fromUtf16(doc.file));
        // Each Markdown table must become exactly one HTML table.
        EXPECT_EQ(html.count(table), tables) << name;
        EXPECT_TRUE(html.contains(QStringLiteral("<th>"))) << name;
        EXPECT_TRUE(html.contains(QStringLiteral("<td>"))) << name;
        // The navigation line separates its links with pipes; after it no pipe may be left.
        const QString body = html.section(QStringLiteral("<body>"), 1);
        // The first paragraph after <body> is the navigation line, and its pipes are allowed.
        const qsizetype navigationEnd = body.indexOf(QStringLiteral("</p>"));
        ASSERT_GE(navigationEnd, 0) << name;
        const QString rest = body.mid(navigationEnd);
        // The failure message shows about 60 characters on each side of the first pipe left over.
        EXPECT_FALSE(rest.contains(u'|')) << name << ": " << rest.mid(rest.indexOf(u'|') - 60, 120).toStdString();
    }
}

TEST(HelpPage, PageCarriesStyleAndHidesScreenshots)
{
    for (const Document& doc : kDocuments) {
        const QString page = helpPageHtml(QString::fromUtf16(doc.file));
        EXPECT_TRUE(page.startsWith(QStringLiteral(
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><style>")));
        EXPECT_TRUE(page.contains(QStringLiteral("#222"))) << "style sheet missing";
        EXPECT_FALSE(page.contains(QStringLiteral("<img src=\"Kestrum2_Screenshot"))) << QString::fromUtf16(doc.file).toStdString();
        // The screenshot's img tag is renamed to xx, so the browser shows no image while the
        // source stays in the page.
        EXPECT_TRUE(page.contains(QStringLiteral("<p><xx src=\"Kestrum2_Screenshot"))) << QString::fromUtf16(doc.file).toStdString();
        EXPECT_TRUE(page.endsWith(QStringLiteral("</body></html>")));
    }
}

TEST(HelpPage, MarkdownConversionIsCommonMarkWithTables)
{
    // The expected output has CommonMark's exact form, including the newline after each block.
    EXPECT_EQ(markdownToHtml(QStringLiteral("# T\n\n*a* [b](c.md)")),
              QStringLiteral("<h1>T</h1>\n<p><em>a</em> <a href=\"c.md\">b</a></p>\n"));
    EXPECT_EQ(markdownToHtml(QStringLiteral("| A | B |\n|---|---|\n| `x` | y |\n")),
              QStringLiteral("<table>\n<thead>\n<tr>\n<th>A</th>\n<th>B</th>\n</tr>\n</thead>\n"
                             "<tbody>\n<tr>\n<td><code>x</code></td>\n<td>y</td>\n</tr>\n</tbody>\n</table>\n"));
    // The rest of the GitHub dialect stays off: no strikethrough, no bare-address links.
    EXPECT_EQ(markdownToHtml(QStringLiteral("~~a~~ www.example.org")),
              QStringLiteral("<p>~~a~~ www.example.org</p>\n"));
    // Only screenshot images are suppressed; other images stay.
    EXPECT_EQ(suppressScreenshots(QStringLiteral("<p><img src=\"other.png\" /></p>")),
              QStringLiteral("<p><img src=\"other.png\" /></p>"));
}
