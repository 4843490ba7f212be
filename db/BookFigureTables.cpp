#include "db/BookFigureTables.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/BookFigures.h"

namespace kestrum {

namespace {

using namespace figures;

// The rows of one artist, oldest commission first (the order of the
// artist's index), each commission's quote rows by event date, event ID and
// row, the order in which the engine adds them up.
const char* const kCommissionEvents =
    "SELECT c.ID, e.ID, e.DATE, e.STATE FROM COMMISSION c LEFT JOIN COMMISSION_EVENT e ON e.COMMISSION_ID = c.ID "
    "WHERE c.ARTIST_ID IS ?1 ORDER BY c.rowid";
const char* const kQuotes =
    "SELECT c.ID, e.ID, e.DATE, q.CURRENCY, q.IS_FREE, q.AMOUNT, q.AMOUNT_LOCAL FROM COMMISSION c "
    "JOIN COMMISSION_EVENT e ON e.COMMISSION_ID = c.ID AND e.STATE = 'quote' JOIN QUOTE q ON q.EVENT_ID = e.ID "
    "WHERE c.ARTIST_ID IS ?1 ORDER BY c.rowid, e.DATE, e.ID, q.rowid";
const char* const kUploads =
    "SELECT c.ID, e.ID, e.STATE, u.ID, u.PROHIBIT FROM COMMISSION c "
    "JOIN COMMISSION_EVENT e ON e.COMMISSION_ID = c.ID AND e.STATE IN ('upload a', 'upload c') "
    "LEFT JOIN UPLOAD u ON u.EVENT_ID = e.ID WHERE c.ARTIST_ID IS ?1";
const char* const kPayments = "SELECT CURRENCY, AMOUNT FROM PAYMENT WHERE ARTIST_ID = ?1";
const char* const kArtistEvents = "SELECT ID, DATE, STATE FROM ARTIST_EVENT WHERE ARTIST_ID = ?1";
const char* const kArtistOfCommission = "SELECT ARTIST_ID FROM COMMISSION WHERE ID = ?1";

// The whole book, table by table, for reads that take many artists: a plain
// scan of each table costs less than finding each artist's rows by index.
const char* const kAllArtists = "SELECT ID FROM ARTIST";
const char* const kAllCommissions = "SELECT ID, ARTIST_ID FROM COMMISSION ORDER BY rowid";
const char* const kAllEvents = "SELECT COMMISSION_ID, ID, DATE, STATE FROM COMMISSION_EVENT";
const char* const kAllQuotes = "SELECT EVENT_ID, CURRENCY, IS_FREE, AMOUNT, AMOUNT_LOCAL, rowid FROM QUOTE";
const char* const kAllUploads = "SELECT EVENT_ID, ID, PROHIBIT FROM UPLOAD";
const char* const kAllPayments = "SELECT ARTIST_ID, CURRENCY, AMOUNT FROM PAYMENT";
const char* const kAllArtistEvents = "SELECT ARTIST_ID, ID, DATE, STATE FROM ARTIST_EVENT";

// After this many artists read one by one, a statement reads the rest of the
// book at once.
constexpr size_t kArtistsBeforeWholeBook = 8;

bool isState(const std::string& state, const char* lower)
{
    const size_t n = std::strlen(lower);
    if (state.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = state[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementCloser>;

std::string columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, size_t(sqlite3_column_bytes(statement, column))) : std::string();
}

// An artist key: the ID, or no value for the commissions without artist.
struct ArtistKey {
    bool isNull = true;
    std::string id;
    std::string mapKey() const { return isNull ? std::string(1, '\0') : id; }
};

ArtistKey artistKey(sqlite3_value* value)
{
    ArtistKey key;
    if (sqlite3_value_type(value) != SQLITE_NULL) {
        key.isNull = false;
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        key.id.assign(text ? text : "", size_t(sqlite3_value_bytes(value)));
    }
    return key;
}

// The table and its statements: one per connection and table, prepared on
// first use and kept until the connection closes.
struct FigureTable : sqlite3_vtab {
    sqlite3* db = nullptr;
    bool artists = false; // artist_figures, else commission_figures
    std::unordered_map<const char*, StatementPtr> statements;

    // A prepared statement, reset and bound to the artist (or commission).
    sqlite3_stmt* statement(const char* sql, const ArtistKey& key)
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
        if (key.isNull)
            sqlite3_bind_null(s, 1);
        else
            sqlite3_bind_text(s, 1, key.id.data(), int(key.id.size()), SQLITE_STATIC);
        return s;
    }

    void fail(const char* what)
    {
        sqlite3_free(zErrMsg);
        zErrMsg = sqlite3_mprintf("%s: %s", what, sqlite3_errmsg(db));
    }

    // Every row of one artist that the figures need. False with the error set.
    bool load(const ArtistKey& key, ArtistRows& rows)
    {
        std::unordered_map<std::string, size_t> commissionAt;
        sqlite3_stmt* s = statement(kCommissionEvents, key);
        if (!s)
            return fail("commission events"), false;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            std::string id = columnText(s, 0);
            auto [it, added] = commissionAt.try_emplace(id, rows.commissions.size());
            if (added)
                rows.commissions.push_back({std::move(id), {}});
            if (sqlite3_column_type(s, 1) != SQLITE_NULL)
                rows.commissions[it->second].events.push_back({columnText(s, 1), columnText(s, 2), columnText(s, 3)});
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            return fail("commission events"), false;

        s = statement(kQuotes, key);
        if (!s)
            return fail("quotes"), false;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const auto at = commissionAt.find(columnText(s, 0));
            if (at == commissionAt.end())
                continue;
            QuoteRow quote;
            quote.commission = at->second;
            quote.eventId = columnText(s, 1);
            quote.eventDate = columnText(s, 2);
            quote.currency = columnText(s, 3);
            quote.isFree = sqlite3_column_type(s, 4) == SQLITE_NULL ? 0 : sqlite3_column_int(s, 4);
            quote.amount = sqlite3_column_double(s, 5);
            if (sqlite3_column_type(s, 6) != SQLITE_NULL)
                quote.amountLocal = sqlite3_column_double(s, 6);
            rows.quotes.push_back(std::move(quote));
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            return fail("quotes"), false;

        s = statement(kUploads, key);
        if (!s)
            return fail("uploads"), false;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const auto at = commissionAt.find(columnText(s, 0));
            if (at == commissionAt.end())
                continue;
            UploadRow upload;
            upload.commission = at->second;
            upload.eventId = columnText(s, 1);
            upload.state = columnText(s, 2);
            upload.uploadId = columnText(s, 3);
            upload.prohibit = sqlite3_column_int(s, 4);
            rows.uploads.push_back(std::move(upload));
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            return fail("uploads"), false;

        if (!key.isNull) {
            s = statement(kPayments, key);
            if (!s)
                return fail("payments"), false;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW)
                rows.payments.push_back({columnText(s, 0), sqlite3_column_double(s, 1)});
            sqlite3_reset(s);
            if (rc != SQLITE_DONE)
                return fail("payments"), false;
        }

        if (artists && !key.isNull) {
            s = statement(kArtistEvents, key);
            if (!s)
                return fail("artist events"), false;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW)
                rows.artistEvents.push_back({columnText(s, 0), columnText(s, 1), columnText(s, 2)});
            sqlite3_reset(s);
            if (rc != SQLITE_DONE)
                return fail("artist events"), false;
        }
        return true;
    }

