#include "plugins/host/PluginUi.h"

#include <QtGlobal>

namespace kestrum {

namespace {

// For programs without windows (the command-line tool): nothing to open.
class LogPluginUi : public PluginUi {
public:
    void showPluginError(const QString& text) override { qWarning("%s", qUtf8Printable(text)); }
    void beep() override {}
    void openDbObject(const QString&, const QUuid&) override {}
    void showStatistics(const QString&, const QUuid&, const TKestrumPluginClickResponse&) override {}
};

PluginUi* g_ui = nullptr;

} // namespace

PluginUi& PluginUi::instance()
{
    static LogPluginUi log;
    return g_ui ? *g_ui : log;
}

void PluginUi::setInstance(PluginUi* ui)
{
    g_ui = ui;
}

} // namespace kestrum
