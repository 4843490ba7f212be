#include "backup/TextDump.h"

#include <sqlite3.h>

#include <array>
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

// Values as text under the user's regional settings. Dates repeat a lot in
// a book, so the texts of days and times are kept once made.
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
    }

    // "YYYY-MM-DD HH:MM:SS"; anything else is shown as stored.
    QString dateText(const char* text, int bytes)
    {
        if (bytes != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
            return QString::fromUtf8(text, bytes);
        const auto number = [text](int at, int digits) {
            int value = 0;
            for (int i = 0; i < digits; ++i)
                value = value * 10 + (text[at + i] - '0');
            return value;
        };
        const QDate day(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2));
        if (!day.isValid() || !time.isValid())
            return QString::fromUtf8(text, bytes);
        QString out = cached(m_days, day.toJulianDay(), [&] { return m_locale.toString(day, m_dateFormat); });
        if (time.msecsSinceStartOfDay() != 0) {
            out += u' ';
            out += cached(m_times, time.msecsSinceStartOfDay(), [&] { return m_locale.toString(time, m_timeFormat); });
        }
        return out;
    }

    QString realText(double value) const
    {
        // Amounts hold at most four decimals: plain digits, never "1e+06".
        QString text = QString::number(value, 'f', 4);
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
        if (text == u"-0")
            text = QStringLiteral("0");
        if (m_decimalPoint != QStringLiteral("."))
            text.replace(u'.', m_decimalPoint);
        return text;
    }

private:
    template <typename Make>
    const QString& cached(std::unordered_map<qint64, QString>& cache, qint64 key, Make make)
    {
        auto found = cache.find(key);
        if (found == cache.end())
            found = cache.emplace(key, make()).first;
        return found->second;
    }

    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    QString m_decimalPoint;
    std::unordered_map<qint64, QString> m_days;
    std::unordered_map<qint64, QString> m_times;
};

// Keys of the parents a row belongs to, as the query's hidden "__" columns.
enum Key { ManKey, ArtKey, CmKey, EvKey, KeyCount };

// One of the ten queries, read forward once.
class Stream {
public:
    Stream(Connection& connection, const QString& table, const QString& sql)
        : m_statement(connection, sql), m_stmt(m_statement.handle())
    {
        const TableKinds kinds = readTableKinds(connection, table);
        m_keys.fill(-1);
        for (int column = 0; column < m_statement.columnCount(); ++column) {
            const QString name = m_statement.columnName(column);
            m_kinds.push_back(kindOf(name, m_statement.declaredType(column), kinds));
            m_names.push_back(name);
            if (name == u"__MAN_ID")
                m_keys[ManKey] = column;
            else if (name == u"__ART_ID")
                m_keys[ArtKey] = column;
            else if (name == u"__CM_ID")
                m_keys[CmKey] = column;
            else if (name == u"__EV_ID")
                m_keys[EvKey] = column;
            else if (name.compare(u"IS_ARTIST", Qt::CaseInsensitive) == 0)
                m_isArtist = column;
        }
        next();
    }

    bool hasRow() const { return m_hasRow; }
    void next() { m_hasRow = m_statement.step(); }

    // The parent key of the current row; empty for NULL.
    QByteArray key(Key which) const
    {
        const int column = m_keys[which];
        if (column < 0 || sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
            return {};
        return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
                          sqlite3_column_bytes(m_stmt, column));
    }
    bool belongsTo(Key which, const QByteArray& parent) const { return m_hasRow && key(which) == parent; }

    bool isArtist() const { return m_isArtist >= 0 && sqlite3_column_int64(m_stmt, m_isArtist) != 0; }

    // TextDumpLine: the row's fields by the first rule that applies.
    QString line(int level, const QString& label, ValueTexts& texts) const
    {
        QString out(level, u'\t');
        out += label;
        out += QStringLiteral(": ");
        for (int column = 0; column < int(m_kinds.size()); ++column) {
            const FieldKind kind = m_kinds[size_t(column)];
            if (kind == FieldKind::Skip)
                continue;
            const int type = sqlite3_column_type(m_stmt, column);
            if (kind == FieldKind::Boolean) {
                const bool yes = type != SQLITE_NULL && sqlite3_column_int64(m_stmt, column) != 0;
                out += m_names[size_t(column)];
                out += u'=';
                out += yes ? kYes : kNo;
                out += QStringLiteral("; ");
                continue;
            }
            const QString value = valueText(column, type, kind, texts);
            if (kind == FieldKind::Name) {
                out += value;
                out += QStringLiteral("; ");
                continue;
            }
            if (value.isEmpty())
                continue;
            out += m_names[size_t(column)];
            out += u'=';
            out += value;
            out += QStringLiteral("; ");
        }
        out.chop(2);
        return out;
    }

private:
    QString valueText(int column, int type, FieldKind kind, ValueTexts& texts) const
    {
        switch (type) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QString::number(sqlite3_column_int64(m_stmt, column));
        case SQLITE_FLOAT:
            return texts.realText(sqlite3_column_double(m_stmt, column));
        default:
            break;
        }
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        const int bytes = sqlite3_column_bytes(m_stmt, column);
        if (kind == FieldKind::Date)
            return texts.dateText(text, bytes);
        return QString::fromUtf8(text, bytes);
    }

    Statement m_statement;
    sqlite3_stmt* m_stmt;
    std::vector<FieldKind> m_kinds;
    std::vector<QString> m_names;
    std::array<int, KeyCount> m_keys{};
    int m_isArtist = -1;
    bool m_hasRow = false;
};

