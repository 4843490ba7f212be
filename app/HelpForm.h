#pragma once

#include <QString>

#include "app/ViewerKeys.h"

class QTextBrowser;
class QUrl;

namespace kestrum {

// Shows the compiled-in Markdown help documents. Links between documents stay
// inside the window; web and mail links go to the desktop's programs.
class HelpForm : public ViewerWindow {
    Q_OBJECT
public:
    explicit HelpForm(QWidget* parent = nullptr);

    void ShowMarkDownHelp(const QString& markdownFile);
    void ShowHTMLHelp(const QString& html);

    QTextBrowser* browser() const { return m_browser; }
    QString directory() const { return m_directory; }
    QString currentDocument() const { return m_document; }

private:
    void WebBrowser1BeforeNavigate2(const QUrl& url);

    QTextBrowser* m_browser;
    QString m_directory; // FDirectory: folder part of the last document name
    QString m_document;
};

} // namespace kestrum
