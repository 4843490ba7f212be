/*
 * A data window that shows one plug-in statistic for one mandator. Init copies the plug-in's click
 * answer into fields, reads the mandator's name for the caption, parses the chart description,
 * declares the single "Query" grid over the statistic's table and loads it. The grid's callbacks
 * tie it back to the plug-ins: opening a row sends a click through TKestrumPluginClient and
 * carries out the answer, and a refresh first asks the plug-in to rebuild its object. After each
 * open, hidden columns, display formats and the chart are applied. The chart parts exist only in
 * builds with KESTRUM_WITH_CHARTS.
 */
#include "plugins/host/StatisticsForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStringList>

#include <exception>

#include "books/RecordKind.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "plugins/host/KestrumPluginClient.h"
#include "plugins/host/StatisticsQuery.h"
#include "plugins/share/DisplayEditFormats.h"
#include "plugins/share/StatisticNames.h"
#include "windows/DataGrid.h"
#include "windows/Dialogs.h"
#include "windows/GridPanel.h"
#include "windows/Guard.h"
#include "windows/WaitCursor.h"
#include "windows/WindowHost.h"
#include "windows/core/DataSet.h"
#include "windows/core/DataSetModel.h"

#ifdef KESTRUM_WITH_CHARTS
#include "plugins/host/chart/StatisticsChartPane.h"
#endif

