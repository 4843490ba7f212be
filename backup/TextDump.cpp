#include "backup/TextDump.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include <QFile>
#include <QRegularExpression>

#include "backup/DumpOrder.h"
#include "backup/DumpValues.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Connection.h"

namespace kestrum {

namespace {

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
            if (name == u"__PERSON" || name == u"__CM") {
                (name == u"__PERSON" ? m_person : m_commission) = column;
                if (m_parent < 0)
                    m_parent = column;
            } else if (name == u"__MAN_ID")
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
    // A column's text (valid until the next row).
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
    void line(std::string& out, std::string_view prefix, DumpValueTexts& texts) const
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

    static void appendValue(std::string& out, sqlite3_value* value, int type, FieldKind kind, DumpValueTexts& texts)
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
            appendDumpText(out, text.data(), int(text.size()));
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
            shown.append(QStringLiteral("%1.\"%2\"").arg(alias, QString(name).replace(u'"', QStringLiteral("\"\""))));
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
    DumpValueTexts m_texts;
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
