/*
 * Numbers persons, commissions and events in dump order and lets SQL read those numbers through
 * three functions registered on the connection. The constructor registers the functions before the
 * queries run, because the commission queries already call kestrum_dump_person. It then sizes the
 * tables from row counts and fills them: persons first, then commissions, then events. The
 * functions stay registered until the object is destroyed, and are removed at once if construction
 * throws.
 */
#include "backup/DumpOrder.h"

#include <sqlite3.h>

#include <QString>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Connection.h"

namespace kestrum {

namespace {

constexpr const char* kPersonFunction = "kestrum_dump_person";
constexpr const char* kCommissionFunction = "kestrum_dump_commission";
constexpr const char* kEventFunction = "kestrum_dump_event";

// A NULL column gives an empty view. The view points into the statement and is valid only until
// the next step.
std::string_view text(sqlite3_stmt* row, int column)
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return data ? std::string_view(data, size_t(sqlite3_column_bytes(row, column))) : std::string_view();
}

qint64 count(Connection& connection, const QString& table)
{
    return GetScalar(connection, QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
}

template <typename Visit>
void forEachRow(Connection& connection, const QString& sql, Visit visit)
{
    Statement statement(connection, sql);
    while (statement.step())
        visit(statement.handle());
}

// A non-text argument and an unknown ID both give NULL, because a number of 0 means no number.
void numberOf(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    // The user data is the DumpIdNumbers passed to define, a member of the DumpOrder, which
    // removes the functions before it goes.
    const auto* numbers = static_cast<const DumpIdNumbers*>(sqlite3_user_data(context));
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const qint64 number = numbers->find(std::string_view(data, size_t(sqlite3_value_bytes(arguments[0]))));
    if (number == 0)
        sqlite3_result_null(context);
    else
        sqlite3_result_int64(context, number);
}

} // namespace

DumpOrder::DumpOrder(Connection& connection) : m_db(connection.handle())
{
    define(kPersonFunction, &m_persons);
    define(kCommissionFunction, &m_commissions);
    define(kEventFunction, &m_events);
    try {
        m_persons.reserve(count(connection, QStringLiteral("ARTIST")));
        m_commissions.reserve(count(connection, QStringLiteral("COMMISSION")));
        m_events.reserve(count(connection, QStringLiteral("COMMISSION_EVENT")));
        // Ranks count from 1, so that 0 stays free to mean no number.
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
        // PERSON is the person's rank, so this query sorts by it without joining ARTIST and
        // MANDATOR.
        forEachRow(connection,
                   QStringLiteral("select cm.ID, kestrum_dump_person(cm.ARTIST_ID) as PERSON from COMMISSION cm "
                                  "where PERSON is not null order by PERSON, cm.NAME, cm.ID"),
                   numberCommission);
        numberEvents(connection);
    } catch (...) {
        // The destructor does not run when a constructor throws, and the functions point into this
        // object, so they are removed here.
        undefine();
        throw;
    }
}

DumpOrder::~DumpOrder()
{
    undefine();
}

// Each event gets its commission's rank. The rows come in batches, so
// that the slots of a batch are fetched together rather than one cache
// miss after the other.
void DumpOrder::numberEvents(Connection& connection)
{
    // Each row keeps its parsed keys, so that the passes over the batch do not parse the IDs
    // again.
    struct Row {
        quint64 event[2];
        quint64 commission[2];
        qint64 rank;
    };
    std::array<Row, 64> batch;
    size_t size = 0;
    // First the commission slots are prefetched, then they are looked up while the event slots are
    // prefetched, then the events are inserted. An event whose commission has no rank gets no
    // number.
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
        // An ID that is not a braced upper-case GUID is handled at once through the text lookup;
        // its batch row is reused by the next row.
        if (!DumpIdNumbers::parse(event, next.event[0], next.event[1]) ||
            !DumpIdNumbers::parse(commission, next.commission[0], next.commission[1])) {
            if (const qint64 rank = m_commissions.find(commission))
                m_events.insert(event, rank);
            return;
        }
        // Example: with 130 events, two full batches of 64 are flushed here and the last 2 are
        // flushed after the loop.
        if (++size == batch.size())
            flush();
    });
    flush();
}

void DumpOrder::define(const char* name, DumpIdNumbers* numbers)
{
    // SQLITE_DIRECTONLY keeps the functions out of triggers and views, so only statements run
    // directly can call them.
    if (sqlite3_create_function_v2(m_db, name, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, numbers, &numberOf, nullptr,
                                   nullptr, nullptr) != SQLITE_OK)
        throw Error(QStringLiteral("Cannot prepare the dump: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
}

void DumpOrder::undefine()
{
    // Registering a name with no function removes it from the connection. The result is not
    // checked, so undefine does not throw.
    for (const char* name : {kPersonFunction, kCommissionFunction, kEventFunction})
        sqlite3_create_function_v2(m_db, name, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
}

} // namespace kestrum
