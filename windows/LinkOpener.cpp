#include "windows/LinkOpener.h"

#include "common/Errors.h"
#include "platform/ShellExecute.h"

namespace kestrum {

namespace {

LinkOpener& installed()
{
    static LinkOpener opener;
    return opener;
}

} // namespace

void OpenLink(const QUrl& url)
{
    if (installed()) {
        installed()(url);
        return;
    }
    // The parsed, encoded form is what was checked; it travels as one argument.
    const int rc = OpenWithDesktopHandler(url.toString(QUrl::FullyEncoded));
    if (rc < 0)
        throw Error(QStringLiteral("The address could not be opened: ") + ShellExecuteErrorText(rc));
}

ScopedLinkOpener::ScopedLinkOpener(LinkOpener opener) : m_previous(std::move(installed()))
{
    installed() = std::move(opener);
}

ScopedLinkOpener::~ScopedLinkOpener()
{
    installed() = std::move(m_previous);
}

} // namespace kestrum
