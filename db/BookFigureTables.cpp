#include "db/BookFigureTables.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/BookFigures.h"
#include "db/BookFigureRows.h"

namespace kestrum {

namespace {

using namespace figures;

// The rows of one artist (or of the commissions without artist) in one walk
// down the indexes: each commission, its events, and under each event its
// quote rows or its uploads. Columns: artist, commission ID and rowid,
// event ID, date and state, quote currency, free flag, amount, local amount
// and rowid, upload ID and prohibit flag. The quote rows and uploads are
// looked up for events of their states only (a NULL key skips the lookup).
#define KESTRUM_ROWS_COLUMNS                                                                                         \
    "c.ID, c.rowid, e.ID, e.DATE, e.STATE, q.CURRENCY, q.IS_FREE, q.AMOUNT, q.AMOUNT_LOCAL, q.rowid, u.ID, u.PROHIBIT "
#define KESTRUM_ROWS_JOINS                                                                                           \
    "LEFT JOIN COMMISSION_EVENT e ON e.COMMISSION_ID = c.ID "                                                        \
    "LEFT JOIN QUOTE q ON q.EVENT_ID = CASE WHEN e.STATE = 'quote' THEN e.ID END "                                   \
    "LEFT JOIN UPLOAD u ON u.EVENT_ID = CASE WHEN e.STATE IN ('upload a', 'upload c') THEN e.ID END "
const char* const kArtistRows =
    "SELECT c.ARTIST_ID, " KESTRUM_ROWS_COLUMNS "FROM COMMISSION c " KESTRUM_ROWS_JOINS "WHERE c.ARTIST_ID IS ?1";
const char* const kArtistPayments = "SELECT ARTIST_ID, CURRENCY, AMOUNT FROM PAYMENT WHERE ARTIST_ID = ?1";
const char* const kArtistEvents = "SELECT ARTIST_ID, ID, DATE, STATE FROM ARTIST_EVENT WHERE ARTIST_ID = ?1";
const char* const kArtistOfCommission = "SELECT ARTIST_ID FROM COMMISSION WHERE ID = ?1";

// The same for every artist of one mandator, artists without rows included.
const char* const kMandatorRows = "SELECT a.ID, " KESTRUM_ROWS_COLUMNS
                                  "FROM ARTIST a LEFT JOIN COMMISSION c ON c.ARTIST_ID = a.ID " KESTRUM_ROWS_JOINS
                                  "WHERE a.MANDATOR_ID = ?1";
const char* const kMandatorPayments =
    "SELECT p.ARTIST_ID, p.CURRENCY, p.AMOUNT FROM ARTIST a JOIN PAYMENT p ON p.ARTIST_ID = a.ID "
    "WHERE a.MANDATOR_ID = ?1";
const char* const kMandatorArtistEvents =
    "SELECT x.ARTIST_ID, x.ID, x.DATE, x.STATE FROM ARTIST a JOIN ARTIST_EVENT x ON x.ARTIST_ID = a.ID "
    "WHERE a.MANDATOR_ID = ?1";
// An artist's mandator, its number of artists and the book's.
const char* const kMandatorOf =
    "SELECT a.MANDATOR_ID, (SELECT count(*) FROM ARTIST m WHERE m.MANDATOR_ID = a.MANDATOR_ID), "
    "(SELECT count(*) FROM ARTIST) FROM ARTIST a WHERE a.ID = ?1";

// The whole book, table by table: a plain scan of each table costs less
// than finding each artist's rows by index.
const char* const kAllCommissions = "SELECT ARTIST_ID, ID, rowid FROM COMMISSION";
const char* const kAllEvents = "SELECT COMMISSION_ID, ID, DATE, STATE FROM COMMISSION_EVENT";
const char* const kAllQuotes = "SELECT EVENT_ID, CURRENCY, IS_FREE, AMOUNT, AMOUNT_LOCAL, rowid FROM QUOTE";
const char* const kAllUploads = "SELECT EVENT_ID, ID, PROHIBIT FROM UPLOAD";
const char* const kAllPayments = "SELECT ARTIST_ID, CURRENCY, AMOUNT FROM PAYMENT";
const char* const kAllArtistEvents = "SELECT ARTIST_ID, ID, DATE, STATE FROM ARTIST_EVENT";
const char* const kCounts = "SELECT (SELECT count(*) FROM COMMISSION), (SELECT count(*) FROM COMMISSION_EVENT), "
                           "(SELECT count(*) FROM QUOTE), (SELECT count(*) FROM UPLOAD)";

// After this many artists read one by one, a statement reads the rest of
// their mandator, or of the book, at once.
constexpr std::size_t kArtistsBeforeBulk = 8;

struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementCloser>;

std::string_view columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(statement, column))) : std::string_view();
}

