/*
 * Builds SQL text for the grid search box: LIKE patterns escaped so typed text matches literally,
 * the combined search condition, and the sort direction word.
 */
#include "windows/core/SearchFilter.h"

namespace kestrum {

QString SqlLikeEscape(const QString& text, QChar escapeChar)
{
    Q_ASSERT(escapeChar != u'%' && escapeChar != u'_' && escapeChar != u'[' && escapeChar != u'\'');
    QString result;
    // Each character adds at most one extra, so twice the size is enough; with '\' as escape, 50%_
    // becomes 50\%\_.
    result.reserve(text.size() * 2);
    for (const QChar c : text) {
        // A quote is doubled instead of escaped, because it would close the SQL string literal
        // rather than act as a LIKE wildcard.
        if (c == u'\'') {
            result += QStringLiteral("''");
            continue;
        }
        if (c == u'%' || c == u'[' || c == u'_' || c == escapeChar)
            result += escapeChar;
        result += c;
    }
    return result;
}

QString SearchTextToSqlFilter(const QString& searchText, const QString& fieldList)
{
    const QString trimmed = searchText.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("1=1");
    if (fieldList.isEmpty())
        return QStringLiteral("1=0");

    const QStringList fragments = SplitDelimited(trimmed, u' ', false);
    const QStringList fields = SplitDelimited(fieldList, u'|', false);
    QString condition;
    for (QString fragment : fragments) {
        QString prefix = QStringLiteral("%");
        QString suffix = QStringLiteral("%");
        if (fragment.startsWith(u'^')) {
            fragment.remove(0, 1);
            prefix.clear();
        }
        if (fragment.endsWith(u'$')) {
            fragment.chop(1);
            suffix.clear();
        }
        // For ^ab the pattern is ab% and for c$ it is %c; a bare ^ leaves just %, which matches
        // any non-NULL value.
        const QString pattern = prefix + SqlLikeEscape(fragment, u'\\') + suffix;
        QStringList alternatives;
        for (const QString& field : fields)
            alternatives.append(QStringLiteral("lower(") + field + QStringLiteral(") LIKE lower('") + pattern
                                + QStringLiteral("') ESCAPE '\\' "));
        if (!condition.isEmpty())
            condition += QStringLiteral(" AND ");
        condition += u'(' + alternatives.join(QStringLiteral("OR ")) + u')';
    }
    // Reached only when splitting the trimmed text yields no fragments.
    if (condition.isEmpty())
        condition = QStringLiteral("1=1");
    return u'(' + condition + u')';
}

QString AscDesc(bool ascending)
{
    return ascending ? QStringLiteral("asc") : QStringLiteral("desc");
}

} // namespace kestrum
