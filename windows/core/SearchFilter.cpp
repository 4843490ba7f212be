#include "windows/core/SearchFilter.h"

namespace kestrum {

QString SqlLikeEscape(const QString& text, QChar escapeChar)
{
    Q_ASSERT(escapeChar != u'%' && escapeChar != u'_' && escapeChar != u'[' && escapeChar != u'\'');
    QString result;
    result.reserve(text.size() * 2);
    for (const QChar c : text) {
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

QStringList SplitDelimited(const QString& text, QChar delimiter, bool strict)
{
    const auto isBlank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; };
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (!strict) {
        while (i < n && isBlank(text.at(i)))
            ++i;
    }
    while (i < n) {
        QString item;
        if (text.at(i) == u'"') {
            // A quoted item ends at its closing quote; "" inside stands for one quote.
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) != delimiter && (strict || !isBlank(text.at(i))))
                item += text.at(i++);
        }
        items.append(item);
        if (!strict) {
            while (i < n && isBlank(text.at(i)))
                ++i;
        }
        if (i < n && text.at(i) == delimiter) {
            if (i + 1 == n)
                items.append(QString());
            do
                ++i;
            while (!strict && i < n && isBlank(text.at(i)));
        }
    }
    return items;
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
        const QString pattern = prefix + SqlLikeEscape(fragment, u'\\') + suffix;
        QStringList alternatives;
        for (const QString& field : fields)
            alternatives.append(QStringLiteral("lower(") + field + QStringLiteral(") LIKE lower('") + pattern
                                + QStringLiteral("') ESCAPE '\\' "));
        if (!condition.isEmpty())
            condition += QStringLiteral(" AND ");
        condition += u'(' + alternatives.join(QStringLiteral("OR ")) + u')';
    }
    if (condition.isEmpty())
        condition = QStringLiteral("1=1");
    return u'(' + condition + u')';
}

QString AscDesc(bool ascending)
{
    return ascending ? QStringLiteral("asc") : QStringLiteral("desc");
}

} // namespace kestrum