bool isNull(sqlite3_stmt* statement, int column)
{
    return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

std::optional<double> optionalReal(sqlite3_stmt* statement, int column)
{
    return isNull(statement, column) ? std::nullopt : std::optional<double>(sqlite3_column_double(statement, column));
}

// An ID or date column in the book's form, which the tables' CHECKs hold
// them to. The text is measured up to its end rather than asked for its
// length: one call into the engine per column instead of two, and a text
// of that form holds no NUL.
std::string_view fixedText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(text, strnlen(text, 40)) : std::string_view();
}

bool idAt(sqlite3_stmt* statement, int column, figures::Id& id)
{
    return figures::parseId(fixedText(statement, column), id);
}

// An ID column whose rows come sorted or grouped by it: a text equal to the
// last one is not read again.
class RepeatedId {
public:
    bool read(sqlite3_stmt* statement, int column, figures::Id& id)
    {
        const std::string_view text = fixedText(statement, column);
        if (m_valid && text.size() == sizeof m_text && std::memcmp(text.data(), m_text, sizeof m_text) == 0) {
            id = m_id;
            return true;
        }
        m_valid = figures::parseId(text, m_id);
        if (m_valid)
            std::memcpy(m_text, text.data(), sizeof m_text);
        id = m_id;
        return m_valid;
    }

private:
    bool m_valid = false;
    char m_text[38] = {};
    figures::Id m_id;
};

bool dateAt(sqlite3_stmt* statement, int column, figures::Date& date)
{
    return figures::parseDate(fixedText(statement, column), date);
}

std::string_view valueText(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, size_t(sqlite3_value_bytes(value))) : std::string_view();
}

// An artist key: the ID, or none for the commissions without artist.
struct ArtistKey {
    bool hasArtist = false;
    Id id;
};

struct IdHash {
    std::size_t operator()(const Id& id) const { return std::size_t(id.hi * 0x9E3779B97F4A7C15ULL ^ id.lo); }
};

// The table and its statements: one per connection and table, prepared on
// first use and kept until the connection closes.
struct FigureTable : sqlite3_vtab {
    sqlite3* db = nullptr;
    bool artists = false; // artist_figures, else commission_figures
    std::unordered_map<const char*, StatementPtr> statements;
    Words words;

