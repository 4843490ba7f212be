/*
 * Help viewer window: a text browser with a dark palette, where the window itself routes every
 * clicked link. Web and mail links go to the desktop, in-page anchors scroll, links to .md
 * documents load the next compiled-in document through helpPageHtml, and anything else replaces
 * the page with an error message. ShowMarkDownHelp records the document and its folder before the
 * page is shown.
 */
#include "app/HelpForm.h"

#include <QDesktopServices>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "windows/Guard.h"
#include "app/HelpPage.h"

namespace kestrum {

namespace {

bool startsWithNoCase(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

HelpForm::HelpForm(QWidget* parent)
    : ViewerWindow(parent), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpForm"));
    m_browser->setObjectName(QStringLiteral("WebBrowser1"));
    // The window decides where every link goes; the browser follows none itself.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    QPalette palette = m_browser->palette();
    palette.setColor(QPalette::Base, QColor(0x22, 0x22, 0x22));
    palette.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Link, Qt::yellow);
    // Visited links keep the same yellow, so following a link does not change its colour.
    palette.setColor(QPalette::LinkVisited, Qt::yellow);
    m_browser->setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    // Navigation runs inside guarded, so an exception such as the Error for an unknown document is
    // handed to it rather than thrown out of the slot.
    connect(m_browser, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { guarded([&] { WebBrowser1BeforeNavigate2(url); }); });
}

void HelpForm::ShowMarkDownHelp(const QString& markdownFile)
{
    // "docs/HELP_X.md" gives "docs"; a bare "README.md" has no slash and gives ".".
    const qsizetype slash = markdownFile.lastIndexOf(u'/');
    m_directory = slash < 0 ? QStringLiteral(".") : markdownFile.left(slash);
    // Built first, so a missing document leaves the previous page in place.
    const QString page = helpPageHtml(markdownFile);
    m_document = markdownFile;
    ShowHTMLHelp(page);
}

void HelpForm::ShowHTMLHelp(const QString& html)
{
    m_browser->setHtml(html);
}

void HelpForm::WebBrowser1BeforeNavigate2(const QUrl& url)
{
    const QString target = url.toString();
    if (startsWithNoCase(target, QStringLiteral("http://")) || startsWithNoCase(target, QStringLiteral("https://"))
        || startsWithNoCase(target, QStringLiteral("mailto:"))) {
        QDesktopServices::openUrl(url);
        return;
    }
    // Only the path is tested, so "HELP_X.md#part" still counts as a document; the fragment is
    // then dropped.
    if (!url.path().endsWith(QStringLiteral(".md"), Qt::CaseInsensitive)) {
        // Not a help document: an anchor on this page, or something the viewer
        // cannot show, which it reports in place like a browser would.
        if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
            m_browser->scrollToAnchor(url.fragment());
            return;
        }
        m_browser->setHtml(QStringLiteral("<html><body><h2>The page cannot be displayed</h2><p>%1</p></body></html>")
                               .arg(target.toHtmlEscaped()));
        return;
    }
    QString document = url.path();
    // Dropping the six characters of "about:" turns "about:README.md" into "README.md".
    if (startsWithNoCase(target, QStringLiteral("about:")))
        document = target.mid(6);
    ShowMarkDownHelp(document);
}

} // namespace kestrum