namespace kestrum {

namespace {

const QString kQuery = QStringLiteral("Query");
const QString kRowKey = kStatisticsRowKeyField.toString();

WindowStyle statisticsStyle()
{
    WindowStyle style;
    style.headColor = QColor(0x48, 0x3D, 0x8B); // dark slate blue
    style.headFontColor = Qt::white;
    style.searchDelayMs = 100;
    style.goBackHint = QStringLiteral("Go back to Mandator");
    style.helpFile = QStringLiteral("HELP_Statistics.md");
    return style;
}

// The data set's own message for a field it does not have.
[[noreturn]] void fieldNotFound(const DataSet& set, const QString& field)
{
    throw Error(QStringLiteral("%1: Field '%2' not found").arg(set.name(), field));
}

// A column whose kind the query could not tell: no declared type and no value yet.
bool kindUnknown(const DataSet& set, int field)
{
    // Only a Text column can be unknown. With zero rows, or with every value null, it returns
    // true; one non-null value makes the Text kind real.
    if (set.field(field).kind != FieldKind::Text)
        return false;
    for (int row = 0; row < set.rowCount(); ++row) {
        if (!set.value(row, field).isNull())
            return false;
    }
    return true;
}

} // namespace

TStatisticsForm::TStatisticsForm(WindowHost& host, QWidget* parent)
    : DataWindow(host, QStringLiteral("StatisticsForm"), statisticsStyle(), parent)
{
}

QString TStatisticsForm::AddInfo(const QUuid& mandatorId, const QString& sqlTable, const QString& sqlInitialOrder,
                                 const QString& sqlAdditionalFilter)
{
    // The static form lets a caller build the same info string from a click answer's values
    // without having a window.
    return StatisticsAddInfo(mandatorId, sqlTable, sqlInitialOrder, sqlAdditionalFilter);
}

QString TStatisticsForm::AddInfo() const
{
    return AddInfo(MandatorId, m_sqlTable, m_sqlInitialOrder, m_sqlAdditionalFilter);
}

bool TStatisticsForm::showsRecord(const QString& kind, const QString& id) const
{
    // The record check is keyed on the Statistics window kind and this window's mandator GUID.
    return WindowShowsRecord(WindowKind::Statistics, GuidToSql(MandatorId), kind, id);
}

void TStatisticsForm::Init()
{
    // Re-runs Init with the answer kept from the last Init.
    Init(m_response);
}

void TStatisticsForm::Init(const TKestrumPluginClickResponse& resp)
{
    m_statisticsId = resp.StatId;
    m_statisticsName = resp.StatName;
    m_sqlTable = resp.SqlTable;
    m_sqlInitialOrder = resp.SqlInitialOrder;
    m_sqlAdditionalFilter = resp.SqlAdditionalFilter;
    m_baseTableDelete = resp.BaseTableDelete;
    m_displayEditFormats = resp.DisplayEditFormats;
    // The whole answer is kept so that the parameterless Init can repeat it and declareQuery can
    // read ScrollToEnd.
    m_response = resp;

    // A mandator ID with no row gives a null value, whose toString is empty, so the caption ends
    // in "for " with no name.
    const QVariant name = GetScalar(connection(), QStringLiteral("select NAME from MANDATOR where ID = ?"),
                                    {GuidToSql(MandatorId)});
    m_mandatorName = name.toString();
    setCaption(formatMessage(QStringLiteral("%s for %s"), {m_statisticsName, m_mandatorName}));

    // A description the window cannot read is shown, and the statistic opens without a chart.
    m_chart = {};
    guarded([&] { m_chart = ParseChartDescription(resp.ChartDescription); }, this);
    // The grid must be declared before its panel exists for addChartPane, and before it is
    // activated and loaded.
    declareQuery();
    addChartPane(panel(kQuery));
    activatePage(kQuery);
    // An error of the query or of the formats is shown and leaves the window
    // open with what could be read.
    loadGrids();
}

void TStatisticsForm::declareQuery()
{
    GridDecl grid;
    grid.name = kQuery;
    grid.caption = kQuery;
    grid.query.select = StatisticsSelect(m_sqlTable);
    // The filter and order are lambdas that read the fields when each query is built, so the
    // values from the latest Init apply.
    grid.query.parentWhere = [this] { return StatisticsWhere(m_sqlAdditionalFilter); };
    grid.query.orderClause = [this](const QString& column, const QString& direction) {
        return StatisticsOrderClause(m_sqlInitialOrder, column, direction);
    };
    grid.columnsFromQuery = true;
    grid.keyField = kRowKey;
    grid.keyColumn = QStringLiteral("ID"); // of BaseTableDelete
    grid.navButtons = NavFirst | NavPrior | NavNext | NavLast | NavPost | NavCancel;
    // The Delete button is offered only when the answer named a base table. Otherwise any delete
    // the grid still attempts is refused by onDelete.
    if (!m_baseTableDelete.isEmpty())
        grid.navButtons |= NavDelete;
    grid.refuseInsert = true;
    grid.insertKeyAppends = false;
    grid.startOnLastRow = m_response.ScrollToEnd;
    if (m_baseTableDelete.isEmpty())
        grid.onDelete = [](DataSet&) { throw Error(QStringLiteral("Delete not possible")); };
    else
        grid.deleteTable = m_baseTableDelete;
    grid.onOpen = [this] { openRow(); };
    grid.beforeRefresh = [this] { askPluginToRefresh(); };
    grid.afterOpen = [this](GridPanel& query) { afterOpen(query); };
    // The chart is redrawn only when a row was actually deleted.
    grid.afterDelete = [this](DataSet&, bool deleted) {
        if (deleted)
            drawChart();
    };
    addGrid(std::move(grid));
}

QString TStatisticsForm::BuildStatisticsQuery(const QString& searchText)
{
    return panel(kQuery).buildQuery(searchText);
}

void TStatisticsForm::afterOpen(GridPanel& query)
{
    // The format error is held until drawChart has run. The chart therefore always matches the
    // loaded rows, and the error still reaches the caller afterwards.
    HideColumnsByPrefix(query.grid(), kHiddenColumnPrefix.toString());
    // The chart follows the rows even when the formats fail; their error is shown after it.
    std::exception_ptr formatsError;
    try {
        ApplyDisplayEditFormats(query);
    } catch (...) {
        formatsError = std::current_exception();
    }
    drawChart();
    if (formatsError)
        std::rethrow_exception(formatsError);
}

void TStatisticsForm::addChartPane(GridPanel& query)
{
#ifdef KESTRUM_WITH_CHARTS
    // Without a chart description or a status panel, no pane is made. m_chartPane then stays null,
    // and drawChart returns at once.
    if (m_chart.isEmpty() || !query.statusPanel())
        return;
    m_chartPane = new StatisticsChartPane(&query);
    m_chartPane->hide();
    query.addPane(m_chartPane);
    m_chartButton = new QPushButton(QStringLiteral("Chart"), query.statusPanel());
    m_chartButton->setObjectName(QStringLiteral("btnChart"));
    m_chartButton->setCheckable(true);
    m_chartButton->setFixedWidth(99);
    connect(m_chartButton, &QPushButton::toggled, this, [this](bool shown) {
        guarded([&] {
            m_chartPane->setVisible(shown);
            if (shown)
                drawChart();
        }, this);
    });
    auto* bar = static_cast<QHBoxLayout*>(query.statusPanel()->layout());
    bar->insertWidget(bar->count() - 1, m_chartButton); // left of the row count
#else
    Q_UNUSED(query);
#endif
}

// Draws the chart of the rows the grid shows now (also while the pane is
// hidden, so that it is current the moment it is shown).
void TStatisticsForm::drawChart()
{
#ifdef KESTRUM_WITH_CHARTS
    if (!m_chartPane)
        return;
    m_chartPane->setData(BuildChartData(*panel(kQuery).model(), m_chart), caption());
#endif
}

void TStatisticsForm::ApplyDisplayEditFormats(GridPanel& query)
{
    // Each format names a field. An unknown name throws the data set's own message, and a known
    // kind that is neither numeric nor Date is refused. Every column bound to the field, compared
    // case-insensitively, gets the display format; only numeric fields keep an edit format.
    // Example: a format on a Date field sets the display format and clears the edit format to an
    // empty string.
    const QList<DisplayEditFormat> formats = ParseDisplayEditFormats(m_displayEditFormats);
    const DataSet& set = *query.dataSet();
    DataSetModel& model = *query.model();
    for (const DisplayEditFormat& format : formats) {
        const int field = set.fieldIndex(format.field);
        if (field < 0)
            fieldNotFound(set, format.field);
        const FieldKind kind = set.field(field).kind;
        const bool numeric = isNumericKind(kind);
        // A column of an empty statistic has no kind yet; its formats wait for rows.
        if (!numeric && kind != FieldKind::Date && !kindUnknown(set, field))
            throw Error(formatMessage(QStringLiteral("Field %s is not a field that supports DisplayFormat."),
                                      {format.field}));
        for (int c = 0; c < model.columnCount(); ++c) {
            GridColumn& column = model.column(c);
            if (column.field.compare(set.field(field).name, Qt::CaseInsensitive) != 0)
                continue;
            column.displayFormat = format.displayFormat;
            column.editFormat = numeric ? format.editFormat : QString();
        }
    }
    // The viewport is repainted so the new formats show at once without reloading data.
    query.grid()->viewport()->update();
}

void TStatisticsForm::openRow()
{
    DataSet& set = *panel(kQuery).dataSet();
    // A statistic without the row-key column ignores the double-click. With no current row, it
    // beeps instead.
    if (set.fieldIndex(kRowKey) < 0)
        return;
    if (set.currentRow() < 0) {
        Dialogs::instance().beep();
        return;
    }
    WaitCursor wait;
    // The key is read as text and parsed as a GUID. Text that is not a GUID gives a null QUuid,
    // which is still sent to the plug-ins.
    const QUuid item = QUuid::fromString(set.fieldValue(kRowKey).toString());
    // This may throw SilentAbort when a plug-in answers craAbort. HandleClickResponse is then
    // never reached.
    const TKestrumPluginClickResponse response =
        TKestrumPluginClient::ClickEvent(connection(), MandatorId, m_statisticsId, item);
    HandleClickResponse(connection(), MandatorId, response);
}

void TStatisticsForm::askPluginToRefresh()
{
    // The plug-in makes its view or table anew; what it answers is not used.
    TKestrumPluginClient::ClickEvent(connection(), MandatorId, m_statisticsId, RefreshStatisticItemGuid);
    const DataSet& set = *panel(kQuery).dataSet();
    // After a rebuild the row-key column must still exist. This is checked only while the data set
    // is open.
    if (set.isOpen() && set.fieldIndex(kRowKey) < 0)
        fieldNotFound(set, kRowKey);
}

void TStatisticsForm::goBack()
{
    // goBack returns without doing anything when no Mandator window could be opened for
    // MandatorId.
    DataWindow* mandator = host().OpenDbObject(TableName(RecordKind::Mandator), MandatorId);
    if (!mandator)
        return;
    const QString statistics = QStringLiteral("Statistics");
    mandator->activatePage(statistics);
    DataSet& list = *mandator->panel(statistics).dataSet();
    // A drill-down statistic has no row in the list, which then stays where it was.
    if (list.isOpen())
        list.locate(QStringLiteral("ID"), GuidToSql(m_statisticsId));
}

} // namespace kestrum