    // A prepared statement, reset, with its parameter bound to text (NULL
    // without).
    sqlite3_stmt* statement(const char* sql, std::optional<std::string_view> parameter)
    {
        StatementPtr& kept = statements[sql];
        if (!kept) {
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
                sqlite3_finalize(raw);
                return nullptr;
            }
            kept.reset(raw);
        }
        sqlite3_stmt* s = kept.get();
        sqlite3_reset(s);
        if (sqlite3_bind_parameter_count(s) > 0) {
            if (parameter)
                sqlite3_bind_text(s, 1, parameter->data(), int(parameter->size()), SQLITE_STATIC);
            else
                sqlite3_bind_null(s, 1);
        }
        return s;
    }

    bool fail(const char* what)
    {
        sqlite3_free(zErrMsg);
        zErrMsg = sqlite3_mprintf("%s: %s", what, sqlite3_errmsg(db));
        return false;
    }

    bool badRow(const char* table)
    {
        sqlite3_free(zErrMsg);
        zErrMsg = sqlite3_mprintf("%s holds an ID or date that is not in the book's form", table);
        return false;
    }

    // Runs sql and hands each row to take, which returns false for a row
    // it cannot read.
    template <typename Take>
    bool run(const char* sql, std::optional<std::string_view> parameter, const char* table, Take&& take)
    {
        sqlite3_stmt* s = statement(sql, parameter);
        if (!s)
            return fail(table);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            if (!take(s)) {
                sqlite3_reset(s);
                return badRow(table);
            }
        }
        sqlite3_reset(s);
        return rc == SQLITE_DONE || fail(table);
    }

    // A row of kArtistRows or kMandatorRows.
    static bool takeJoined(BookRows& rows, sqlite3_stmt* s)
    {
        std::optional<Id> artist;
        if (!isNull(s, 0) && !idAt(s, 0, artist.emplace()))
            return false;
        if (isNull(s, 1)) {
            if (artist)
                rows.addArtist(*artist); // an artist without commissions
            return true;
        }
        Id commission;
        if (!idAt(s, 1, commission))
            return false;
        rows.addCommission(artist, commission, sqlite3_column_int64(s, 2));
        if (isNull(s, 3))
            return true;
        Id event;
        Date date = 0;
        if (!idAt(s, 3, event) || !dateAt(s, 4, date))
            return false;
        rows.addEvent(commission, event, date, columnText(s, 5));
        if (!isNull(s, 10))
            rows.addQuote(event, columnText(s, 6), isNull(s, 7) ? 0 : sqlite3_column_int(s, 7),
                          sqlite3_column_double(s, 8), optionalReal(s, 9), sqlite3_column_int64(s, 10));
        if (!isNull(s, 11)) {
            Id upload;
            if (!idAt(s, 11, upload))
                return false;
            rows.addUpload(event, upload, sqlite3_column_int(s, 12));
        }
        return true;
    }

    // The payments come by artist (the artist's index covers them).
    static bool takePayment(BookRows& rows, RepeatedId& artistOfPayment, sqlite3_stmt* s)
    {
        Id artist;
        if (!artistOfPayment.read(s, 0, artist))
            return false;
        rows.addPayment(artist, columnText(s, 1), sqlite3_column_double(s, 2));
        return true;
    }

    static bool takeArtistEvent(BookRows& rows, sqlite3_stmt* s)
    {
        Id artist;
        Id id;
        Date date = 0;
        if (!idAt(s, 0, artist) || !idAt(s, 1, id) || !dateAt(s, 2, date))
            return false;
        rows.addArtistEvent(artist, id, date, columnText(s, 3));
        return true;
    }

    // Every row of one artist, or of one mandator's artists, that the
    // figures need.
    bool loadJoined(const char* joined, const char* payments, const char* artistEvents,
                    std::optional<std::string_view> key, bool withPayments, BookRows& rows)
    {
        if (!run(joined, key, "commissions", [&](sqlite3_stmt* s) { return takeJoined(rows, s); }))
            return false;
        RepeatedId artistOfPayment;
        if (key && withPayments &&
            !run(payments, key, "payments", [&](sqlite3_stmt* s) { return takePayment(rows, artistOfPayment, s); }))
            return false;
        if (key && artists &&
            !run(artistEvents, key, "artist events", [&](sqlite3_stmt* s) { return takeArtistEvent(rows, s); }))
            return false;
        rows.finish();
        return true;
    }

    // Every row of the book.
    bool loadAll(bool withPayments, BookRows& rows)
    {
        if (!run(kCounts, std::nullopt, "commissions", [&](sqlite3_stmt* s) {
                rows.reserve(size_t(sqlite3_column_int64(s, 0)), size_t(sqlite3_column_int64(s, 1)),
                             size_t(sqlite3_column_int64(s, 2)), size_t(sqlite3_column_int64(s, 3)));
                return true;
            }))
            return false;
        if (!run(kAllCommissions, std::nullopt, "COMMISSION", [&](sqlite3_stmt* s) {
                std::optional<Id> artist;
                Id id;
                if ((!isNull(s, 0) && !idAt(s, 0, artist.emplace())) || !idAt(s, 1, id))
                    return false;
                rows.addCommission(artist, id, sqlite3_column_int64(s, 2));
                return true;
            }))
            return false;
        RepeatedId commissionOfEvent; // the events come by commission (the covering index)
        if (!run(kAllEvents, std::nullopt, "COMMISSION_EVENT", [&](sqlite3_stmt* s) {
                Id commission;
                Id id;
                Date date = 0;
                if (!commissionOfEvent.read(s, 0, commission) || !idAt(s, 1, id) || !dateAt(s, 2, date))
                    return false;
                rows.addEvent(commission, id, date, columnText(s, 3));
                return true;
            }))
            return false;
        if (!run(kAllQuotes, std::nullopt, "QUOTE", [&](sqlite3_stmt* s) {
                Id event;
                if (!idAt(s, 0, event))
                    return false;
                rows.addQuote(event, columnText(s, 1), isNull(s, 2) ? 0 : sqlite3_column_int(s, 2),
                              sqlite3_column_double(s, 3), optionalReal(s, 4), sqlite3_column_int64(s, 5));
                return true;
            }))
            return false;
        if (!run(kAllUploads, std::nullopt, "UPLOAD", [&](sqlite3_stmt* s) {
                Id event;
                Id id;
                if (!idAt(s, 0, event) || !idAt(s, 1, id))
                    return false;
                rows.addUpload(event, id, sqlite3_column_int(s, 2));
                return true;
            }))
            return false;
        if (withPayments &&
            !run(kAllPayments, std::nullopt, "PAYMENT",
                 [&, artistOfPayment = RepeatedId()](sqlite3_stmt* s) mutable {
                     return takePayment(rows, artistOfPayment, s);
                 }))
            return false;
        if (artists && !run(kAllArtistEvents, std::nullopt, "ARTIST_EVENT",
                            [&](sqlite3_stmt* s) { return takeArtistEvent(rows, s); }))
            return false;
        rows.finish();
        return true;
    }
};

