#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The computed columns of vw_COMMISSION and vw_ARTIST for the rows of one
// artist (or of the commissions without artist), worked out in one pass:
// the payment matching oldest first per currency, the art status, the upload
// flags and counts, the debt per currency. Plain C++ over rows the caller
// read (BookFigureRows); the SQL tables that hand the results to the views are in
// BookFigureTables.
//
// The rows hold no text but the few distinct states and currencies: IDs and
// dates are numbers that order as their texts do, so a book's worth of rows
// costs no allocation per row and no string hashing.
//
// Money is counted in whole ten-thousandths (the tables hold at most four
// decimals), so the sums and comparisons that the first, all-SQL form of the
// views made on values rounded to four decimals come out exactly the same.
// The two sums the views return as numbers (AMOUNT_LOCAL, AMOUNT_TOTAL_LOCAL)
// are added as reals in the engine's order and rounded as its round(x, 4)
// does, so they are the same down to the last bit.
namespace kestrum::figures {

// An ID as the tables hold it (their CHECK): "{" 8-4-4-4-12 upper-case hex
// digits "}". The 32 digits as two numbers order as the texts do.
struct Id {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    friend bool operator==(const Id&, const Id&) = default;
    friend std::strong_ordering operator<=>(const Id&, const Id&) = default;
};

// False for a text that is not such an ID.
bool parseId(std::string_view text, Id& id);
// The 38 characters of the ID's text, without a terminating zero.
void idText(const Id& id, char (&out)[38]);

// A date as the tables hold it, "YYYY-MM-DD HH:MM:SS", as the number
// YYYYMMDDHHMMSS, which orders as the texts do.
using Date = std::int64_t;
bool parseDate(std::string_view text, Date& date);
void dateText(Date date, char (&out)[19]);

// One distinct STATE or CURRENCY text. The rules compare them as the NOCASE
// collation does (ASCII letters folded to lower case), so each carries its
// folded form and what the rules make of it as a state.
struct Word {
    std::string text;
    const Word* folded = nullptr; // the word of the folded text (itself when already folded)

    // As a commission event state.
    bool quote = false, annot = false, idea = false, initcm = false, fin = false, rejected = false;
    bool uploadAny = false; // LIKE 'upload %'
    bool uploadA = false, uploadC = false, cancel = false, postponed = false, onHold = false;
    int artRank = 9;
    // As an artist event state: the rank (4 deceased .. 0 anything else) and the status text.
    int artistRank = 0;
    const char* artistStatus = "Active";
};

// The distinct words of one connection, kept for its lifetime (a book holds
// a few dozen states and currencies).
class Words {
public:
    const Word& intern(std::string_view text);

private:
    std::unordered_map<std::string_view, std::unique_ptr<Word>> m_words;
};

struct Event {
    Id id;
    Date date = 0;
    const Word* state = nullptr;
};

struct Commission {
    Id id;
    std::int64_t row = 0; // rowid: an artist's commissions are in this order
    std::uint32_t firstEvent = 0; // its events in ArtistRows::events
    std::uint32_t eventCount = 0;
};

// A QUOTE row under a quote event, in the order commission, event date,
// event ID, row.
struct QuoteRow {
    std::uint32_t commission = 0; // index into ArtistRows::commissions
    Id eventId;
    Date eventDate = 0;
    std::int64_t row = 0;
    const Word* currency = nullptr;
    int isFree = 0; // a missing flag counts as 0
    bool hasLocal = false;
    double amount = 0;
    double amountLocal = 0;
};

// An "upload a" or "upload c" event with one of its uploads, or without
// any (hasUpload false).
struct UploadRow {
    std::uint32_t commission = 0;
    const Word* state = nullptr;
    bool hasUpload = false;
    int prohibit = 0;
    Id uploadId;
};

struct PaymentRow {
    const Word* currency = nullptr;
    double amount = 0;
};

struct ArtistRows {
    std::vector<Commission> commissions;
    std::vector<Event> events;
    std::vector<QuoteRow> quotes;
    std::vector<UploadRow> uploads;
    std::vector<PaymentRow> payments;
    std::vector<Event> artistEvents;
};

enum class Upload : std::uint8_t { No, Yes, Prohibit };

struct CommissionFigures {
    Id id;
    std::optional<Date> startDate;
    std::optional<Date> endDate;
    const Word* artStatus = nullptr;
    std::optional<std::string> payStatus;
    std::optional<double> amountLocal;
    Upload uploadA = Upload::No;
    Upload uploadC = Upload::No;
};

struct ArtistFigures {
    const char* status = "Active";
    long long uploadsA = 0;
    long long uploadsC = 0;
    long long prohibitA = 0;
    long long prohibitC = 0;
    std::optional<double> amountTotalLocal;
    long long commissionCount = 0;
    long long commissionRunning = 0;
    std::optional<Date> firstUpdateCommission;
    std::optional<Date> firstUpdateArtistEvent;
    std::optional<Date> lastUpdateCommission;
    std::optional<Date> lastUpdateArtistEvent;
    std::string payStatus;
};

// One entry per commission, in the order of rows.commissions. Without
// payStatus the matching is left out (payStatus stays empty).
std::vector<CommissionFigures> commissionFigures(const ArtistRows& rows, bool payStatus = true);
ArtistFigures artistFigures(const ArtistRows& rows);

// The art status of one commission (vw_COMMISSION.ART_STATUS).
const Word* artStatus(const Event* events, std::size_t count);

// SQLite's round(x, 4) of this engine generation, bit for bit.
double sqliteRound4(double value);

} // namespace kestrum::figures
