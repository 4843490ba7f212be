/*
 * Builds a grid's SQL from its declared pieces and the sort state, and picks the columns a search
 * may look in. The sort state is set up on the first build only, so later builds keep the user's
 * column and direction.
 */
#include "windows/core/GridDecl.h"

#include "windows/core/DataSet.h"
#include "windows/core/SearchFilter.h"

namespace kestrum {

QString BuildGridQuery(const GridQuery& query, SortState& sort, const QString& searchText,
                       const QString& searchFilter)
{
    if (!sort.init) {
        sort.init = true;
        sort.order = query.defaultOrder;
        sort.asc = true;
    }
    const QString parent = query.parentWhere ? query.parentWhere() : QString();
    QString sql = query.select + parent;
    // The filter is added only for non-blank search text, and it opens the where clause unless the
    // parent condition already did.
    if (!searchText.trimmed().isEmpty())
        sql += (parent.isEmpty() ? QStringLiteral("where ") : QStringLiteral("and ")) + searchFilter;
    sql += query.afterSearch;
    const QString dir = AscDesc(sort.asc);
    // A custom order clause is always used, even for an empty column; without one, an empty column
    // adds no order at all.
    if (query.orderClause)
        sql += query.orderClause(sort.order, dir);
    else if (!sort.order.isEmpty())
        sql += QStringLiteral("order by ") + sort.order + u' ' + dir;
    return sql;
}

QString SearchableFields(const QList<GridColumn>& columns, const DataSet* dataSet)
{
    QStringList fields;
    for (const GridColumn& column : columns) {
        if (column.field.startsWith(QStringLiteral("__")))
            continue;
        // A column missing from the data set, or any column when there is no data set, stays
        // searchable; only calculated fields are dropped.
        const int index = dataSet ? dataSet->fieldIndex(column.field) : -1;
        if (index >= 0 && dataSet->field(index).calculated)
            continue;
        fields.append(column.field);
    }
    return fields.join(u'|');
}

QString GridSearchFilter(const QString& searchText, const QList<GridColumn>& columns, const DataSet* dataSet)
{
    return SearchTextToSqlFilter(searchText, SearchableFields(columns, dataSet));
}

} // namespace kestrum
