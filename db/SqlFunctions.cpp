#include "db/SqlFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QString>
#include <QUuid>

namespace kestrum {

namespace {

QString argText(sqlite3_value* value)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
}

bool isNull(sqlite3_value* value)
{
    return sqlite3_value_type(value) == SQLITE_NULL;
}

void resultText(sqlite3_context* ctx, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text64(ctx, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Money has four decimals; shown amounts round the four-decimal value to two,
// half away from zero, as the engine the views were designed on does.
long long hundredths(double value)
{
    const long long tenThousandths = std::llround(value * 10000.0);
    const long long magnitude = (std::llabs(tenThousandths) + 50) / 100;
    return tenThousandths < 0 ? -magnitude : magnitude;
}

} // namespace

void appendAmountText(std::string& out, double value, bool grouped)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e14) {
        out += QString::number(value, 'f', 2).toStdString(); // beyond any amount; no grouping needed
        return;
    }
    const long long cents = hundredths(value);
    const bool negative = cents < 0;
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(cents)
                                            : static_cast<unsigned long long>(cents);
    // Digits from the right: two decimals, the point, then the whole part
    // with a comma after every third digit when grouped.
    char buffer[48];
    char* end = buffer + sizeof buffer;
    char* p = end;
    *--p = char('0' + magnitude % 10);
    magnitude /= 10;
    *--p = char('0' + magnitude % 10);
    magnitude /= 10;
    *--p = '.';
    int digits = 0;
    do {
        if (grouped && digits > 0 && digits % 3 == 0)
            *--p = ',';
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude > 0);
    if (negative)
        *--p = '-';
    out.append(p, size_t(end - p));
}

namespace {

QString amountText(double value, bool grouped)
{
    std::string text;
    appendAmountText(text, value, grouped);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The number written by the ASCII digits text[from, from + count), or -1.
int digitsAt(const QString& text, qsizetype from, qsizetype count)
{
    int number = 0;
    for (qsizetype at = from; at < from + count; ++at) {
        const char16_t c = text.at(at).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + (c - u'0');
    }
    return number;
}

// The stored form "YYYY-MM-DD" with an optional "HH:MM:SS" from the twelfth
// character on, read without QDate/QTime::fromString, which parse their
// format anew on every call: year() and month() run once per row of the
// statistics' groupings. The answer is the one fromString gives, an
// impossible date or time being invalid either way; any other text goes the
// general way (nullopt).
std::optional<QDateTime> storedDateTime(const QString& text)
{
    if (text.size() < 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return std::nullopt;
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    QTime time(0, 0);
    if (text.size() >= 19) {
        if (text.at(13) != u':' || text.at(16) != u':')
            return std::nullopt;
        const int hour = digitsAt(text, 11, 2);
        const int minute = digitsAt(text, 14, 2);
        const int second = digitsAt(text, 17, 2);
        if (hour < 0 || minute < 0 || second < 0)
            return std::nullopt;
        time = QTime(hour, minute, second);
        if (!time.isValid())
            return QDateTime();
    }
    const QDate date(year, month, day);
    return date.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

// Stored times are wall-clock texts; reading them as UTC keeps a time that
// falls into a daylight-saving gap valid and makes every day 86400 seconds.
QDateTime argDateTime(sqlite3_value* value)
{
    const QString text = argText(value).trimmed();
    if (const std::optional<QDateTime> stored = storedDateTime(text))
        return *stored;
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    QTime time(0, 0);
    if (text.size() >= 19) {
        time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            return {};
    }
    return date.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

void fnNewId(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, newSequentialIdText());
}

void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    QString text = argText(argv[0]);
    while (text.endsWith(u' '))
        text.chop(1); // trailing blanks do not count
    sqlite3_result_int64(ctx, text.size());
}

void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    const QString needle = argText(argv[0]);
    if (needle.isEmpty())
        return sqlite3_result_int64(ctx, 0); // nothing to find is "not found"
    const qsizetype start = argc > 2 ? std::max<qsizetype>(0, sqlite3_value_int64(argv[2]) - 1) : 0;
    sqlite3_result_int64(ctx, argText(argv[1]).indexOf(needle, start, Qt::CaseInsensitive) + 1);
}

void fnReverse(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    QString text = argText(argv[0]);
    std::reverse(text.begin(), text.end());
    resultText(ctx, text);
}

void fnReplicate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || sqlite3_value_int64(argv[1]) < 0)
        return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).repeated(qsizetype(std::min<sqlite3_int64>(sqlite3_value_int64(argv[1]), 1 << 20))));
}