    // Every row of the book, by artist key (ArtistKey::mapKey). The rows of
    // each artist come in the order load() gives them.
    bool loadAll(std::unordered_map<std::string, ArtistRows>& book)
    {
        const ArtistKey none;
        int rc = SQLITE_DONE;
        const auto run = [&](const char* sql, const char* what, auto&& row) {
            sqlite3_stmt* s = statement(sql, none);
            if (!s)
                return fail(what), false;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW)
                row(s);
            sqlite3_reset(s);
            if (rc != SQLITE_DONE)
                return fail(what), false;
            return true;
        };
        const auto keyOf = [](sqlite3_stmt* s, int column) {
            return sqlite3_column_type(s, column) == SQLITE_NULL ? std::string(1, '\0') : columnText(s, column);
        };
        if (artists && !run(kAllArtists, "artists", [&](sqlite3_stmt* s) { book[columnText(s, 0)]; }))
            return false;

        struct CommissionAt {
            ArtistRows* rows;
            size_t index;
        };
        std::unordered_map<std::string, CommissionAt> commissionAt;
        if (!run(kAllCommissions, "commissions", [&](sqlite3_stmt* s) {
                ArtistRows& rows = book[keyOf(s, 1)];
                std::string id = columnText(s, 0);
                commissionAt.emplace(id, CommissionAt{&rows, rows.commissions.size()});
                rows.commissions.push_back({std::move(id), {}});
            }))
            return false;
        if (!run(kAllEvents, "commission events", [&](sqlite3_stmt* s) {
                const auto at = commissionAt.find(columnText(s, 0));
                if (at != commissionAt.end())
                    at->second.rows->commissions[at->second.index].events.push_back(
                        {columnText(s, 1), columnText(s, 2), columnText(s, 3)});
            }))
            return false;

