#include "backup/DumpValues.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include <QByteArray>
#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace kestrum {

namespace {

void appendQString(std::string& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    out.append(utf8.constData(), size_t(utf8.size()));
}

} // namespace

// Appends text to a line under construction. Values that are plain ASCII
// go in as they are; anything else takes the way through QString, so that
// malformed UTF-8 turns into the same replacement characters as it always did.
void appendDumpText(std::string& out, const char* text, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            const QByteArray utf8 = QString::fromUtf8(text, bytes).toUtf8();
            out.append(utf8.constData(), size_t(utf8.size()));
            return;
        }
    }
    out.append(text, size_t(bytes));
}

DumpValueTexts::DumpValueTexts()
{
    m_dateFormat = m_locale.dateFormat(QLocale::ShortFormat);
    // The long time format has the seconds; its time zone (t) means
    // nothing for a stored time without zone.
    QString time = m_locale.timeFormat(QLocale::LongFormat);
    time.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*$")));
    time.remove(QRegularExpression(QStringLiteral("^\\s*t+\\s*")));
    m_timeFormat = time.trimmed();
    m_decimalPoint = m_locale.decimalPoint();
    m_decimalPointUtf8 = m_decimalPoint.toStdString();
}

// "YYYY-MM-DD HH:MM:SS"; anything else is shown as stored.
void DumpValueTexts::appendDate(std::string& out, const char* text, int bytes)
{
    if (bytes != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':') {
        appendDumpText(out, text, bytes);
        return;
    }
    // The texts are looked up in small arrays first: the book's rows
    // come in no order of date, and a miss in a larger table costs more
    // than making the line.
    const quint64 dayKey = packed(text, {0, 1, 2, 3, 5, 6, 8, 9});
    RecentDay& recent = m_recentDays[size_t((dayKey * 0x9E3779B97F4A7C15ull) >> (64 - kRecentDayBits))];
    if (!recent.text || recent.key != dayKey) {
        recent.key = dayKey;
        recent.text = &cached(m_days, dayKey, [&](Text& made) {
            const QDate date(number(text, 0, 4), number(text, 5, 2), number(text, 8, 2));
            made.valid = date.isValid();
            if (made.valid)
                made.utf8 = m_locale.toString(date, m_dateFormat).toStdString();
        });
    }
    const Text& day = *recent.text;
    const int hour = number(text, 11, 2);
    const int minute = number(text, 14, 2);
    const int second = number(text, 17, 2);
    if (!day.valid || !QTime::isValid(hour, minute, second)) {
        appendDumpText(out, text, bytes);
        return;
    }
    out += day.utf8;
    // The second of the day indexes its text; midnight shows none.
    const int at = hour * 3600 + minute * 60 + second;
    if (at == 0)
        return;
    TimeText& time = m_times[size_t(at)];
    if (time.length == 0) {
        const std::string made = ' ' + m_locale.toString(QTime(hour, minute, second), m_timeFormat).toStdString();
        time.offset = quint32(m_timeTexts.size());
        time.length = quint32(made.size());
        m_timeTexts += made;
    }
    out.append(m_timeTexts, time.offset, time.length);
}

void DumpValueTexts::appendReal(std::string& out, double value) const
{
    // Amounts hold at most four decimals: plain digits, never "1e+06".
    // The shortest text that reads back as the value is that text
    // whenever it has at most four decimals and no exponent; any other
    // value takes the general way.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view shortest(buffer, error == std::errc() ? size_t(end - buffer) : 0);
    const size_t point = shortest.find('.');
    if (!shortest.empty() && std::abs(value) < 1e11 && shortest.find('e') == std::string_view::npos &&
        (point == std::string_view::npos || shortest.size() - point - 1 <= 4)) {
        if (shortest == "-0") {
            out += '0';
        } else if (point == std::string_view::npos) {
            out += shortest;
        } else {
            out += shortest.substr(0, point);
            out += m_decimalPointUtf8;
            out += shortest.substr(point + 1);
        }
        return;
    }
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text == u"-0")
        text = QStringLiteral("0");
    if (m_decimalPoint != QStringLiteral("."))
        text.replace(u'.', m_decimalPoint);
    appendQString(out, text);
}

} // namespace kestrum
