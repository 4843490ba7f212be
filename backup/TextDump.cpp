#include "backup/TextDump.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Connection.h"

namespace kestrum {

namespace {

const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

enum class FieldKind { Skip, Name, Boolean, Date, Real, Other };

// The columns a table keeps as Booleans (INTEGER with CHECK (C IN (0, 1)))
// and as dates (TEXT with CHECK (length(C) = 19 ...)), read from its
// CREATE TABLE text, which also holds the columns added later.
struct TableKinds {
    QStringList booleans;
    QStringList dates;
};

TableKinds readTableKinds(Connection& connection, const QString& table)
{
    static const QRegularExpression boolean(
        QStringLiteral(R"((\w+)\s+INTEGER\b[^,]*?CHECK\s*\(\s*\1\s+IN\s*\(\s*0\s*,\s*1\s*\)\s*\))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression date(
        QStringLiteral(R"((\w+)\s+TEXT\b[^,]*?CHECK\s*\(\s*length\s*\(\s*\1\s*\)\s*=\s*19\b)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString sql =
        GetScalar(connection, QStringLiteral("select sql from sqlite_schema where type = 'table' and name = ?"), {table})
            .toString();
    TableKinds kinds;
    for (auto it = boolean.globalMatch(sql); it.hasNext();)
        kinds.booleans.append(it.next().captured(1).toUpper());
    for (auto it = date.globalMatch(sql); it.hasNext();)
        kinds.dates.append(it.next().captured(1).toUpper());
    return kinds;
}

FieldKind kindOf(const QString& name, const QString& declaredType, const TableKinds& table)
{
    const QString upper = name.toUpper();
    if (upper == u"ID" || upper.endsWith(u"_ID") || upper.startsWith(u"__") || upper == u"IS_ARTIST")
        return FieldKind::Skip;
    if (upper == u"NAME")
        return FieldKind::Name;
    if (table.booleans.contains(upper))
        return FieldKind::Boolean;
    if (table.dates.contains(upper))
        return FieldKind::Date;
    if (declaredType.compare(u"REAL", Qt::CaseInsensitive) == 0)
        return FieldKind::Real;
    return FieldKind::Other;
}

// Appends text to a line under construction. Values that are plain ASCII
// go in as they are; anything else takes the way through QString, so that
// malformed UTF-8 turns into the same replacement characters as it always did.
void appendText(std::string& out, const char* text, int bytes)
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

void appendQString(std::string& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    out.append(utf8.constData(), size_t(utf8.size()));
}

// Values as text under the user's regional settings. Days and times repeat
// a lot in a book, so their texts are kept once made (a few thousand at most).
class ValueTexts {
public:
    ValueTexts()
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
    void appendDate(std::string& out, const char* text, int bytes)
    {
        if (bytes != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':') {
            appendText(out, text, bytes);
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
            appendText(out, text, bytes);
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

    void appendReal(std::string& out, double value) const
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

private:
    struct Text {
        std::string utf8;
        bool valid = false;
    };

    static int number(const char* text, int at, int digits)
    {
        int value = 0;
        for (int i = 0; i < digits; ++i)
            value = value * 10 + (text[at + i] - '0');
        return value;
    }

    // The bytes a day's or a time's text depends on, as one key.
    static quint64 packed(const char* text, std::initializer_list<int> at)
    {
        quint64 key = 0;
        for (int i : at)
            key = key << 8 | static_cast<unsigned char>(text[i]);
        return key;
    }

    template <typename Make>
    static const Text& cached(std::unordered_map<quint64, Text>& cache, quint64 key, Make make)
    {
        auto found = cache.find(key);
        if (found == cache.end()) {
            Text made;
            make(made);
            found = cache.emplace(key, std::move(made)).first;
        }
        return found->second;
    }

    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    QString m_decimalPoint;
    std::string m_decimalPointUtf8;
    std::unordered_map<quint64, Text> m_days;
    struct RecentDay {
        quint64 key = 0;
        const Text* text = nullptr; // in m_days
    };
    static constexpr int kRecentDayBits = 12;
    std::vector<RecentDay> m_recentDays = std::vector<RecentDay>(size_t(1) << kRecentDayBits);
    struct TimeText {
        quint32 offset = 0;
        quint32 length = 0; // 0: not made yet
    };
    std::vector<TimeText> m_times = std::vector<TimeText>(24 * 3600); // by the second of the day
    std::string m_timeTexts;
};

// One of the ten queries, read forward once. The hidden "__" columns carry
// what the merge needs: the rank of the person (__PERSON) or commission
// (__CM) a row belongs to, or the ID of its mandator (__MAN_ID) or event
// (__EV_ID); the ranks number persons and commissions in the order of the dump.
class Stream {
public:
    Stream(Connection& connection, const QString& table, const QString& sql)
        : m_statement(connection, sql), m_stmt(m_statement.handle())
    {
        const TableKinds kinds = readTableKinds(connection, table);
        for (int column = 0; column < m_statement.columnCount(); ++column) {
            const QString name = m_statement.columnName(column);
            Column info;
            info.kind = kindOf(name, m_statement.declaredType(column), kinds);
            info.prefix = name.toStdString() + '=';
            m_columns.push_back(std::move(info));
            if (name == u"__PERSON")
                m_person = column;
            else if (name == u"__CM")
                m_commission = column;
            if (m_parent < 0 && (name == u"__PERSON" || name == u"__CM"))
                m_parent = column;
            else if (name == u"__MAN_ID")
                m_mandatorId = column;
            else if (name == u"__EV_ID")
                m_eventId = column;
            else if (name.compare(u"IS_ARTIST", Qt::CaseInsensitive) == 0)
                m_isArtist = column;
        }
        next();
    }

    bool hasRow() const { return m_hasRow; }
    // Rows whose first rank is NULL (no parent in the dump) are passed over.
    void next()
    {
        do
            m_hasRow = m_statement.step();
        while (m_hasRow && m_parent >= 0 && sqlite3_column_type(m_stmt, m_parent) == SQLITE_NULL);
    }

    // The rank of the row's person or commission; 0 for none (ranks start at 1).
    qint64 person() const { return sqlite3_column_int64(m_stmt, m_person); }
    qint64 commission() const { return sqlite3_column_int64(m_stmt, m_commission); }
    bool belongsToPerson(qint64 rank) const { return m_hasRow && person() == rank; }
    bool belongsToCommission(qint64 rank) const { return m_hasRow && commission() == rank; }
    bool belongsToMandator(std::string_view id) const { return m_hasRow && text(m_mandatorId) == id; }
    int eventIdColumn() const { return m_eventId; }
    // The row's own ID (the column ID).
    std::string_view text(int column) const
    {
        return textOf(sqlite3_column_value(m_stmt, column));
    }
    int column(const char* name) const
    {
        for (int i = 0; i < int(m_columns.size()); ++i)
            if (m_columns[size_t(i)].prefix == std::string(name) + '=')
                return i;
        throw Error(QStringLiteral("The dump misses the column %1.").arg(QString::fromLatin1(name)));
    }

    bool isArtist() const { return m_isArtist >= 0 && sqlite3_column_int64(m_stmt, m_isArtist) != 0; }

    // TextDumpLine: the row's fields by the first rule that applies, after
    // the prefix (the level's tabs, the label and ": ").
    void line(std::string& out, std::string_view prefix, ValueTexts& texts) const
    {
        out.assign(prefix);
        for (int column = 0; column < int(m_columns.size()); ++column) {
            const Column& info = m_columns[size_t(column)];
            if (info.kind == FieldKind::Skip)
                continue;
            // One call per column into the statement (each takes the
            // connection's lock); the value is read from there on.
            sqlite3_value* value = sqlite3_column_value(m_stmt, column);
            const int type = sqlite3_value_type(value);
            if (info.kind == FieldKind::Boolean) {
                const bool yes = type != SQLITE_NULL && sqlite3_value_int64(value) != 0;
                out += info.prefix;
                out += yes ? "Yes; " : "No; ";
                continue;
            }
            if (info.kind == FieldKind::Name) {
                appendValue(out, value, type, info.kind, texts);
                out += "; ";
                continue;
            }
            if (type == SQLITE_NULL)
                continue;
            const size_t before = out.size();
            out += info.prefix;
            const size_t valueAt = out.size();
            appendValue(out, value, type, info.kind, texts);
            if (out.size() == valueAt)
                out.resize(before); // an empty value is left out
            else
                out += "; ";
        }
        out.resize(out.size() - 2); // the last "; ", or the prefix's ": " when nothing is shown
    }

private:
    struct Column {
        FieldKind kind = FieldKind::Other;
        std::string prefix; // "NAME="
    };

    static std::string_view textOf(sqlite3_value* value)
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return data ? std::string_view(data, size_t(sqlite3_value_bytes(value))) : std::string_view();
    }

    static void appendValue(std::string& out, sqlite3_value* value, int type, FieldKind kind, ValueTexts& texts)
    {
        switch (type) {
        case SQLITE_NULL:
            return;
        case SQLITE_INTEGER: {
            char buffer[24];
            const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_value_int64(value));
            out.append(buffer, size_t(end - buffer));
            return;
        }
        case SQLITE_FLOAT:
            texts.appendReal(out, sqlite3_value_double(value));
            return;
        default:
            break;
        }
        const std::string_view text = textOf(value);
        if (kind == FieldKind::Date)
            texts.appendDate(out, text.data(), int(text.size()));
        else
            appendText(out, text.data(), int(text.size()));
    }

    Statement m_statement;
    sqlite3_stmt* m_stmt;
    std::vector<Column> m_columns;
    int m_person = -1;
    int m_commission = -1;
    int m_parent = -1;
    int m_mandatorId = -1;
    int m_eventId = -1;
    int m_isArtist = -1;
    bool m_hasRow = false;
};

// Numbers by row ID. The IDs are braced upper-case GUIDs (the tables' CHECK
// constraints), kept as two 64-bit numbers in one open-addressing table; any
// other text (a file written without those checks) goes to a plain map.
class IdNumbers {
public:
    // Room for about so many IDs without growing.
    void reserve(qint64 count)
    {
        size_t size = 64;
        while (size * 3 < size_t(std::max<qint64>(count, 0)) * 4)
            size *= 2;
        if (size > m_slots.size())
            rehash(size);
    }

    void insert(std::string_view id, qint64 number)
    {
        quint64 high, low;
        if (parse(id, high, low))
            insert(high, low, number);
        else
            m_other.emplace(std::string(id), number);
        m_remembers = false;
    }

    // 0 when the ID has no number (numbers start at 1). Rows of one parent
    // often follow each other in a table, so the last answer is kept.
    qint64 find(std::string_view id) const
    {
        if (m_remembers && id == m_lastId)
            return m_lastNumber;
        quint64 high, low;
        qint64 number = 0;
        if (parse(id, high, low)) {
            number = find(high, low);
        } else {
            const auto found = m_other.find(id);
            number = found == m_other.end() ? 0 : found->second;
        }
        m_lastId.assign(id);
        m_lastNumber = number;
        m_remembers = true;
        return number;
    }

    // The same for an ID already parsed.
    void insert(quint64 high, quint64 low, qint64 number)
    {
        m_remembers = false;
        if ((m_used + 1) * 4 > m_slots.size() * 3) // at most three quarters full
            grow();
        Slot& slot = m_slots[slotOf(high, low)];
        if (slot.number == 0)
            ++m_used;
        slot = {high, low, number};
    }
    qint64 find(quint64 high, quint64 low) const { return m_slots.empty() ? 0 : m_slots[slotOf(high, low)].number; }

    // Asks the processor for the ID's slot ahead of a find or insert: in a
    // table larger than the caches each one is a miss otherwise.
    void prefetch(quint64 high, quint64 low) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[home(high, low)]);
    }

    // A braced upper-case GUID as two numbers; false for any other text.
    static bool parse(std::string_view id, quint64& high, quint64& low)
    {
        if (id.size() != 38 || id[0] != '{' || id[37] != '}' || id[9] != '-' || id[14] != '-' || id[19] != '-' ||
            id[24] != '-')
            return false;
        static constexpr std::array<signed char, 256> kDigits = [] {
            std::array<signed char, 256> digits{};
            for (int c = 0; c < 256; ++c)
                digits[size_t(c)] = c >= '0' && c <= '9' ? char(c - '0') : c >= 'A' && c <= 'F' ? char(c - 'A' + 10) : -1;
            return digits;
        }();
        // The digits without the dashes: 1-8, 10-13, 15-18 | 20-23, 25-36.
        const auto digits = [&](size_t from, size_t to, quint64& part) {
            int bad = 0;
            for (size_t i = from; i < to; ++i) {
                const int digit = kDigits[static_cast<unsigned char>(id[i])];
                bad |= digit;
                part = part << 4 | quint64(digit & 15);
            }
            return bad >= 0;
        };
        high = 0;
        low = 0;
        return digits(1, 9, high) && digits(10, 14, high) && digits(15, 19, high) && digits(20, 24, low) &&
               digits(25, 37, low);
    }

private:
    struct Slot {
        quint64 high = 0;
        quint64 low = 0;
        qint64 number = 0; // 0: free
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    // The slot that holds the ID, or the free one where it would go.
    size_t home(quint64 high, quint64 low) const
    {
        const quint64 mixed = (high ^ (low * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
        return size_t(mixed ^ (mixed >> 31)) & (m_slots.size() - 1);
    }

    size_t slotOf(quint64 high, quint64 low) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t at = home(high, low);
        while (m_slots[at].number != 0 && (m_slots[at].high != high || m_slots[at].low != low))
            at = (at + 1) & mask;
        return at;
    }

    void grow() { rehash(std::max<size_t>(64, m_slots.size() * 2)); }

    void rehash(size_t size)
    {
        std::vector<Slot> old(size);
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.number != 0)
                m_slots[slotOf(slot.high, slot.low)] = slot;
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
    mutable bool m_remembers = false;
    mutable std::string m_lastId;
    mutable qint64 m_lastNumber = 0;
    std::unordered_map<std::string, qint64, Hash, std::equal_to<>> m_other;
};

// The order of the dump as numbers: every person under a mandator and every
// commission gets its rank, so that each query sorts its own table by a
// number and its own columns instead of joining every row to the names of
// all its parents. Commissions under no person (no artist, or one whose
// mandator is missing) rank first. Each event knows its commission's rank,
// so that quotes and uploads need no look-up of their event either.
// Only these numbers are kept (one per person, commission and event, never
// a row's text); the queries get them through the SQL functions
// kestrum_dump_person(ARTIST_ID), kestrum_dump_commission(COMMISSION_ID)
// and kestrum_dump_event(EVENT_ID), NULL for an ID without a number.
class DumpOrder {
public:
    explicit DumpOrder(Connection& connection) : m_db(connection.handle())
    {
        define(kPersonFunction, &m_persons);
        define(kCommissionFunction, &m_commissions);
        define(kEventFunction, &m_events);
        try {
            m_persons.reserve(count(connection, QStringLiteral("ARTIST")));
            m_commissions.reserve(count(connection, QStringLiteral("COMMISSION")));
            m_events.reserve(count(connection, QStringLiteral("COMMISSION_EVENT")));
            qint64 rank = 0;
            forEachRow(connection,
                       QStringLiteral("select art.ID from ARTIST art join MANDATOR man on man.ID = art.MANDATOR_ID "
                                      "order by man.NAME, man.ID, art.IS_ARTIST, art.NAME, art.ID"),
                       [&](sqlite3_stmt* row) { m_persons.insert(text(row, 0), ++rank); });
            rank = 0;
            // Those under no person first, by their artist if there is one;
            // the others by person (which stands for its artist's columns).
            const auto numberCommission = [&](sqlite3_stmt* row) { m_commissions.insert(text(row, 0), ++rank); };
            forEachRow(connection,
                       QStringLiteral("select cm.ID from COMMISSION cm left join ARTIST art on art.ID = cm.ARTIST_ID "
                                      "where kestrum_dump_person(cm.ARTIST_ID) is null "
                                      "order by art.IS_ARTIST, art.NAME, art.ID, cm.NAME, cm.ID"),
                       numberCommission);
            forEachRow(connection,
                       QStringLiteral("select cm.ID, kestrum_dump_person(cm.ARTIST_ID) as PERSON from COMMISSION cm "
                                      "where PERSON is not null order by PERSON, cm.NAME, cm.ID"),
                       numberCommission);
            numberEvents(connection);
        } catch (...) {
            undefine();
            throw;
        }
    }
    ~DumpOrder() { undefine(); }
    DumpOrder(const DumpOrder&) = delete;
    DumpOrder& operator=(const DumpOrder&) = delete;

private:
    static constexpr const char* kPersonFunction = "kestrum_dump_person";
    static constexpr const char* kCommissionFunction = "kestrum_dump_commission";
    static constexpr const char* kEventFunction = "kestrum_dump_event";

    static std::string_view text(sqlite3_stmt* row, int column)
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
        return data ? std::string_view(data, size_t(sqlite3_column_bytes(row, column))) : std::string_view();
    }

    // Each event gets its commission's rank. The rows come in batches, so
    // that the slots of a batch are fetched together rather than one cache
    // miss after the other.
    void numberEvents(Connection& connection)
    {
        struct Row {
            quint64 event[2];
            quint64 commission[2];
            qint64 rank;
        };
        std::array<Row, 64> batch;
        size_t size = 0;
        const auto flush = [&] {
            for (size_t i = 0; i < size; ++i)
                m_commissions.prefetch(batch[i].commission[0], batch[i].commission[1]);
            for (size_t i = 0; i < size; ++i) {
                batch[i].rank = m_commissions.find(batch[i].commission[0], batch[i].commission[1]);
                m_events.prefetch(batch[i].event[0], batch[i].event[1]);
            }
            for (size_t i = 0; i < size; ++i)
                if (batch[i].rank != 0)
                    m_events.insert(batch[i].event[0], batch[i].event[1], batch[i].rank);
            size = 0;
        };
        forEachRow(connection, QStringLiteral("select ID, COMMISSION_ID from COMMISSION_EVENT"), [&](sqlite3_stmt* row) {
            const std::string_view event = text(row, 0);
            const std::string_view commission = text(row, 1);
            Row& next = batch[size];
            if (!IdNumbers::parse(event, next.event[0], next.event[1]) ||
                !IdNumbers::parse(commission, next.commission[0], next.commission[1])) {
                if (const qint64 rank = m_commissions.find(commission))
                    m_events.insert(event, rank);
                return;
            }
            if (++size == batch.size())
                flush();
        });
        flush();
    }

    static qint64 count(Connection& connection, const QString& table)
    {
        return GetScalar(connection, QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
    }

    template <typename Visit>
    static void forEachRow(Connection& connection, const QString& sql, Visit visit)
    {
        Statement statement(connection, sql);
        while (statement.step())
            visit(statement.handle());
    }

    static void numberOf(sqlite3_context* context, int, sqlite3_value** arguments)
    {
        if (sqlite3_value_type(arguments[0]) != SQLITE_TEXT) {
            sqlite3_result_null(context);
            return;
        }
        const auto* numbers = static_cast<const IdNumbers*>(sqlite3_user_data(context));
        const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
        const qint64 number = numbers->find(std::string_view(data, size_t(sqlite3_value_bytes(arguments[0]))));
        if (number == 0)
            sqlite3_result_null(context);
        else
            sqlite3_result_int64(context, number);
    }

    void define(const char* name, IdNumbers* numbers)
    {
        if (sqlite3_create_function_v2(m_db, name, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, numbers, &numberOf, nullptr,
                                       nullptr, nullptr) != SQLITE_OK)
            throw Error(QStringLiteral("Cannot prepare the dump: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    }

    void undefine()
    {
        for (const char* name : {kPersonFunction, kCommissionFunction, kEventFunction})
            sqlite3_create_function_v2(m_db, name, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr, nullptr, nullptr,
                                       nullptr);
    }

    sqlite3* m_db;
    IdNumbers m_persons;
    IdNumbers m_commissions;
    IdNumbers m_events; // the rank of the event's commission
};

// The table's columns that a line shows, in the table's order
// ("ev.DATE, ev.STATE, ..."): the sorts carry no more than the lines need.
QString shownColumns(Connection& connection, const QString& table, const QString& alias)
{
    const TableKinds kinds = readTableKinds(connection, table);
    Statement columns(connection, QStringLiteral("select name, type from pragma_table_info(?)"));
    columns.bind(1, table);
    QStringList shown;
    while (columns.step()) {
        const QString name = columns.value(0).toString();
        if (kindOf(name, columns.value(1).toString(), kinds) != FieldKind::Skip)
            shown.append(QStringLiteral("%1.\"%2\"").arg(alias, name));
    }
    if (shown.isEmpty())
        shown.append(QStringLiteral("NULL as __NOTHING"));
    return shown.join(QStringLiteral(", "));
}

QString personChildren(Connection& connection, const QString& alias, const QString& table, const QString& order)
{
    return QStringLiteral("select kestrum_dump_person(%1.ARTIST_ID) as __PERSON, %4 from %2 %1 "
                          "order by __PERSON, %3")
        .arg(alias, table, order, shownColumns(connection, table, alias));
}

// Quotes and uploads by their commission's rank and their event's ID; the
// walk puts each commission's rows under its events.
QString eventChildren(Connection& connection, const QString& alias, const QString& table)
{
    return QStringLiteral("select kestrum_dump_event(%1.EVENT_ID) as __CM, %1.EVENT_ID as __EV_ID, %3 from %2 %1 "
                          "order by __CM, %1.EVENT_ID, %1.NO, %1.ID")
        .arg(alias, table, shownColumns(connection, table, alias));
}

// One commission's quotes or uploads as lines, by event ID, then as the
// query sorted them; the buffers are kept from one commission to the next.
class EventChildLines {
public:
    void clear() { m_count = 0; }
    std::string& add(std::string_view event)
    {
        if (m_count == m_lines.size())
            m_lines.emplace_back();
        Entry& entry = m_lines[m_count++];
        entry.event.assign(event);
        return entry.line;
    }
    // The lines of one event, in order.
    template <typename Visit>
    void forEvent(std::string_view event, Visit visit) const
    {
        const auto begin = m_lines.begin();
        const auto end = begin + qsizetype(m_count);
        auto at = std::lower_bound(begin, end, event, [](const Entry& entry, std::string_view id) { return entry.event < id; });
        for (; at != end && at->event == event; ++at)
            visit(at->line);
    }

private:
    struct Entry {
        std::string event;
        std::string line;
    };
    std::vector<Entry> m_lines;
    size_t m_count = 0;
};

std::string prefix(int level, const char* label)
{
    return std::string(size_t(level), '\t') + label + ": ";
}

class DumpWalk {
public:
    DumpWalk(Connection& c, TextDumpSink& sink)
        : m_sink(sink),
          m_order(c),
          config(c, QStringLiteral("CONFIG"),
                 QStringLiteral("select cnf.NAME as __CNF_NAME, cnf.* from CONFIG cnf order by cnf.NAME")),
          mandators(c, QStringLiteral("MANDATOR"),
                    QStringLiteral("select man.ID as __MAN_ID, man.* from MANDATOR man order by man.NAME, man.ID")),
          persons(c, QStringLiteral("ARTIST"),
                  QStringLiteral("select kestrum_dump_person(art.ID) as __PERSON, art.MANDATOR_ID as __MAN_ID, art.* "
                                 "from ARTIST art order by __PERSON")),
          personEvents(c, QStringLiteral("ARTIST_EVENT"),
                       personChildren(c, QStringLiteral("ev"), QStringLiteral("ARTIST_EVENT"),
                                      QStringLiteral("ev.DATE, ev.STATE, ev.ID"))),
          payments(c, QStringLiteral("PAYMENT"),
                   personChildren(c, QStringLiteral("pay"), QStringLiteral("PAYMENT"), QStringLiteral("pay.DATE, pay.ID"))),
          communication(c, QStringLiteral("COMMUNICATION"),
                        personChildren(c, QStringLiteral("comm"), QStringLiteral("COMMUNICATION"),
                                       QStringLiteral("comm.CHANNEL, comm.ADDRESS, comm.ID"))),
          commissions(c, QStringLiteral("COMMISSION"),
                      QStringLiteral("select kestrum_dump_commission(cm.ID) as __CM, "
                                     "ifnull(kestrum_dump_person(cm.ARTIST_ID), 0) as __PERSON, %1 "
                                     "from COMMISSION cm order by __CM")
                          .arg(shownColumns(c, QStringLiteral("COMMISSION"), QStringLiteral("cm")))),
          events(c, QStringLiteral("COMMISSION_EVENT"),
                 QStringLiteral("select kestrum_dump_commission(ev.COMMISSION_ID) as __CM, ev.ID as __EV_ID, %1 "
                                "from COMMISSION_EVENT ev order by __CM, ev.DATE, ev.STATE, ev.ID")
                     .arg(shownColumns(c, QStringLiteral("COMMISSION_EVENT"), QStringLiteral("ev")))),
          quotes(c, QStringLiteral("QUOTE"), eventChildren(c, QStringLiteral("q"), QStringLiteral("QUOTE"))),
          uploads(c, QStringLiteral("UPLOAD"), eventChildren(c, QStringLiteral("up"), QStringLiteral("UPLOAD"))),
          m_mandatorIdColumn(mandators.column("ID")),
          m_eventIdColumn(events.eventIdColumn())
    {
    }

    void run()
    {
        for (; config.hasRow(); config.next())
            write(config, m_config);

        // Commissions under no person rank first (without their person);
        // rows whose parent is missing altogether (possible only with
        // foreign keys off) are in no query.
        while (commissions.belongsToPerson(0))
            writeCommission();

        std::string mandator;
        for (; mandators.hasRow(); mandators.next()) {
            write(mandators, m_mandator);
            mandator.assign(mandators.text(m_mandatorIdColumn));
            for (; persons.belongsToMandator(mandator); persons.next())
                writePerson();
        }
    }

private:
    void write(const Stream& stream, const std::string& prefix)
    {
        stream.line(m_line, prefix, m_texts);
        m_sink.addLine(QByteArrayView(m_line.data(), qsizetype(m_line.size())));
    }

    void writePerson()
    {
        const bool artist = persons.isArtist();
        write(persons, artist ? m_artist : m_client);
        const qint64 person = persons.person();
        const std::string& eventPrefix = artist ? m_artistEvent : m_clientEvent;
        for (; personEvents.belongsToPerson(person); personEvents.next())
            write(personEvents, eventPrefix);
        for (; communication.belongsToPerson(person); communication.next())
            write(communication, m_communication);
        for (; payments.belongsToPerson(person); payments.next())
            write(payments, m_payment);
        while (commissions.belongsToPerson(person))
            writeCommission();
    }

    // The current commission with its events, quotes and uploads; moves on.
    void writeCommission()
    {
        write(commissions, m_commission);
        const qint64 commission = commissions.commission();
        collect(quotes, commission, m_quote, m_quoteLines);
        collect(uploads, commission, m_upload, m_uploadLines);
        const auto send = [this](const std::string& line) {
            m_sink.addLine(QByteArrayView(line.data(), qsizetype(line.size())));
        };
        for (; events.belongsToCommission(commission); events.next()) {
            write(events, m_event);
            const std::string_view event = events.text(m_eventIdColumn);
            m_quoteLines.forEvent(event, send);
            m_uploadLines.forEvent(event, send);
        }
        commissions.next();
    }

    void collect(Stream& stream, qint64 commission, const std::string& prefix, EventChildLines& lines)
    {
        lines.clear();
        for (; stream.belongsToCommission(commission); stream.next())
            stream.line(lines.add(stream.text(stream.eventIdColumn())), prefix, m_texts);
    }

    TextDumpSink& m_sink;
    ValueTexts m_texts;
    DumpOrder m_order;
    Stream config, mandators, persons, personEvents, payments, communication, commissions, events, quotes, uploads;
    const int m_mandatorIdColumn;
    const int m_eventIdColumn;
    std::string m_line;
    EventChildLines m_quoteLines;
    EventChildLines m_uploadLines;
    const std::string m_config = prefix(0, "Config");
    const std::string m_mandator = prefix(0, "Mandator");
    const std::string m_artist = prefix(1, "Artist");
    const std::string m_client = prefix(1, "Client");
    const std::string m_artistEvent = prefix(2, "Artist Event");
    const std::string m_clientEvent = prefix(2, "Client Event");
    const std::string m_communication = prefix(2, "Communication");
    const std::string m_payment = prefix(2, "Payment");
    const std::string m_commission = prefix(2, "Commission");
    const std::string m_event = prefix(3, "Commission Event");
    const std::string m_quote = prefix(4, "Quote");
    const std::string m_upload = prefix(4, "Upload");
};

// The dump reads each page once, table by table, so a large page cache only
// costs memory there; and SQLite sizes a sort's in-memory runs by the page
// cache. With the cache of a large book (up to 256 MB) every query sorted
// all its rows in one piece, several times slower than sorting runs of a few
// megabytes and merging them back from temporary files. So the dump runs with
// SQLite's default of 2 MB, which also keeps its memory flat; the
// connection's own size comes back afterwards (pages it dropped are read
// again when needed).
class DumpPageCache {
public:
    explicit DumpPageCache(Connection& connection)
        : m_connection(connection), m_previous(GetScalar(connection, QStringLiteral("pragma cache_size")).toLongLong())
    {
        ExecSql(connection, QStringLiteral("pragma cache_size = -2048"));
    }
    ~DumpPageCache()
    {
        try {
            ExecSql(m_connection, QStringLiteral("pragma cache_size = %1").arg(m_previous));
        } catch (...) {
            // Only the speed of later reads depends on it.
        }
    }
    DumpPageCache(const DumpPageCache&) = delete;
    DumpPageCache& operator=(const DumpPageCache&) = delete;

private:
    Connection& m_connection;
    const qint64 m_previous;
};

class ListSink : public TextDumpSink {
public:
    explicit ListSink(QStringList& lines) : m_lines(lines) {}
    void addLine(QByteArrayView utf8) override { m_lines.append(QString::fromUtf8(utf8)); }

private:
    QStringList& m_lines;
};

constexpr qsizetype kFlushBytes = 1 << 20;

} // namespace

void WriteTextDump(Connection& connection, TextDumpSink& sink)
{
    const DumpPageCache cache(connection);
    // The ranks and the ten queries must see one state of the book.
    const bool ownTransaction = !connection.inTransaction();
    if (ownTransaction)
        ExecSql(connection, QStringLiteral("BEGIN DEFERRED"));
    try {
        DumpWalk(connection, sink).run();
    } catch (...) {
        if (ownTransaction)
            connection.rollback();
        throw;
    }
    if (ownTransaction)
        connection.rollback();
}

void BuildTextDump(Connection& connection, QStringList& lines)
{
    ListSink sink(lines);
    WriteTextDump(connection, sink);
}

TextDumpDigest::TextDumpDigest(QFile* file) : m_file(file) {}

void TextDumpDigest::addLine(QByteArrayView utf8)
{
    m_buffer.append(utf8);
    m_buffer.append("\r\n", 2);
    ++m_lines;
    if (m_buffer.size() >= kFlushBytes)
        flush();
}

void TextDumpDigest::flush()
{
    m_hash.addData(m_buffer);
    if (m_file && m_file->write(m_buffer) != m_buffer.size())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(m_file->fileName(), m_file->errorString()));
    m_buffer.resize(0); // keeps the capacity for the next lines
}

QString TextDumpDigest::checksum()
{
    flush();
    if (m_file && !m_file->flush())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(m_file->fileName(), m_file->errorString()));
    return QString::fromLatin1(m_hash.result().toHex());
}

QString TextDumpChecksum(const QStringList& lines)
{
    TextDumpDigest digest;
    for (const QString& line : lines)
        digest.addLine(line.toUtf8());
    return digest.checksum();
}

} // namespace kestrum
