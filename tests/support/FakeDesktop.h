#pragma once

#include <QStringList>

#include "windows/Desktop.h"
#include "windows/LinkOpener.h"

namespace kestrum {

// The desktop for tests: records the files, folders and web addresses that
// would have been opened, starts nothing. Installs itself for its lifetime.
class FakeDesktop final : public DesktopService {
public:
    FakeDesktop() { DesktopService::setInstance(this); }
    ~FakeDesktop() override { DesktopService::setInstance(nullptr); }

    QStringList urls, paths;

    void openPath(const QString& path) override { paths.append(path); }

private:
    ScopedLinkOpener m_links{[this](const QUrl& url) { urls.append(url.toString()); }};
};

} // namespace kestrum
