#pragma once

#include <QString>

// The help documents are Markdown compiled into the program; these turn a
// document name into the page the help window shows.
namespace kestrum {

// "HELP_Statistics.md" -> "HELP_STATISTICS_MD": the extension (from the last
// dot) becomes "_MD"; a folder part stays, so it never finds a document.
QString helpResourceName(const QString& documentName);

// The document's Markdown text; raises Error when the program has no such document.
QString helpDocumentText(const QString& documentName);

// CommonMark with tables to an HTML fragment (body content only).
QString markdownToHtml(const QString& markdown);

// Screenshot images of the documents are not part of the program: their
// paragraphs are turned into an element the viewer does not display.
QString suppressScreenshots(const QString& html);

// Complete page: content type, the style sheet, then the converted document.
QString helpPageHtml(const QString& documentName);

} // namespace kestrum