const QString kPersonOrder = QStringLiteral("order by man.NAME, man.ID, art.IS_ARTIST, art.NAME, art.ID");
const QString kArtistJoin = QStringLiteral("left join MANDATOR man on man.ID = art.MANDATOR_ID ");

class DumpWalk {
public:
    DumpWalk(Connection& c, TextDumpSink& sink)
        : m_sink(sink),
          config(c, QStringLiteral("CONFIG"),
                 QStringLiteral("select cnf.NAME as __CNF_NAME, cnf.* from CONFIG cnf order by cnf.NAME")),
          mandators(c, QStringLiteral("MANDATOR"),
                    QStringLiteral("select man.ID as __MAN_ID, man.* from MANDATOR man order by man.NAME, man.ID")),
          persons(c, QStringLiteral("ARTIST"),
                  QStringLiteral("select man.ID as __MAN_ID, art.ID as __ART_ID, art.* from ARTIST art ") + kArtistJoin +
                      kPersonOrder),
          personEvents(c, QStringLiteral("ARTIST_EVENT"),
                       QStringLiteral("select man.ID as __MAN_ID, art.ID as __ART_ID, ev.ID as __EV_ID, ev.* "
                                      "from ARTIST_EVENT ev left join ARTIST art on art.ID = ev.ARTIST_ID ") +
                           kArtistJoin + kPersonOrder + QStringLiteral(", ev.DATE, ev.STATE, ev.ID")),
          payments(c, QStringLiteral("PAYMENT"),
                   QStringLiteral("select man.ID as __MAN_ID, art.ID as __ART_ID, pay.ID as __PAY_ID, pay.* "
                                  "from PAYMENT pay left join ARTIST art on art.ID = pay.ARTIST_ID ") +
                       kArtistJoin + kPersonOrder + QStringLiteral(", pay.DATE, pay.ID")),
          communication(c, QStringLiteral("COMMUNICATION"),
                        QStringLiteral("select man.ID as __MAN_ID, art.ID as __ART_ID, comm.ID as __COMM_ID, comm.* "
                                       "from COMMUNICATION comm left join ARTIST art on art.ID = comm.ARTIST_ID ") +
                            kArtistJoin + kPersonOrder + QStringLiteral(", comm.CHANNEL, comm.ADDRESS, comm.ID")),
          commissions(c, QStringLiteral("COMMISSION"),
                      QStringLiteral("select man.ID as __MAN_ID, art.ID as __ART_ID, cm.ID as __CM_ID, cm.* "
                                     "from COMMISSION cm left join ARTIST art on art.ID = cm.ARTIST_ID ") +
                          kArtistJoin + kPersonOrder + QStringLiteral(", cm.NAME, cm.ID")),
          events(c, QStringLiteral("COMMISSION_EVENT"),
                 QStringLiteral("select man.ID as __MAN_ID, art.ID as __ART_ID, cm.ID as __CM_ID, ev.ID as __EV_ID, ev.* "
                                "from COMMISSION_EVENT ev left join COMMISSION cm on cm.ID = ev.COMMISSION_ID "
                                "left join ARTIST art on art.ID = cm.ARTIST_ID ") +
                     kArtistJoin + kPersonOrder + QStringLiteral(", cm.NAME, cm.ID, ev.DATE, ev.STATE, ev.ID")),
          quotes(c, QStringLiteral("QUOTE"),
                 QStringLiteral("select man.ID as __MAN_ID, art.ID as __ART_ID, cm.ID as __CM_ID, ev.ID as __EV_ID, "
                                "q.ID as __Q_ID, q.* from QUOTE q left join COMMISSION_EVENT ev on ev.ID = q.EVENT_ID "
                                "left join COMMISSION cm on cm.ID = ev.COMMISSION_ID "
                                "left join ARTIST art on art.ID = cm.ARTIST_ID ") +
                     kArtistJoin + kPersonOrder +
                     QStringLiteral(", cm.NAME, cm.ID, ev.DATE, ev.STATE, ev.ID, q.NO, q.ID")),
          uploads(c, QStringLiteral("UPLOAD"),
                  QStringLiteral("select man.ID as __MAN_ID, art.ID as __ART_ID, cm.ID as __CM_ID, ev.ID as __EV_ID, "
                                 "up.ID as __UP_ID, up.* from UPLOAD up left join COMMISSION_EVENT ev on ev.ID = up.EVENT_ID "
                                 "left join COMMISSION cm on cm.ID = ev.COMMISSION_ID "
                                 "left join ARTIST art on art.ID = cm.ARTIST_ID ") +
                      kArtistJoin + kPersonOrder +
                      QStringLiteral(", cm.NAME, cm.ID, ev.DATE, ev.STATE, ev.ID, up.NO, up.ID"))
    {
    }