// What a statement has read or worked out for one artist. The figures are
// worked out on first use, from rows read alone or with many others.
struct ArtistResult {
    ArtistRows rows;
    bool done = false;
    std::vector<CommissionFigures> commissions;
    std::vector<std::uint32_t> byId; // commissions by ID
    ArtistFigures artist;
};

enum Columns { kCommissionId = 0, kCommissionArtist = 1, kCommissionPayStatus = 5 };
enum Plan { kNone = 0, kByCommission = 1, kByArtist = 2, kWithPayStatus = 4 };

struct FigureCursor : sqlite3_vtab_cursor {
    std::unordered_map<Id, std::unique_ptr<ArtistResult>, IdHash> results;
    std::unique_ptr<ArtistResult> noArtist;
    bool wholeBook = false;             // every artist of the book is in results
    std::size_t readAlone = 0;          // artists read one by one
    std::unordered_set<std::string> mandators; // read at once
    const ArtistResult* current = nullptr;
    ArtistKey currentKey;
    std::vector<std::uint32_t> rows; // the commissions (or the one artist row) of this filter
    std::size_t at = 0;

    ArtistResult* find(const ArtistKey& key)
    {
        if (!key.hasArtist)
            return noArtist.get();
        const auto it = results.find(key.id);
        return it == results.end() ? nullptr : it->second.get();
    }

    ArtistResult* keep(const ArtistKey& key, ArtistRows&& rows)
    {
        auto result = std::make_unique<ArtistResult>();
        result->rows = std::move(rows);
        ArtistResult* kept = result.get();
        if (key.hasArtist)
            results.emplace(key.id, std::move(result));
        else
            noArtist = std::move(result);
        return kept;
    }

    // Keeps the groups of a read that took many artists, except those
    // already kept.
    void keepAll(BookRows& book)
    {
        for (BookRows::Group& group : book.groups()) {
            const ArtistKey key{group.hasArtist, group.artist};
            if (!find(key))
                keep(key, std::move(group.rows));
        }
    }
};

int connect(sqlite3* db, void* artists, int, const char* const*, sqlite3_vtab** table, char**)
{
    const int rc = sqlite3_declare_vtab(
        db, artists ? "CREATE TABLE x(ARTIST_ID, STATUS, UPLOADS_A, UPLOADS_C, PROHIBIT_A, PROHIBIT_C, "
                      "AMOUNT_TOTAL_LOCAL, COMMISSION_COUNT, COMMISSION_RUNNING, FIRST_UPDATE_COMMISSION, "
                      "FIRST_UPDATE_ARTISTEVENT, LAST_UPDATE_COMMISSION, LAST_UPDATE_ARTISTEVENT, PAY_STATUS)"
                    : "CREATE TABLE x(COMMISSION_ID, ARTIST_ID, START_DATE, END_DATE, ART_STATUS, PAY_STATUS, "
                      "AMOUNT_LOCAL, UPLOAD_A, UPLOAD_C)");
    if (rc != SQLITE_OK)
        return rc;
    auto* t = new FigureTable();
    t->db = db;
    t->artists = artists != nullptr;
    *table = t;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* table)
{
    delete static_cast<FigureTable*>(table);
    return SQLITE_OK;
}