// The GUID a statistic gives a row of its own making: the first 16 bytes of
// the SHA-1 hash of the text in UTF-16 little-endian (the bytes a Unicode
// text hashes to in the engine the statistics were designed on), read in the
// Windows GUID layout, braced upper-case like every stored ID. NULL gives NULL.
void fnSha1Guid(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QString text = argText(argv[0]);
    QByteArray utf16le;
    utf16le.reserve(text.size() * 2);
    for (const QChar unit : text) {
        utf16le.append(char(unit.unicode() & 0xFF));
        utf16le.append(char(unit.unicode() >> 8));
    }
    const QByteArray hash = QCryptographicHash::hash(utf16le, QCryptographicHash::Sha1);
    const auto b = [&hash](int i) { return uint(uchar(hash.at(i))); };
    const QUuid id(b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0), ushort(b(5) << 8 | b(4)), ushort(b(7) << 8 | b(6)),
                   uchar(b(8)), uchar(b(9)), uchar(b(10)), uchar(b(11)), uchar(b(12)), uchar(b(13)), uchar(b(14)),
                   uchar(b(15)));
    resultText(ctx, id.toString(QUuid::WithBraces).toUpper());
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toLower());
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toUpper());
}

void fnFormatN2(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, formatAmountN2(sqlite3_value_double(argv[0])));
}

void fnMoneyText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, formatAmountPlain(sqlite3_value_double(argv[0])));
}

template <int Part>
void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QDateTime dt = argDateTime(argv[0]);
    if (!dt.isValid())
        return sqlite3_result_null(ctx);
    const QDate d = dt.date();
    sqlite3_result_int(ctx, Part == 0 ? d.year() : Part == 1 ? d.month() : d.day());
}

// datediff(part, start, end): the number of part boundaries crossed.
void fnDateDiff(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2]))
        return sqlite3_result_null(ctx);
    const QString part = argText(argv[0]).toLower();
    const QDateTime a = argDateTime(argv[1]);
    const QDateTime b = argDateTime(argv[2]);
    if (!a.isValid() || !b.isValid())
        return sqlite3_result_null(ctx);
    const auto floorDiv = [](long long x, long long y) { return x >= 0 ? x / y : -((-x + y - 1) / y); };
    const long long secondsA = a.toSecsSinceEpoch() + a.offsetFromUtc();
    const long long secondsB = b.toSecsSinceEpoch() + b.offsetFromUtc();
    long long result = 0;
    if (part == u"year" || part == u"yy" || part == u"yyyy")
        result = b.date().year() - a.date().year();
    else if (part == u"month" || part == u"mm" || part == u"m")
        result = (b.date().year() * 12LL + b.date().month()) - (a.date().year() * 12LL + a.date().month());
    else if (part == u"day" || part == u"dd" || part == u"d")
        result = a.date().daysTo(b.date());
    else if (part == u"hour" || part == u"hh")
        result = floorDiv(secondsB, 3600) - floorDiv(secondsA, 3600);
    else if (part == u"minute" || part == u"mi" || part == u"n")
        result = floorDiv(secondsB, 60) - floorDiv(secondsA, 60);
    else if (part == u"second" || part == u"ss" || part == u"s")
        result = secondsB - secondsA;
    else
        return sqlite3_result_error(ctx, "datediff: unknown date part", -1);
    sqlite3_result_int64(ctx, result);
}

struct FunctionDef {
    const char* name;
    int argc;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

const FunctionDef kFunctions[] = {
    {"newid", 0, fnNewId, false},
    {"newsequentialid", 0, fnNewId, false},
    {"getdate", 0, fnGetDate, false},
    {"len", 1, fnLen, true},
    {"charindex", 2, fnCharIndex, true},
    {"charindex", 3, fnCharIndex, true},
    {"reverse", 1, fnReverse, true},
    {"replicate", 2, fnReplicate, true},
    {"lower", 1, fnLower, true},
    {"upper", 1, fnUpper, true},
    {"format_n2", 1, fnFormatN2, true},
    {"money_text", 1, fnMoneyText, true},
    {"year", 1, fnDatePart<0>, true},
    {"month", 1, fnDatePart<1>, true},
    {"day", 1, fnDatePart<2>, true},
    {"datediff", 3, fnDateDiff, true},
    {"sha1_guid", 1, fnSha1Guid, true},
};

} // namespace

void registerSqlFunctions(sqlite3* db)
{
    for (const FunctionDef& f : kFunctions) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, f.name, f.argc, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    }
}

QString newSequentialIdText()
{
    // Within one millisecond a counter keeps this process's IDs ascending; when
    // it would wrap, the time part moves on by one millisecond instead.
    static std::mutex lock;
    static quint64 lastMs = 0;
    static quint32 sequence = 0;
    const quint64 now = quint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
    quint64 ms;
    quint32 seq;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (now > lastMs) {
            lastMs = now;
            sequence = QRandomGenerator::global()->bounded(0x8000u); // room to count up
        } else if (++sequence > 0xFFFF) {
            ++lastMs;
            sequence = 0;
        }
        ms = lastMs;
        seq = sequence;
    }
    const quint64 random = QRandomGenerator::global()->generate64();
    const QString hex = QStringLiteral("%1%2%3")
                            .arg(ms & 0xFFFFFFFFFFFFULL, 12, 16, QLatin1Char('0'))
                            .arg(seq, 4, 16, QLatin1Char('0'))
                            .arg(random, 16, 16, QLatin1Char('0'))
                            .toUpper();
    return u'{' + hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' +
           hex.mid(20, 12) + u'}';
}

QString formatAmountN2(double value)
{
    return amountText(value, true);
}

QString formatAmountPlain(double value)
{
    return amountText(value, false);
}

} // namespace kestrum
