#include "backup/TextDump.h"

#include <sqlite3.h>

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
        const Text& day = cached(m_days, packed(text, {0, 1, 2, 3, 5, 6, 8, 9}), [&](Text& made) {
            const QDate date(number(text, 0, 4), number(text, 5, 2), number(text, 8, 2));
            made.valid = date.isValid();
            if (made.valid)
                made.utf8 = m_locale.toString(date, m_dateFormat).toStdString();
        });
        const Text& time = cached(m_times, packed(text, {11, 12, 14, 15, 17, 18}), [&](Text& made) {
            const QTime clock(number(text, 11, 2), number(text, 14, 2), number(text, 17, 2));
            made.valid = clock.isValid();
            made.midnight = made.valid && clock.msecsSinceStartOfDay() == 0;
            if (made.valid && !made.midnight)
                made.utf8 = ' ' + m_locale.toString(clock, m_timeFormat).toStdString();
        });
        if (!day.valid || !time.valid) {
            appendText(out, text, bytes);
            return;
        }
        out += day.utf8;
        out += time.utf8;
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
        bool midnight = false;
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
    std::unordered_map<quint64, Text> m_times;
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
    void next() { m_hasRow = m_statement.step(); }

    // The rank of the row's person or commission; 0 for none (ranks start at 1).
    qint64 person() const { return sqlite3_column_int64(m_stmt, m_person); }
    qint64 commission() const { return sqlite3_column_int64(m_stmt, m_commission); }
    bool belongsToPerson(qint64 rank) const { return m_hasRow && person() == rank; }
    bool belongsToCommission(qint64 rank) const { return m_hasRow && commission() == rank; }
    bool belongsToMandator(std::string_view id) const { return m_hasRow && text(m_mandatorId) == id; }
    bool belongsToEvent(std::string_view id) const { return m_hasRow && text(m_eventId) == id; }
    // The row's own ID (the column ID).
    std::string_view text(int column) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return data ? std::string_view(data, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string_view();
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
            const int type = sqlite3_column_type(m_stmt, column);
            if (info.kind == FieldKind::Boolean) {
                const bool yes = type != SQLITE_NULL && sqlite3_column_int64(m_stmt, column) != 0;
                out += info.prefix;
                out += yes ? "Yes; " : "No; ";
                continue;
            }
            if (info.kind == FieldKind::Name) {
                appendValue(out, column, type, info.kind, texts);
                out += "; ";
                continue;
            }
            if (type == SQLITE_NULL)
                continue;
            const size_t before = out.size();
            out += info.prefix;
            const size_t valueAt = out.size();
            appendValue(out, column, type, info.kind, texts);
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

    void appendValue(std::string& out, int column, int type, FieldKind kind, ValueTexts& texts) const
    {
        switch (type) {
        case SQLITE_NULL:
            return;
        case SQLITE_INTEGER: {
            char buffer[24];
            const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_column_int64(m_stmt, column));
            out.append(buffer, size_t(end - buffer));
            return;
        }
        case SQLITE_FLOAT:
            texts.appendReal(out, sqlite3_column_double(m_stmt, column));
            return;
        default:
            break;
        }
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        const int bytes = sqlite3_column_bytes(m_stmt, column);
        if (kind == FieldKind::Date)
            texts.appendDate(out, text, bytes);
        else
            appendText(out, text, bytes);
    }

    Statement m_statement;
    sqlite3_stmt* m_stmt;
    std::vector<Column> m_columns;
    int m_person = -1;
    int m_commission = -1;
    int m_mandatorId = -1;
    int m_eventId = -1;
    int m_isArtist = -1;
    bool m_hasRow = false;
};

// The order of the dump as numbers: every person under a mandator and every
// commission gets its rank, so that the ten queries sort by a number and
// their own columns instead of joining and comparing the names of all
// parents row by row. Temporary tables of this connection: nothing is
// written to the book. Commissions under no person (no artist, or one whose
// mandator is missing) rank first and have no person.
class DumpRanks {
public:
    explicit DumpRanks(Connection& connection) : m_connection(connection)
    {
        drop();
        ExecSql(connection, QStringLiteral("create temp table DUMP_PERSON_RANK (ID TEXT NOT NULL PRIMARY KEY, "
                                           "RANK INTEGER NOT NULL) without rowid"));
        ExecSql(connection, QStringLiteral("create temp table DUMP_COMMISSION_RANK (ID TEXT NOT NULL PRIMARY KEY, "
                                           "RANK INTEGER NOT NULL, PERSON INTEGER NULL) without rowid"));
        ExecSql(connection,
                QStringLiteral("insert into temp.DUMP_PERSON_RANK (ID, RANK) "
                               "select art.ID, row_number() over (order by man.NAME, man.ID, art.IS_ARTIST, art.NAME, art.ID) "
                               "from ARTIST art join MANDATOR man on man.ID = art.MANDATOR_ID"));
        ExecSql(connection,
                QStringLiteral("insert into temp.DUMP_COMMISSION_RANK (ID, RANK, PERSON) "
                               "select cm.ID, row_number() over (order by pr.RANK, art.IS_ARTIST, art.NAME, art.ID, cm.NAME, cm.ID), "
                               "pr.RANK from COMMISSION cm left join ARTIST art on art.ID = cm.ARTIST_ID "
                               "left join temp.DUMP_PERSON_RANK pr on pr.ID = cm.ARTIST_ID"));
    }
    ~DumpRanks()
    {
        try {
            drop();
        } catch (...) {
            // The tables go with the connection at the latest.
        }
    }
    DumpRanks(const DumpRanks&) = delete;
    DumpRanks& operator=(const DumpRanks&) = delete;

private:
    void drop()
    {
        ExecSql(m_connection, QStringLiteral("drop table if exists temp.DUMP_COMMISSION_RANK"));
        ExecSql(m_connection, QStringLiteral("drop table if exists temp.DUMP_PERSON_RANK"));
    }

