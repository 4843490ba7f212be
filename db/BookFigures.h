#pragma once

#include <optional>
#include <string>
#include <vector>

// The computed columns of vw_COMMISSION and vw_ARTIST for the rows of one
// artist (or of the commissions without artist), worked out in one pass:
// the payment matching oldest first per currency, the art status, the upload
// flags and counts, the debt per currency. Plain C++ over rows the caller
// read; the SQL tables that hand the results to the views are in
// BookFigureTables.
//
// Money is counted in whole ten-thousandths (the tables hold at most four
// decimals), so the sums and comparisons that the first, all-SQL form of the
// views made on values rounded to four decimals come out exactly the same.
// The two sums the views return as numbers (AMOUNT_LOCAL, AMOUNT_TOTAL_LOCAL)
// are added as reals in the engine's order and rounded as its round(x, 4)
// does, so they are the same down to the last bit.
namespace kestrum::figures {

using Text = std::optional<std::string>;

struct Event {
    std::string id;
    std::string date;
    std::string state;
};

struct Commission {
    std::string id;
    std::vector<Event> events;
};

// A QUOTE row under a quote event, in the order commission (by the artist's
// index), event date, event ID, row.
struct QuoteRow {
    size_t commission = 0; // index into ArtistRows::commissions
    std::string eventId;
    std::string eventDate;
    std::string currency;
    int isFree = 0; // a missing flag counts as 0
    double amount = 0;
    std::optional<double> amountLocal;
};

// An "upload a" or "upload c" event with one of its uploads, or without
// any (uploadId empty).
struct UploadRow {
    size_t commission = 0;
    std::string eventId;
    std::string state;
    std::string uploadId;
    int prohibit = 0;
};

struct PaymentRow {
    std::string currency;
    double amount = 0;
};

struct ArtistRows {
    std::vector<Commission> commissions;
    std::vector<QuoteRow> quotes;
    std::vector<UploadRow> uploads;
    std::vector<PaymentRow> payments;
    std::vector<Event> artistEvents;
};

struct CommissionFigures {
    std::string id;
    Text startDate;
    Text endDate;
    Text artStatus;
    Text payStatus;
    std::optional<double> amountLocal;
    std::string uploadA;
    std::string uploadC;
};

struct ArtistFigures {
    std::string status;
    long long uploadsA = 0;
    long long uploadsC = 0;
    long long prohibitA = 0;
    long long prohibitC = 0;
    std::optional<double> amountTotalLocal;
    long long commissionCount = 0;
    long long commissionRunning = 0;
    Text firstUpdateCommission;
    Text firstUpdateArtistEvent;
    Text lastUpdateCommission;
    Text lastUpdateArtistEvent;
    std::string payStatus;
};

// One entry per commission, in the order of rows.commissions.
std::vector<CommissionFigures> commissionFigures(const ArtistRows& rows);
ArtistFigures artistFigures(const ArtistRows& rows);

// The art status of one commission (vw_COMMISSION.ART_STATUS).
Text artStatus(const std::vector<Event>& events);

// SQLite's round(x, 4) of this engine generation, bit for bit.
double sqliteRound4(double value);

} // namespace kestrum::figures
