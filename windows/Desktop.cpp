#include "windows/Desktop.h"

#include <QFileInfo>

#include "common/Errors.h"
#include "platform/ShellExecute.h"

namespace kestrum {

namespace {

// xdg-open, started with the path as its one argument (no shell).
class XdgDesktop final : public DesktopService {
public:
    void openPath(const QString& path) override
    {
        // Absolute, so a name starting with "-" is never read as an option.
        const int result = OpenWithDesktopHandler(QFileInfo(path).absoluteFilePath());
        if (result < 0)
            throw Error(QStringLiteral("The folder or file could not be opened: ") + ShellExecuteErrorText(result));
    }
};

DesktopService* g_service = nullptr;

} // namespace

DesktopService& DesktopService::instance()
{
    static XdgDesktop desktop;
    return g_service ? *g_service : desktop;
}

void DesktopService::setInstance(DesktopService* service)
{
    g_service = service;
}

} // namespace kestrum