    Connection& m_connection;
};

QString personChildren(const QString& alias, const QString& table, const QString& order)
{
    return QStringLiteral("select pr.RANK as __PERSON, %1.* from %2 %1 join temp.DUMP_PERSON_RANK pr on pr.ID = %1.ARTIST_ID "
                          "order by pr.RANK, %3")
        .arg(alias, table, order);
}

QString eventChildren(const QString& alias, const QString& table)
{
    return QStringLiteral("select cr.RANK as __CM, %1.EVENT_ID as __EV_ID, %1.* from %2 %1 "
                          "join COMMISSION_EVENT ev on ev.ID = %1.EVENT_ID "
                          "join temp.DUMP_COMMISSION_RANK cr on cr.ID = ev.COMMISSION_ID "
                          "order by cr.RANK, ev.DATE, ev.STATE, ev.ID, %1.NO, %1.ID")
        .arg(alias, table);
}

std::string prefix(int level, const char* label)
{
    return std::string(size_t(level), '\t') + label + ": ";
}

class DumpWalk {
public:
    DumpWalk(Connection& c, TextDumpSink& sink)
        : m_sink(sink),
          m_ranks(c),
          config(c, QStringLiteral("CONFIG"),
                 QStringLiteral("select cnf.NAME as __CNF_NAME, cnf.* from CONFIG cnf order by cnf.NAME")),
          mandators(c, QStringLiteral("MANDATOR"),
                    QStringLiteral("select man.ID as __MAN_ID, man.* from MANDATOR man order by man.NAME, man.ID")),
          persons(c, QStringLiteral("ARTIST"),
                  QStringLiteral("select pr.RANK as __PERSON, art.MANDATOR_ID as __MAN_ID, art.* from ARTIST art "
                                 "join temp.DUMP_PERSON_RANK pr on pr.ID = art.ID order by pr.RANK")),
          personEvents(c, QStringLiteral("ARTIST_EVENT"),
                       personChildren(QStringLiteral("ev"), QStringLiteral("ARTIST_EVENT"),
                                      QStringLiteral("ev.DATE, ev.STATE, ev.ID"))),
          payments(c, QStringLiteral("PAYMENT"),
                   personChildren(QStringLiteral("pay"), QStringLiteral("PAYMENT"), QStringLiteral("pay.DATE, pay.ID"))),
          communication(c, QStringLiteral("COMMUNICATION"),
                        personChildren(QStringLiteral("comm"), QStringLiteral("COMMUNICATION"),
                                       QStringLiteral("comm.CHANNEL, comm.ADDRESS, comm.ID"))),
          commissions(c, QStringLiteral("COMMISSION"),
                      QStringLiteral("select cr.RANK as __CM, ifnull(cr.PERSON, 0) as __PERSON, cm.* from COMMISSION cm "
                                     "join temp.DUMP_COMMISSION_RANK cr on cr.ID = cm.ID order by cr.RANK")),
          events(c, QStringLiteral("COMMISSION_EVENT"),
                 QStringLiteral("select cr.RANK as __CM, ev.* from COMMISSION_EVENT ev "
                                "join temp.DUMP_COMMISSION_RANK cr on cr.ID = ev.COMMISSION_ID "
                                "order by cr.RANK, ev.DATE, ev.STATE, ev.ID")),
          quotes(c, QStringLiteral("QUOTE"), eventChildren(QStringLiteral("q"), QStringLiteral("QUOTE"))),
          uploads(c, QStringLiteral("UPLOAD"), eventChildren(QStringLiteral("up"), QStringLiteral("UPLOAD"))),
          m_mandatorIdColumn(mandators.column("ID")),
          m_eventIdColumn(events.column("ID"))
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
        for (; events.belongsToCommission(commission); events.next()) {
            write(events, m_event);
            m_eventId.assign(events.text(m_eventIdColumn));
            for (; quotes.belongsToCommission(commission) && quotes.belongsToEvent(m_eventId); quotes.next())
                write(quotes, m_quote);
            for (; uploads.belongsToCommission(commission) && uploads.belongsToEvent(m_eventId); uploads.next())
                write(uploads, m_upload);
        }
        commissions.next();
    }

    TextDumpSink& m_sink;
    ValueTexts m_texts;
    DumpRanks m_ranks;
    Stream config, mandators, persons, personEvents, payments, communication, commissions, events, quotes, uploads;
    const int m_mandatorIdColumn;
    const int m_eventIdColumn;
    std::string m_line;
    std::string m_eventId;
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
    m_buffer.clear();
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
