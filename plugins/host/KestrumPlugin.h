#pragma once

#include <QString>
#include <QUuid>

#include "platform/SharedLibrary.h"
#include "plugins/share/PluginRecords.h"

namespace kestrum {

// One plug-in file, loaded and checked on construction and unloaded with the
// object. The host keeps it for one operation only.
class TKestrumPlugin {
public:
    // Loads the file and reads its description. Raises "Failed to load %s"
    // or "%s is not a valid KESTRUM2 Statistics Plugin"; nothing stays loaded then.
    explicit TKestrumPlugin(const QString& APluginDllFilename);

    // Calls InitW, which registers the plug-in's statistics.
    void Init(const QString& DBConnStr);
    // Calls ClickEventW and decodes its answer.
    TKestrumPluginClickResponse ClickEvent(const QString& DBConnStr, const QUuid& MandatorGuid, const QUuid& StatGuid,
                                           const QUuid& ItemGuid);

    QString fileName() const { return FPluginDllFilename; }
    TZynPluginAuthorInfo VerInfo;

private:
    void* requireExport(const char* name) const;

    SharedLibrary FDLLHandle;
    QString FPluginDllFilename;
};

} // namespace kestrum