        // The events by ID, once no event moves any more.
        struct EventAt {
            ArtistRows* rows;
            size_t commission;
            const Event* event;
            bool uploaded = false;
        };
        std::unordered_map<std::string_view, EventAt> eventAt;
        eventAt.reserve(commissionAt.size() * 4);
        for (auto& [id, at] : commissionAt) {
            for (const Event& event : at.rows->commissions[at.index].events)
                eventAt.emplace(event.id, EventAt{at.rows, at.index, &event});
        }

        struct Ordered {
            ArtistRows* rows;
            size_t commission;
            const std::string* date;
            const std::string* eventId;
            sqlite3_int64 rowid;
            QuoteRow quote;
        };
        std::vector<Ordered> quotes;
        if (!run(kAllQuotes, "quotes", [&](sqlite3_stmt* s) {
                const auto at = eventAt.find(columnText(s, 0));
                if (at == eventAt.end() || !isState(at->second.event->state, "quote"))
                    return;
                QuoteRow quote;
                quote.commission = at->second.commission;
                quote.eventId = at->second.event->id;
                quote.eventDate = at->second.event->date;
                quote.currency = columnText(s, 1);
                quote.isFree = sqlite3_column_type(s, 2) == SQLITE_NULL ? 0 : sqlite3_column_int(s, 2);
                quote.amount = sqlite3_column_double(s, 3);
                if (sqlite3_column_type(s, 4) != SQLITE_NULL)
                    quote.amountLocal = sqlite3_column_double(s, 4);
                quotes.push_back({at->second.rows, at->second.commission, &at->second.event->date,
                                  &at->second.event->id, sqlite3_column_int64(s, 5), std::move(quote)});
            }))
            return false;
        // The order of the artist's own read: commission, event date, event ID, row.
        std::sort(quotes.begin(), quotes.end(), [](const Ordered& a, const Ordered& b) {
            if (a.rows != b.rows)
                return a.rows < b.rows;
            if (a.commission != b.commission)
                return a.commission < b.commission;
            if (int c = a.date->compare(*b.date))
                return c < 0;
            if (int c = a.eventId->compare(*b.eventId))
                return c < 0;
            return a.rowid < b.rowid;
        });
        for (Ordered& q : quotes)
            q.rows->quotes.push_back(std::move(q.quote));