// The artist (and for commission_figures the commission) must be given; a
// read without them would have to work out the whole book row by row.
int bestIndex(sqlite3_vtab* table, sqlite3_index_info* info)
{
    const bool artists = static_cast<FigureTable*>(table)->artists;
    const int artistColumn = artists ? 0 : kCommissionArtist;
    int artistTerm = -1;
    int commissionTerm = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable)
            continue;
        if (c.iColumn == artistColumn &&
            (c.op == SQLITE_INDEX_CONSTRAINT_EQ || c.op == SQLITE_INDEX_CONSTRAINT_IS))
            artistTerm = i;
        else if (!artists && c.iColumn == kCommissionId && c.op == SQLITE_INDEX_CONSTRAINT_EQ)
            commissionTerm = i;
    }
    int plan = kNone;
    int argument = 0;
    if (commissionTerm >= 0) {
        plan |= kByCommission;
        info->aConstraintUsage[commissionTerm].argvIndex = ++argument;
        info->aConstraintUsage[commissionTerm].omit = 1;
    }
    if (artistTerm >= 0) {
        plan |= kByArtist;
        info->aConstraintUsage[artistTerm].argvIndex = ++argument;
        info->aConstraintUsage[artistTerm].omit = 1;
    }
    if (plan == kNone) {
        info->estimatedCost = 1e12;
        info->estimatedRows = 1000000;
    } else if (plan & kByCommission || artists) {
        info->estimatedCost = plan == (kByCommission | kByArtist) || artists ? 1 : 5;
        info->estimatedRows = 1;
        info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    } else {
        info->estimatedCost = 50;
        info->estimatedRows = 25;
    }
    // The payment matching is most of the work: left out when the read
    // does not take the payment status.
    if (!artists && (info->colUsed & (sqlite3_uint64(1) << kCommissionPayStatus)))
        plan |= kWithPayStatus;
    info->idxNum = plan;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor)
{
    *cursor = new FigureCursor();
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor)
{
    delete static_cast<FigureCursor*>(cursor);
    return SQLITE_OK;
}

// Reads the rest of the artist's mandator at once, or the whole book when
// the mandator holds a third of it or the read has gone through another
// mandator already. False with the error set.
bool readInBulk(FigureTable& table, FigureCursor& cursor, const ArtistKey& key, bool withPayments)
{
    char idText38[38];
    idText(key.id, idText38);
    std::string mandator;
    long long mandatorArtists = 0;
    long long bookArtists = 0;
    if (!table.run(kMandatorOf, std::string_view(idText38, 38), "artists", [&](sqlite3_stmt* s) {
            mandator.assign(columnText(s, 0));
            mandatorArtists = sqlite3_column_int64(s, 1);
            bookArtists = sqlite3_column_int64(s, 2);
            return true;
        }))
        return false;
    if (bookArtists == 0 || cursor.mandators.count(mandator))
        return true; // no such artist: read alone
    // A read that goes on to a second mandator takes the rest of the book.
    const bool whole = 3 * std::size_t(mandatorArtists) >= std::size_t(bookArtists) || !cursor.mandators.empty();
    BookRows book(table.words, !whole);
    if (whole) {
        if (!table.loadAll(withPayments, book))
            return false;
        cursor.wholeBook = true;
    } else {
        if (!table.loadJoined(kMandatorRows, kMandatorPayments, kMandatorArtistEvents, mandator, withPayments, book))
            return false;
        cursor.mandators.insert(mandator);
    }
    cursor.keepAll(book);
    return true;
}

