/*
 * Splits one line of text into items, keeping quoted items whole and, unless strict, treating
 * characters 1..32 around items as padding. A single left-to-right scan builds each item and then
 * steps over the delimiter that ends it, so two delimiters in a row give an empty item.
 */
#include "common/DelimitedText.h"

namespace kestrum {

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
        // A delimiter as the very last character still ends an item. For example, non-strict `a,
        // "b""c" ,` with ',' gives a, b"c and then one empty item.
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

} // namespace kestrum
