#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "books/BookConfig.h"
#include "books/GridOrders.h"
#include "windows/core/FieldValue.h"

namespace kestrum {

class DataSet;

// One column of a grid as the window declares it.
struct GridColumn {
    QString field;
    QString title;       // default: the field name
    int width = 0;       // design width; auto-size replaces it
    bool visible = true;
    bool readOnly = false;
    FieldKind kind = FieldKind::Auto;
    QStringList pickList;        // fixed suggestions for the editor
    std::optional<PickList> pickListConfig; // suggestions stored in the settings, read at load
    int dropDownRows = 7;
    QString displayFormat;       // "#,##0.00 EUR"
    QString editFormat;          // "#,##0.00"
    bool localAmount = false;    // display "#,##0.00 " + local currency, edit "#,##0.00"
    // A NULL shows as an empty cell, not as a formatted 0 (a local amount
    // that could not be worked out is no amount of 0).
    bool blankWhenNull = false;

    GridColumn(const char16_t* fieldName) : field(QString::fromUtf16(fieldName)) {}
    GridColumn(const QString& fieldName) : field(fieldName) {}
    QString caption() const { return title.isEmpty() ? field : title; }
};

// A column as most grids declare it: a field, its design width and kind.
inline GridColumn DeclColumn(const char16_t* field, int width = 0, FieldKind kind = FieldKind::Auto)
{
    GridColumn c(field);
    c.width = width;
    c.kind = kind;
    return c;
}

inline GridColumn ReadOnlyColumn(GridColumn c)
{
    c.readOnly = true;
    return c;
}

// Whether a cell of a row may be edited, beyond the read-only fields (a
// window's per-row or per-cell rule).
using CellRule = std::function<bool(const DataSet& dataSet, int row, const QString& field)>;

// Sort state of a grid: whether its SQL was built once, the column to order
// by (empty for the composite default order) and the direction.
struct SortState {
    bool init = false;
    QString order;
    bool asc = true;
};

// The condition of a grid that shows one record's rows: "where ARTIST_ID = '{...}' ".
// The key is the record's GUID text, never typed by the user.
inline QString ParentWhere(const QString& parentField, const QString& key)
{
    return QStringLiteral("where ") + parentField + QStringLiteral(" = '") + key + QStringLiteral("' ");
}

// What a grid's SQL is made of; BuildGridQuery puts the pieces together.
struct GridQuery {
    QString select;                        // "select * from vw_PAYMENT "
    std::function<QString()> parentWhere;  // "where ARTIST_ID = '{...}' ", or empty
    QString afterSearch;                   // a condition that follows the search ("and IS_ARTIST = 1 ")
    QString defaultOrder;                  // column of the first build, empty for a composite order
    // The order clause for a column (empty: the composite default) and "asc"/"desc";
    // unset means "order by <column> <dir>".
    std::function<QString(const QString& column, const QString& dir)> orderClause;
};

// Orders a grid by one of the books' grid orders.
inline void UseGridOrder(GridQuery& query, const GridOrder& order)
{
    query.defaultOrder = order.defaultColumn;
    query.orderClause = order.clause;
}

QString BuildGridQuery(const GridQuery& query, SortState& sort, const QString& searchText,
                       const QString& searchFilter);

// The "|"-joined searchable fields of a grid: every column whose field is
// missing from the data set or is a data field, except names starting "__".
QString SearchableFields(const QList<GridColumn>& columns, const DataSet* dataSet);
QString GridSearchFilter(const QString& searchText, const QList<GridColumn>& columns, const DataSet* dataSet);

} // namespace kestrum