int filter(sqlite3_vtab_cursor* base, int plan, const char*, int argc, sqlite3_value** argv)
{
    auto* cursor = static_cast<FigureCursor*>(base);
    auto* table = static_cast<FigureTable*>(base->pVtab);
    cursor->rows.clear();
    cursor->at = 0;
    cursor->current = nullptr;
    if ((plan & (kByCommission | kByArtist)) == 0 || argc < 1) {
        sqlite3_free(table->zErrMsg);
        table->zErrMsg = sqlite3_mprintf("%s needs the artist%s", table->artists ? "artist_figures" : "commission_figures",
                                         table->artists ? "" : " or the commission");
        return SQLITE_ERROR;
    }
    const bool withPayments = table->artists || (plan & kWithPayStatus);
    std::optional<Id> commission;
    if (plan & kByCommission) {
        // No commission has a NULL ID or one in another form.
        Id id;
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL || !parseId(valueText(argv[0]), id))
            return SQLITE_OK;
        commission = id;
    }
    ArtistKey key;
    if (plan & kByArtist) {
        sqlite3_value* artist = argv[(plan & kByCommission) ? 1 : 0];
        if (sqlite3_value_type(artist) != SQLITE_NULL) {
            if (!parseId(valueText(artist), key.id))
                return SQLITE_OK; // no artist has an ID in another form
            key.hasArtist = true;
        }
    } else {
        // Only the commission: its artist comes from the table.
        bool found = false;
        if (!table->run(kArtistOfCommission, valueText(argv[0]), "commission", [&](sqlite3_stmt* s) {
                found = true;
                if (isNull(s, 0))
                    return true;
                key.hasArtist = true;
                return parseId(columnText(s, 0), key.id);
            }))
            return SQLITE_ERROR;
        if (!found)
            return SQLITE_OK; // no such commission
    }
    // A NULL artist given by "=" matches nothing; by "IS" it is the group
    // of commissions without artist. artist_figures has no such group.
    if (!key.hasArtist && table->artists)
        return SQLITE_OK;

    ArtistResult* result = cursor->find(key);
    if (!result && key.hasArtist && !cursor->wholeBook && cursor->readAlone >= kArtistsBeforeBulk) {
        if (!readInBulk(*table, *cursor, key, withPayments))
            return SQLITE_ERROR;
        result = cursor->find(key);
    }
    if (!result) {
        // Read alone; after the whole book only an artist without any row
        // is missing, and for that no read is needed.
        BookRows book(table->words, true);
        if (!cursor->wholeBook) {
            std::optional<std::string_view> parameter;
            char idText38[38];
            if (key.hasArtist) {
                idText(key.id, idText38);
                parameter = std::string_view(idText38, 38);
            }
            if (!table->loadJoined(kArtistRows, kArtistPayments, kArtistEvents, parameter, withPayments, book))
                return SQLITE_ERROR;
            ++cursor->readAlone;
        }
        ArtistRows rows;
        for (BookRows::Group& group : book.groups()) {
            if (group.hasArtist == key.hasArtist && group.artist == key.id)
                rows = std::move(group.rows);
        }
        result = cursor->keep(key, std::move(rows));
    }
    if (!result->done) {
        if (table->artists) {
            result->artist = artistFigures(result->rows);
        } else {
            result->commissions = commissionFigures(result->rows, withPayments);
            result->byId.resize(result->commissions.size());
            for (std::uint32_t i = 0; i < result->byId.size(); ++i)
                result->byId[i] = i;
            std::sort(result->byId.begin(), result->byId.end(), [&](std::uint32_t a, std::uint32_t b) {
                return result->commissions[a].id < result->commissions[b].id;
            });
        }
        result->rows = ArtistRows();
        result->done = true;
    }
    cursor->current = result;
    cursor->currentKey = key;
    if (table->artists) {
        cursor->rows.push_back(0);
    } else if (commission) {
        const auto it = std::lower_bound(result->byId.begin(), result->byId.end(), *commission,
                                         [&](std::uint32_t i, const Id& id) { return result->commissions[i].id < id; });
        if (it != result->byId.end() && result->commissions[*it].id == *commission)
            cursor->rows.push_back(*it);
    } else {
        for (std::uint32_t i = 0; i < result->commissions.size(); ++i)
            cursor->rows.push_back(i);
    }
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* base)
{
    ++static_cast<FigureCursor*>(base)->at;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* base)
{
    auto* cursor = static_cast<FigureCursor*>(base);
    return cursor->at >= cursor->rows.size();
}

void resultText(sqlite3_context* context, const char* text)
{
    sqlite3_result_text(context, text, -1, SQLITE_STATIC);
}

