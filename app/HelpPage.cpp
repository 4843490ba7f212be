/*
 * Turns a help document name into a complete HTML page. The name is normalised to an upper-case
 * key and matched against the files under :/help. The Markdown is converted with cmark-gfm and its
 * table extension, screenshot paragraphs are disabled, and the result is wrapped with the style
 * sheet. Each step raises Error on failure, so callers get either a whole page or an exception.
 */
#include "app/HelpPage.h"

#include <cstdlib>
#include <memory>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <QDirIterator>
#include <QFileInfo>

#include "common/Errors.h"
#include "resources/Resources.h"

namespace kestrum {

namespace {

const QString kHelpFolder = QStringLiteral(":/help");

struct FreeDeleter {
    // The rendered HTML is released with free.
    void operator()(char* p) const { std::free(p); }
};
struct ParserDeleter {
    void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct NodeDeleter {
    void operator()(cmark_node* p) const { cmark_node_free(p); }
};

} // namespace

QString helpResourceName(const QString& documentName)
{
    const qsizetype dot = documentName.lastIndexOf(u'.');
    const qsizetype slash = documentName.lastIndexOf(u'/');
    // A dot counts only after the last slash, so "v1.2/README" keeps its name and becomes
    // "V1.2/README_MD".
    const QString stem = dot > slash ? documentName.left(dot) : documentName;
    return (stem + QStringLiteral("_MD")).toUpper();
}

QString helpDocumentText(const QString& documentName)
{
    const QString wanted = helpResourceName(documentName);
    // Resource names compare without regard to case, so "help_statistics.MD"
    // finds HELP_Statistics.md.
    QDirIterator it(kHelpFolder, QDir::Files);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        // Both sides go through the same normalisation, and the first matching file is returned.
        if (helpResourceName(file.fileName()) == wanted)
            return resourceText(QStringLiteral("help/") + file.fileName());
    }
    throw Error(QStringLiteral("Resource %1 not found").arg(wanted));
}

QString markdownToHtml(const QString& markdown)
{
    // CommonMark plus the table extension only: the documents lay out their
    // settings, columns and events as tables, and nothing else of the GitHub
    // dialect (autolinks, strikethrough, tag filter) is wanted.
    cmark_gfm_core_extensions_ensure_registered();
    cmark_syntax_extension* tables = cmark_find_syntax_extension("table");
    // The owners are declared parser first, so they are destroyed in reverse order: the rendered
    // text, then the document tree, then the parser.
    const std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    if (!tables || !parser || !cmark_parser_attach_syntax_extension(parser.get(), tables))
        throw Error(QStringLiteral("The help document could not be converted."));
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    const std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));
    std::unique_ptr<char, FreeDeleter> html;
    // When there is a tree, the renderer gets the parser's attached extensions so that table nodes
    // become HTML tables.
    if (document)
        html.reset(cmark_render_html(document.get(), CMARK_OPT_DEFAULT, cmark_parser_get_syntax_extensions(parser.get())));
    // A null pointer here covers both a parse that produced no tree and a failed render.
    if (!html)
        throw Error(QStringLiteral("The help document could not be converted."));
    return QString::fromUtf8(html.get());
}

QString suppressScreenshots(const QString& html)
{
    static const QString screenshot = QStringLiteral("<p><img src=\"Kestrum2_Screenshot");
    static const QString hidden = QStringLiteral("<p><xx src=\"Kestrum2_Screenshot");
    QString out = html;
    // Only the tag name changes: "<p><img src=\"Kestrum2_Screenshot1.png\"" becomes "<p><xx
    // src=\"Kestrum2_Screenshot1.png\"", and other images are left as they are.
    out.replace(screenshot, hidden);
    return out;
}

QString helpPageHtml(const QString& documentName)
{
    // The document is read before the style sheet, so an unknown document fails before any other
    // resource is loaded.
    const QString markdown = helpDocumentText(documentName);
    const QString css = resourceText(QStringLiteral("css/HelpStyle.css"));
    const QString body = suppressScreenshots(markdownToHtml(markdown));
    return QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                          "<style>")
        + css + QStringLiteral("</style></head><body>") + body + QStringLiteral("</body></html>");
}

} // namespace kestrum
