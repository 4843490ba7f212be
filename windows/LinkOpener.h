#pragma once

#include <functional>

#include <QUrl>

namespace kestrum {

// Opens a web or mail address that has passed the books' link rule
// (OpenableLinkUrl): by default with the desktop handler. An Error says when
// the handler could not be started.
using LinkOpener = std::function<void(const QUrl& url)>;
void OpenLink(const QUrl& url);

// Replaces the opener while it lives (tests record the addresses instead).
class ScopedLinkOpener {
public:
    explicit ScopedLinkOpener(LinkOpener opener);
    ~ScopedLinkOpener();
    ScopedLinkOpener(const ScopedLinkOpener&) = delete;
    ScopedLinkOpener& operator=(const ScopedLinkOpener&) = delete;

private:
    LinkOpener m_previous;
};

} // namespace kestrum