void resultText(sqlite3_context* context, const std::string& text)
{
    sqlite3_result_text(context, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

void resultText(sqlite3_context* context, const std::optional<std::string>& text)
{
    if (text)
        resultText(context, *text);
    else
        sqlite3_result_null(context);
}

void resultState(sqlite3_context* context, const Word* state)
{
    if (state)
        resultText(context, state->text);
    else
        sqlite3_result_null(context);
}

void resultDate(sqlite3_context* context, const std::optional<Date>& date)
{
    if (!date)
        return sqlite3_result_null(context);
    char text[19];
    dateText(*date, text);
    sqlite3_result_text(context, text, 19, SQLITE_TRANSIENT);
}

void resultId(sqlite3_context* context, const Id& id)
{
    char text[38];
    idText(id, text);
    sqlite3_result_text(context, text, 38, SQLITE_TRANSIENT);
}

void resultReal(sqlite3_context* context, const std::optional<double>& value)
{
    if (value)
        sqlite3_result_double(context, *value);
    else
        sqlite3_result_null(context);
}

void resultArtist(sqlite3_context* context, const ArtistKey& key)
{
    if (key.hasArtist)
        resultId(context, key.id);
    else
        sqlite3_result_null(context);
}

void resultUpload(sqlite3_context* context, Upload upload)
{
    resultText(context, upload == Upload::No ? "No" : upload == Upload::Yes ? "Yes" : "Prohibit");
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* context, int index)
{
    auto* cursor = static_cast<FigureCursor*>(base);
    if (static_cast<FigureTable*>(base->pVtab)->artists) {
        const ArtistFigures& f = cursor->current->artist;
        switch (index) {
        case 0: resultArtist(context, cursor->currentKey); break;
        case 1: resultText(context, f.status); break;
        case 2: sqlite3_result_int64(context, f.uploadsA); break;
        case 3: sqlite3_result_int64(context, f.uploadsC); break;
        case 4: sqlite3_result_int64(context, f.prohibitA); break;
        case 5: sqlite3_result_int64(context, f.prohibitC); break;
        case 6: resultReal(context, f.amountTotalLocal); break;
        case 7: sqlite3_result_int64(context, f.commissionCount); break;
        case 8: sqlite3_result_int64(context, f.commissionRunning); break;
        case 9: resultDate(context, f.firstUpdateCommission); break;
        case 10: resultDate(context, f.firstUpdateArtistEvent); break;
        case 11: resultDate(context, f.lastUpdateCommission); break;
        case 12: resultDate(context, f.lastUpdateArtistEvent); break;
        default: resultText(context, f.payStatus); break;
        }
        return SQLITE_OK;
    }
    const CommissionFigures& f = cursor->current->commissions[cursor->rows[cursor->at]];
    switch (index) {
    case 0: resultId(context, f.id); break;
    case 1: resultArtist(context, cursor->currentKey); break;
    case 2: resultDate(context, f.startDate); break;
    case 3: resultDate(context, f.endDate); break;
    case 4: resultState(context, f.artStatus); break;
    case 5: resultText(context, f.payStatus); break;
    case 6: resultReal(context, f.amountLocal); break;
    case 7: resultUpload(context, f.uploadA); break;
    default: resultUpload(context, f.uploadC); break;
    }
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* base, sqlite3_int64* id)
{
    auto* cursor = static_cast<FigureCursor*>(base);
    *id = cursor->rows.empty() ? 0 : sqlite3_int64(cursor->rows[cursor->at]);
    return SQLITE_OK;
}

sqlite3_module makeModule()
{
    sqlite3_module module;
    std::memset(&module, 0, sizeof module);
    module.iVersion = 0;
    module.xCreate = nullptr; // eponymous only: read as a table-valued function
    module.xConnect = &connect;
    module.xBestIndex = &bestIndex;
    module.xDisconnect = &disconnect;
    module.xDestroy = &disconnect;
    module.xOpen = &open;
    module.xClose = &close;
    module.xFilter = &filter;
    module.xNext = &next;
    module.xEof = &eof;
    module.xColumn = &column;
    module.xRowid = &rowid;
    return module;
}

const sqlite3_module kModule = makeModule();
char kArtistsTag = 1;

} // namespace

void registerBookFigureTables(sqlite3* db)
{
    sqlite3_create_module(db, "commission_figures", &kModule, nullptr);
    sqlite3_create_module(db, "artist_figures", &kModule, &kArtistsTag);
}

} // namespace kestrum