        const auto isUploadState = [](const std::string& state) {
            return isState(state, "upload a") || isState(state, "upload c");
        };
        if (!run(kAllUploads, "uploads", [&](sqlite3_stmt* s) {
                const auto at = eventAt.find(columnText(s, 0));
                if (at == eventAt.end() || !isUploadState(at->second.event->state))
                    return;
                at->second.uploaded = true;
                at->second.rows->uploads.push_back({at->second.commission, at->second.event->id,
                                                    at->second.event->state, columnText(s, 1),
                                                    sqlite3_column_int(s, 2)});
            }))
            return false;
        for (auto& [id, at] : eventAt) {
            if (!at.uploaded && isUploadState(at.event->state))
                at.rows->uploads.push_back({at.commission, at.event->id, at.event->state, std::string(), 0});
        }

        if (!run(kAllPayments, "payments", [&](sqlite3_stmt* s) {
                book[keyOf(s, 0)].payments.push_back({columnText(s, 1), sqlite3_column_double(s, 2)});
            }))
            return false;
        if (artists && !run(kAllArtistEvents, "artist events", [&](sqlite3_stmt* s) {
                book[keyOf(s, 0)].artistEvents.push_back({columnText(s, 1), columnText(s, 2), columnText(s, 3)});
            }))
            return false;
        return true;
    }
};

// What a statement has worked out so far for each artist it read.
struct ArtistResult {
    std::vector<CommissionFigures> commissions;
    std::unordered_map<std::string, size_t> commissionAt;
    ArtistFigures artist;
};

struct FigureCursor : sqlite3_vtab_cursor {
    std::unordered_map<std::string, std::unique_ptr<ArtistResult>> results;
    bool wholeBook = false; // every artist of the book is in results
    const ArtistResult* current = nullptr;
    ArtistKey currentKey;
    std::vector<size_t> rows; // the commissions (or the one artist row) of this filter
    size_t at = 0;
};

enum Columns { kCommissionId = 0, kCommissionArtist = 1 };
enum Plan { kByCommissionAndArtist = 3, kByArtist = 2, kByCommission = 1, kNone = 0 };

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
    info->idxNum = plan;
    if (plan == kNone) {
        info->estimatedCost = 1e12;
        info->estimatedRows = 1000000;
    } else if (plan & kByCommission || artists) {
        info->estimatedCost = plan == kByCommissionAndArtist || artists ? 1 : 5;
        info->estimatedRows = 1;
        info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    } else {
        info->estimatedCost = 50;
        info->estimatedRows = 25;
    }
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