    void run()
    {
        for (; config.hasRow(); config.next())
            write(config, 0, QStringLiteral("Config"));

        // Every row that hangs under no mandator sorts first in its query
        // (the NULLs of the outer joins). Commissions may have no artist:
        // they are written here; rows whose parent is missing altogether
        // (possible only with foreign keys off) are passed over, so that they
        // cannot hold up the rows after them.
        skipWhileNull(events, {CmKey});
        skipWhileNull(quotes, {EvKey, CmKey});
        skipWhileNull(uploads, {EvKey, CmKey});
        while (commissions.hasRow() && commissions.key(ManKey).isNull())
            writeCommission();
        for (Stream* stream : {&persons, &personEvents, &payments, &communication, &commissions, &events, &quotes, &uploads})
            skipWhileNull(*stream, {ManKey});

        for (; mandators.hasRow(); mandators.next()) {
            write(mandators, 0, QStringLiteral("Mandator"));
            const QByteArray mandator = mandators.key(ManKey);
            for (; persons.belongsTo(ManKey, mandator); persons.next())
                writePerson();
        }
    }

private:
    void write(const Stream& stream, int level, const QString& label) { m_sink.addLine(stream.line(level, label, m_texts)); }

    static void skipWhileNull(Stream& stream, std::initializer_list<Key> keys)
    {
        const auto anyNull = [&] {
            for (Key key : keys)
                if (stream.key(key).isNull())
                    return true;
            return false;
        };
        while (stream.hasRow() && anyNull())
            stream.next();
    }

    void writePerson()
    {
        const bool artist = persons.isArtist();
        write(persons, 1, artist ? QStringLiteral("Artist") : QStringLiteral("Client"));
        const QByteArray person = persons.key(ArtKey);
        const QString eventLabel = artist ? QStringLiteral("Artist Event") : QStringLiteral("Client Event");
        for (; personEvents.belongsTo(ArtKey, person); personEvents.next())
            write(personEvents, 2, eventLabel);
        for (; communication.belongsTo(ArtKey, person); communication.next())
            write(communication, 2, QStringLiteral("Communication"));
        for (; payments.belongsTo(ArtKey, person); payments.next())
            write(payments, 2, QStringLiteral("Payment"));
        while (commissions.belongsTo(ArtKey, person))
            writeCommission();
    }

    // The current commission with its events, quotes and uploads; moves on.
    void writeCommission()
    {
        write(commissions, 2, QStringLiteral("Commission"));
        const QByteArray commission = commissions.key(CmKey);
        for (; events.belongsTo(CmKey, commission); events.next()) {
            write(events, 3, QStringLiteral("Commission Event"));
            const QByteArray event = events.key(EvKey);
            for (; quotes.belongsTo(EvKey, event); quotes.next())
                write(quotes, 4, QStringLiteral("Quote"));
            for (; uploads.belongsTo(EvKey, event); uploads.next())
                write(uploads, 4, QStringLiteral("Upload"));
        }
        commissions.next();
    }

    TextDumpSink& m_sink;
    ValueTexts m_texts;
    Stream config, mandators, persons, personEvents, payments, communication, commissions, events, quotes, uploads;
};

class ListSink : public TextDumpSink {
public:
    explicit ListSink(QStringList& lines) : m_lines(lines) {}
    void addLine(const QString& line) override { m_lines.append(line); }

private:
    QStringList& m_lines;
};

constexpr qsizetype kFlushBytes = 1 << 16;

} // namespace

void WriteTextDump(Connection& connection, TextDumpSink& sink)
{
    DumpWalk(connection, sink).run();
}

void BuildTextDump(Connection& connection, QStringList& lines)
{
    ListSink sink(lines);
    WriteTextDump(connection, sink);
}

TextDumpDigest::TextDumpDigest(QFile* file) : m_file(file) {}

void TextDumpDigest::addLine(const QString& line)
{
    m_buffer += line.toUtf8();
    m_buffer += "\r\n";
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
        digest.addLine(line);
    return digest.checksum();
}

} // namespace kestrum
