/*
 * Reads the CREATE statement of one table from the schema and scans it for length checks, mapping
 * each checked column's upper-case name to its limit. A table that is not found gives an empty
 * map.
 */
#include "db/ColumnLimits.h"

#include <QRegularExpression>

#include "db/Connection.h"

namespace kestrum {

QMap<QString, int> TextLengthLimits(Connection& connection, const QString& table)
{
    QMap<QString, int> limits;
    // The name is compared without regard to case, so "commission" finds a table created as
    // COMMISSION; only the first row returned is used.
    Statement statement(connection, QStringLiteral("select sql from main.sqlite_schema "
                                                   "where type = 'table' and name = ? collate nocase"));
    statement.bind(1, table);
    if (!statement.step())
        return limits;
    const QString sql = statement.value(0).toString();
    // The column name may be bare, [bracketed], "quoted" or `quoted`.
    static const QRegularExpression check(
        QStringLiteral(R"(\bCHECK\s*\(\s*length\s*\(\s*[\["`]?(\w+)[\]"`]?\s*\)\s*<=\s*(\d+)\s*\))"),
        QRegularExpression::CaseInsensitiveOption);
    // A column name with characters outside \w, such as a space, does not match and is left out.
    for (auto it = check.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        bool ok = false;
        const int limit = match.captured(2).toInt(&ok);
        // A limit too large for int fails toInt and is skipped. A column checked twice keeps the
        // later limit, because insert replaces.
        if (ok)
            limits.insert(match.captured(1).toUpper(), limit);
    }
    return limits;
}

} // namespace kestrum