int filter(sqlite3_vtab_cursor* base, int plan, const char*, int argc, sqlite3_value** argv)
{
    auto* cursor = static_cast<FigureCursor*>(base);
    auto* table = static_cast<FigureTable*>(base->pVtab);
    cursor->rows.clear();
    cursor->at = 0;
    cursor->current = nullptr;
    if (plan == kNone || argc < 1) {
        sqlite3_free(table->zErrMsg);
        table->zErrMsg = sqlite3_mprintf("%s needs the artist%s", table->artists ? "artist_figures" : "commission_figures",
                                         table->artists ? "" : " or the commission");
        return SQLITE_ERROR;
    }
    sqlite3_value* commission = (plan & kByCommission) ? argv[0] : nullptr;
    ArtistKey key;
    if (plan & kByArtist) {
        key = artistKey(argv[(plan & kByCommission) ? 1 : 0]);
    } else {
        // Only the commission: its artist comes from the table.
        if (sqlite3_value_type(commission) == SQLITE_NULL)
            return SQLITE_OK;
        ArtistKey id;
        id.isNull = false;
        id.id.assign(reinterpret_cast<const char*>(sqlite3_value_text(commission)),
                     size_t(sqlite3_value_bytes(commission)));
        sqlite3_stmt* s = table->statement(kArtistOfCommission, id);
        if (!s)
            return table->fail("commission"), SQLITE_ERROR;
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            key = artistKey(sqlite3_column_value(s, 0));
        sqlite3_reset(s);
        if (rc == SQLITE_DONE)
            return SQLITE_OK; // no such commission
        if (rc != SQLITE_ROW)
            return table->fail("commission"), SQLITE_ERROR;
    }
    // A NULL artist given by "=" matches nothing; by "IS" it is the group
    // of commissions without artist. artist_figures has no such group.
    if (key.isNull && table->artists)
        return SQLITE_OK;

    const auto figuresOf = [&](const ArtistRows& rows) {
        auto made = std::make_unique<ArtistResult>();
        if (table->artists) {
            made->artist = artistFigures(rows);
        } else {
            made->commissions = commissionFigures(rows);
            for (size_t i = 0; i < made->commissions.size(); ++i)
                made->commissionAt.emplace(made->commissions[i].id, i);
        }
        return made;
    };
    const std::string mapKey = key.mapKey();
    auto found = cursor->results.find(mapKey);
    if (found == cursor->results.end() && !cursor->wholeBook &&
        cursor->results.size() >= kArtistsBeforeWholeBook) {
        std::unordered_map<std::string, ArtistRows> book;
        if (!table->loadAll(book))
            return SQLITE_ERROR;
        for (auto& [artist, rows] : book) {
            if (!cursor->results.count(artist))
                cursor->results.emplace(artist, figuresOf(rows));
        }
        cursor->wholeBook = true;
        found = cursor->results.find(mapKey);
    }
    if (found == cursor->results.end()) {
        // Read alone; after the whole book only an artist without any row
        // is missing, and for that no read is needed.
        ArtistRows rows;
        if (!cursor->wholeBook && !table->load(key, rows))
            return SQLITE_ERROR;
        found = cursor->results.emplace(mapKey, figuresOf(rows)).first;
    }
    const std::unique_ptr<ArtistResult>& result = found->second;
    cursor->current = result.get();
    cursor->currentKey = key;
    if (table->artists) {
        cursor->rows.push_back(0);
    } else if (commission) {
        if (sqlite3_value_type(commission) == SQLITE_NULL)
            return SQLITE_OK;
        const std::string id(reinterpret_cast<const char*>(sqlite3_value_text(commission)),
                             size_t(sqlite3_value_bytes(commission)));
        const auto it = result->commissionAt.find(id);
        if (it != result->commissionAt.end())
            cursor->rows.push_back(it->second);
    } else {
        for (size_t i = 0; i < result->commissions.size(); ++i)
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

void resultText(sqlite3_context* context, const std::string& text)
{
    sqlite3_result_text(context, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

void resultText(sqlite3_context* context, const Text& text)
{
    if (text)
        resultText(context, *text);
    else
        sqlite3_result_null(context);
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
    if (key.isNull)
        sqlite3_result_null(context);
    else
        resultText(context, key.id);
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
        case 9: resultText(context, f.firstUpdateCommission); break;
        case 10: resultText(context, f.firstUpdateArtistEvent); break;
        case 11: resultText(context, f.lastUpdateCommission); break;
        case 12: resultText(context, f.lastUpdateArtistEvent); break;
        default: resultText(context, f.payStatus); break;
        }
        return SQLITE_OK;
    }
    const CommissionFigures& f = cursor->current->commissions[cursor->rows[cursor->at]];
    switch (index) {
    case 0: resultText(context, f.id); break;
    case 1: resultArtist(context, cursor->currentKey); break;
    case 2: resultText(context, f.startDate); break;
    case 3: resultText(context, f.endDate); break;
    case 4: resultText(context, f.artStatus); break;
    case 5: resultText(context, f.payStatus); break;
    case 6: resultReal(context, f.amountLocal); break;
    case 7: resultText(context, f.uploadA); break;
    default: resultText(context, f.uploadC); break;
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
