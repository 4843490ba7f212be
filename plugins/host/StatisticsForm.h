#pragma once

#include <QUuid>

#include "plugins/share/ChartDescription.h"
#include "plugins/share/PluginRecords.h"
#include "windows/DataWindow.h"

class QPushButton;

namespace kestrum {

class StatisticsChartPane;

// One statistic a plug-in prepared: the rows of the view or table it named,
// for one mandator. Read-only; a row click, a refresh and the "<" go through
// the plug-in host and the mandator's window. Its grid has no declared
// columns: they are whatever the plug-in's view has, "__" columns hidden.
class TStatisticsForm : public DataWindow {
    Q_OBJECT
public:
    explicit TStatisticsForm(WindowHost& host, QWidget* parent = nullptr);

    QUuid MandatorId; // set by the opener before Init

    // The window's identity besides its statistic (FindForm's additional information).
    static QString AddInfo(const QUuid& mandatorId, const QString& sqlTable, const QString& sqlInitialOrder,
                           const QString& sqlAdditionalFilter);
    QString AddInfo() const;
    QUuid StatisticsId() const { return m_statisticsId; }
    QString StatisticsName() const { return m_statisticsName; }
    QString MandatorName() const { return m_mandatorName; }

    // The opener hands over the plug-in's answer before the window starts;
    // Init() then runs Init(response).
    void setResponse(const TKestrumPluginClickResponse& response) { m_response = response; }
    void Init() override;
    void Init(const TKestrumPluginClickResponse& resp);
    // A mandator's Statistics windows close with the mandator.
    bool showsRecord(const QString& kind, const QString& id) const override;

    QString BuildStatisticsQuery(const QString& searchText);

    // The "Chart" button of the bottom bar and the pane it shows and hides;
    // null when the statistic names no chart or the build has no charts.
    QPushButton* chartButton() const { return m_chartButton; }
    StatisticsChartPane* chartPane() const { return m_chartPane; }

protected:
    void goBack() override; // "<": the Mandator window, on this statistic

private:
    void declareQuery();
    void afterOpen(GridPanel& query);
    void ApplyDisplayEditFormats(GridPanel& query);
    void openRow();
    void askPluginToRefresh();
    void addChartPane(GridPanel& query);
    void drawChart();

    TKestrumPluginClickResponse m_response;
    QUuid m_statisticsId;
    QString m_statisticsName;
    QString m_mandatorName;
    QString m_sqlTable;
    QString m_sqlInitialOrder;
    QString m_sqlAdditionalFilter;
    QString m_baseTableDelete;
    QString m_displayEditFormats;
    StatisticChart m_chart;
    QPushButton* m_chartButton = nullptr;
    StatisticsChartPane* m_chartPane = nullptr;
};

} // namespace kestrum
