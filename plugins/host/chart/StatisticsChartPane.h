#pragma once

#include <QWidget>

#include "plugins/host/chart/StatisticsChartData.h"

class QChartView;
class QPushButton;

namespace kestrum {

// The chart pane of the Statistics window: bars per label, one series per
// series value, drawn from what BuildChartData read from the grid, and the
// button that saves the chart as a PNG file.
class StatisticsChartPane : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsChartPane(QWidget* parent = nullptr);

    // Draws the chart anew.
    void setData(const StatisticsChartData& data, const QString& title);
    const StatisticsChartData& data() const { return m_data; }
    QChartView* chartView() const { return m_view; }
    QPushButton* saveButton() const { return m_saveButton; }

    // The chart as it is drawn now, written as a PNG file; an Error when it
    // cannot be written.
    void savePng(const QString& fileName) const;
    // The save button: asks for the file name.
    void saveAsPng();

private:
    QChartView* m_view = nullptr;
    QPushButton* m_saveButton = nullptr;
    StatisticsChartData m_data;
    QString m_fileName; // the save dialog remembers its last name
};

} // namespace kestrum
