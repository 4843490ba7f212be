/*
 * Carries out the plug-in host's requests on screen: warnings and beeps go to the shared Dialogs,
 * and record windows go to the window host. A requested statistic either brings forward an open
 * window with the same statistic id and identity key, or creates a new form that the start
 * callback connects and shows.
 */
#include "plugins/host/StatisticsWindowUi.h"

#include "plugins/host/StatisticsForm.h"
#include "windows/Dialogs.h"
#include "windows/WindowHost.h"

namespace kestrum {

StatisticsWindowUi::StatisticsWindowUi(WindowHost& host, StartWindow start) : m_host(host), m_start(std::move(start))
{
}

void StatisticsWindowUi::showPluginError(const QString& text)
{
    Dialogs::instance().warning(nullptr, text);
}

void StatisticsWindowUi::beep()
{
    Dialogs::instance().beep();
}

void StatisticsWindowUi::openDbObject(const QString& tableName, const QUuid& id)
{
    m_host.OpenDbObject(tableName, id);
}

void StatisticsWindowUi::showStatistics(const QString& connectionString, const QUuid& mandatorId,
                                        const TKestrumPluginClickResponse& response)
{
    // Opening the same statistic again brings its window forward unread.
    const QString key = TStatisticsForm::AddInfo(mandatorId, response.SqlTable, response.SqlInitialOrder,
                                                 response.SqlAdditionalFilter);
    // The lookup uses both the statistic id and the key, so the same statistic for another
    // mandator or filter opens a second window.
    if (DataWindow* open = m_host.FindForm(response.StatId, key)) {
        m_host.RestoreMdiChild(open);
        return;
    }
    auto* form = new TStatisticsForm(m_host);
    // The start callback initialises the form, and Init reads the mandator and the response, so
    // both must be set first.
    form->MandatorId = mandatorId;
    form->setResponse(response);
    m_start(form, connectionString);
}

} // namespace kestrum
