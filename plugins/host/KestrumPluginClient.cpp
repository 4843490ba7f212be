/*
 * Runs the host's walks over the files listed by PluginFiles: collecting About-box lines,
 * re-registering every statistic, and offering a click to each plug-in until one handles it. Each
 * step constructs a TKestrumPlugin for one file, so the library is loaded and unloaded within that
 * step. forEachPlugin shows a plug-in's Error or std::exception through PluginUi and moves to the
 * next file. A SilentAbort ends the walk, and a step returning false stops it. HandleClickResponse
 * then carries out the chosen answer.
 */
#include "plugins/host/KestrumPluginClient.h"

#include <exception>
#include <mutex>

#include <QFileInfo>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "plugins/host/KestrumPlugin.h"
#include "plugins/host/PluginFiles.h"
#include "plugins/host/PluginMessages.h"
#include "plugins/host/PluginUi.h"

namespace kestrum {

namespace {

// Held by InitAllPlugins from the delete to the last plug-in. Recursive like
// the critical section it stands for: the message boxes run an event loop,
// and a Mandator window opened from there registers again on the same thread.
std::recursive_mutex& registrationLock()
{
    // A function-local static, so the mutex is constructed on first use.
    static std::recursive_mutex lock;
    return lock;
}

void requireNoTransaction(Connection& connection)
{
    if (connection.inTransaction())
        throw Error(PluginMessages::CalledInTransaction());
}

// Runs one plug-in's part of a walk; its error is shown and the walk goes on.
template <typename Step>
void forEachPlugin(Step&& step)
{
    // Exceptions that are neither SilentAbort, Error nor std::exception are not caught here and
    // leave the walk.
    for (const QString& file : PluginFiles()) {
        try {
            if (!step(file))
                return;
        } catch (const SilentAbort&) {
            throw;
        } catch (const Error& e) {
            PluginUi::instance().showPluginError(e.message());
        } catch (const std::exception& e) {
            PluginUi::instance().showPluginError(QString::fromLocal8Bit(e.what()));
        }
    }
}

} // namespace

void TKestrumPluginClient::GetVersionInfoOfPlugins(QStringList& outSL)
{
    // A blank line separates the blocks of consecutive plug-ins. A file that fails to load throws
    // before first is cleared, so it adds no lines and no leading blank.
    bool first = true;
    forEachPlugin([&](const QString& file) {
        TKestrumPlugin plugin(file);
        const TZynPluginAuthorInfo& info = plugin.VerInfo;
        if (!first)
            outSL.append(QString());
        first = false;
        outSL.append(QStringLiteral("[ ") + QFileInfo(file).fileName() + QStringLiteral(" ]"));
        outSL.append(info.PluginName + u' ' + info.PluginVersion + QStringLiteral(" by ") + info.PluginAuthor);
        outSL.append(info.PluginCopyright);
        outSL.append(QStringLiteral("License: ") + info.PluginLicense);
        if (!info.PluginMoreInfo.isEmpty())
            outSL.append(info.PluginMoreInfo);
        return true;
    });
}

void TKestrumPluginClient::InitAllPlugins(Connection& AdoConn)
{
    // The lock covers the delete and every Init. Another registration therefore cannot interleave
    // with a half-filled STATISTICS table.
    std::lock_guard guard(registrationLock());
    requireNoTransaction(AdoConn);
    // The table is emptied before any plug-in runs, so each InitW inserts into a clean table. A
    // plug-in whose Init fails simply has no statistics listed.
    ExecSql(AdoConn, QStringLiteral("delete from [STATISTICS]"));
    forEachPlugin([&](const QString& file) {
        TKestrumPlugin plugin(file);
        plugin.Init(AdoConn.connectionString());
        return true;
    });
}

TKestrumPluginClickResponse TKestrumPluginClient::ClickEvent(Connection& AdoConn, const QUuid& MandatorGuid,
                                                             const QUuid& StatGuid, const QUuid& ItemGuid)
{
    requireNoTransaction(AdoConn);
    TKestrumPluginClickResponse response;
    bool handled = false;
    forEachPlugin([&](const QString& file) {
        TKestrumPlugin plugin(file);
        // Only the connection string is passed, and each plug-in opens its own connection from it.
        TKestrumPluginClickResponse answer = plugin.ClickEvent(AdoConn.connectionString(), MandatorGuid, StatGuid, ItemGuid);
        // An unhandled answer moves on to the next file. The first handled answer wins, and the
        // step returns false to stop the walk.
        if (!answer.Handled)
            return true;
        // The SilentAbort leaves the step, and forEachPlugin rethrows it. No later plug-in is
        // asked, and there is no beep.
        if (answer.Action == craAbort)
            throw SilentAbort();
        response = std::move(answer);
        handled = true;
        return false;
    });
    // When no plug-in handled the click, the returned response is the default-constructed one.
    if (!handled)
        PluginUi::instance().beep();
    return response;
}

void HandleClickResponse(Connection& connection, const QUuid& mandatorId, const TKestrumPluginClickResponse& response)
{
    if (!response.Handled)
        return;
    switch (response.Action) {
    case craObject:
        PluginUi::instance().openDbObject(response.ObjTable, response.ObjId);
        break;
    case craStatistics:
        PluginUi::instance().showStatistics(connection.connectionString(), mandatorId, response);
        break;
    case craAbort:
        throw SilentAbort();
    default:
        break;
    }
}

} // namespace kestrum
