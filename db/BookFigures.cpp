/*
 * Works out the figures for one artist's rows: per-commission start and end dates, art status,
 * local amount, upload flags and payment status, and per-artist status, upload counts, activity
 * dates and debt. It also converts IDs and dates between the book's fixed text forms and numbers.
 * An Id is a pair of 64-bit halves parsed eight hex digits at a time, and a Date is a
 * YYYYMMDDHHMMSS integer. Money is summed in ten-thousandths and turned back into the real the
 * engine's round(x, 4) gives. Words interns each state and currency text once, with a case-folded
 * twin and flags read from the folded text, so the figure functions compare flags and pointers
 * instead of strings.
 */
#include "db/BookFigures.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdlib>

#include "db/SqlFunctions.h"

namespace kestrum::figures {

namespace {

// Eight upper-case hex digits as a number, all eight bytes at once; any
// other character sets a bit of bad.
inline std::uint32_t hex8(const char* p, std::uint64_t& bad)
{
    // memcpy reads the eight characters with no alignment requirement. On a little-endian machine
    // the first character lands in the lowest byte, and the shifts at the end rely on that to make
    // it the top digit.
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    // The high bit of each byte says b >= '0', b > '9', b >= 'A', b > 'F'; no
    // byte carries into the next while all are below 0x80, and a byte that
    // is not is bad anyway.
    const std::uint64_t atLeast0 = x + kOnes * (0x80 - '0');
    const std::uint64_t above9 = x + kOnes * (0x80 - '9' - 1);
    const std::uint64_t atLeastA = x + kOnes * (0x80 - 'A');
    const std::uint64_t aboveF = x + kOnes * (0x80 - 'F' - 1);
    // bad collects the high bit of each byte that is 0x80 or above, or that lies in neither
    // '0'..'9' nor 'A'..'F', so lower-case hex digits count as bad. Callers check bad once, after
    // all their calls.
    bad |= (x & kHigh) | (~((atLeast0 & ~above9) | (atLeastA & ~aboveF)) & kHigh);
    // Digit values ('A' to 'F' have bit 6), then the first byte's digit to
    // the top: pairs, fours, eights.
    std::uint64_t v = (x & kOnes * 0x0F) + 9 * ((x >> 6) & kOnes);
    // Worked for "12345678": the digit bytes 1..8 become 16-bit lanes 0x12, 0x34, 0x56, 0x78, then
    // 0x1234 and 0x5678, then 0x12345678. A letter such as 'B' (0x42) enters as 2 + 9 = 11.
    v = ((v << 4) | (v >> 8)) & 0x00FF00FF00FF00FFULL;
    v = ((v << 8) | (v >> 16)) & 0x0000FFFF0000FFFFULL;
    v = ((v << 16) | (v >> 32)) & 0xFFFFFFFFULL;
    return std::uint32_t(v);
}

// Upper case only, so idText output reads back through parseId, whose hex8 rejects lower case.
constexpr char kHex[] = "0123456789ABCDEF";

bool startsWith(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::string_view(text).substr(0, prefix.size()) == prefix;
}

using Units = long long; // ten-thousandths

Units toUnits(double value)
{
    return std::llround(value * 10000.0);
}

// The real the engine reads from the digits s with e of them after the
// point: trailing zeros of the fraction stripped, then divided in long double.
double engineDecimal(unsigned long long s, int e, bool negative)
{
    // Example: s = 123450 and e = 4 strip to 12345 and e = 3, and 12345 / 1000 in long double
    // gives 12.345.
    while (e > 0 && s % 10 == 0) {
        s /= 10;
        --e;
    }
    const long long signedS = negative ? -static_cast<long long>(s) : static_cast<long long>(s);
    // With no fraction digits left, the integer converts directly and no division is needed.
    if (e == 0)
        return double(signedS);
    // The power of ten and the quotient are formed in long double and only then narrowed to
    // double, the order the comment above gives for the engine.
    long double scale = 1.0;
    for (int i = 0; i < e; ++i)
        scale *= 1.0e+1L;
    return double(signedS / scale);
}

// The real that round(x, 4) gives for a value of k ten-thousandths: the
// engine prints "%.4f" and reads the text back with its own parser, which
// strips trailing zeros of the fraction and divides in long double.
double fromUnits(Units k)
{
    // Zero returns directly, so engineDecimal never gets s = 0.
    if (k == 0)
        return 0.0;
    const bool negative = k < 0;
    // The magnitude is taken in unsigned arithmetic, so negating the smallest long long does not
    // overflow.
    const unsigned long long s =
        negative ? 0ULL - static_cast<unsigned long long>(k) : static_cast<unsigned long long>(k);
    return engineDecimal(s, 4, negative);
}

// Both helpers turn units into the round(x, 4) real before formatting. They differ only in the
// flag passed to appendAmountText.
void appendN2(std::string& out, Units k)
{
    appendAmountText(out, fromUnits(k), true);
}

void appendPlain(std::string& out, Units k)
{
    appendAmountText(out, fromUnits(k), false);
}

// Dates compare as YYYYMMDDHHMMSS integers, so the two text bounds become these numbers. Dates
// outside them take no part in the first and last update.
bool isActivityDate(Date date)
{
    // date >= '1951-01-01' and date < '2090-01-01' on the texts
    return date >= 19510101000000LL && date < 20900101000000LL;
}

// An empty optional takes the first value. After that a value replaces it only when strictly
// smaller, or strictly larger in keepMax.
void keepMin(std::optional<Date>& current, Date value)
{
    if (!current || value < *current)
        current = value;
}

void keepMax(std::optional<Date>& current, Date value)
{
    if (!current || value > *current)
        current = value;
}

// The payment matching of one artist: the status text of each commission
// that has quote lines.
std::vector<std::optional<std::string>> payStatuses(const ArtistRows& rows)
{
    struct Line {
        std::uint32_t commission;
        Date eventDate;
        Id eventId;
        const Word* currency; // as the line's first quote row spells it
        const Word* key;      // the currency group
        int rank;             // of key among the artist's currencies, by folded text
        int isFree;
        Units amount = 0;
        Units notPaidWithDiscounts = 0;
    };
    // Quote rows netted into one line per event, currency and free flag. An
    // event's rows are next to each other (the rows' order), and the lines
    // come out grouped by commission.
    std::vector<Line> lines;
    lines.reserve(rows.quotes.size());
    std::vector<const Word*> keys; // the artist's currency groups
    size_t eventStart = 0;
    for (size_t i = 0; i < rows.quotes.size(); ++i) {
        const QuoteRow& quote = rows.quotes[i];
        // A new event starts where the ID differs from the previous row's. Lines are searched only
        // from eventStart, so rows of one event that are not adjacent would make separate lines.
        if (i == 0 || quote.eventId != rows.quotes[i - 1].eventId)
            eventStart = lines.size();
        // Rows are grouped by folded currency, so "usd" and "USD" rows of one event net into one
        // line. The line keeps the spelling of its first row.
        const Word* key = quote.currency->folded;
        Line* line = nullptr;
        for (size_t l = eventStart; l < lines.size(); ++l) {
            if (lines[l].key == key && lines[l].isFree == quote.isFree) {
                line = &lines[l];
                break;
            }
        }
        if (!line) {
            // The line's rank is set after this loop, once all keys are sorted.
            lines.push_back({quote.commission, quote.eventDate, quote.eventId, quote.currency, key, 0, quote.isFree});
            line = &lines.back();
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
        }
        line->amount += toUnits(quote.amount);
    }
    // Rank order is alphabetical by folded currency. rankOf returns keys.size() for a currency
    // with no quote line.
    std::sort(keys.begin(), keys.end(), [](const Word* a, const Word* b) { return a->text < b->text; });
    const auto rankOf = [&](const Word* key) { return int(std::find(keys.begin(), keys.end(), key) - keys.begin()); };
    for (Line& line : lines)
        line.rank = rankOf(line.key);

    struct Paid {
        Units paid = 0;
        Units refunded = 0;
        bool anyPayment = false; // TotalPayment is missing without one
    };
    std::vector<Paid> paidIn(keys.size());
    for (const PaymentRow& payment : rows.payments) {
        const int rank = rankOf(payment.currency->folded);
        if (rank == int(keys.size()))
            continue; // a currency without quote lines pays nothing here
        Paid& paid = paidIn[size_t(rank)];
        const Units amount = toUnits(payment.amount);
        // Non-negative payments add to paid and mark anyPayment. Negative ones are refunds, kept
        // as positive numbers, so netPaid = paid - refunded. Refunds alone leave anyPayment false.
        if (amount >= 0) {
            paid.paid += amount;
            paid.anyPayment = true;
        } else {
            paid.refunded -= amount;
        }
    }

    // Per currency, oldest first (event date, event ID, free flag).
    std::vector<Line*> order;
    order.reserve(lines.size());
    for (Line& line : lines)
        order.push_back(&line);
    // Sorting the free flag ascending puts the charged line (0) of an event before its free line.
    std::sort(order.begin(), order.end(), [](const Line* a, const Line* b) {
        if (a->rank != b->rank)
            return a->rank < b->rank;
        if (a->eventDate != b->eventDate)
            return a->eventDate < b->eventDate;
        if (a->eventId != b->eventId)
            return a->eventId < b->eventId;
        return a->isFree < b->isFree;
    });
    // Each pass takes the run of lines of one rank, which is one currency, and spends that
    // currency's net payment over them, oldest first.
    for (size_t from = 0; from < order.size();) {
        size_t to = from;
        while (to < order.size() && order[to]->rank == order[from]->rank)
            ++to;
        const Paid paid = paidIn[size_t(order[from]->rank)];
        const Units netPaid = paid.paid - paid.refunded;
        Units running = 0;   // R: prices so far
        Units discounts = 0; // D
        Units unpaid = 0;    // U
        Units appliedBefore = 0;
        for (size_t i = from; i < to; ++i) {
            Line& line = *order[i];
            const Units amount = line.amount;
            // R grows only by charged, non-negative lines; free lines and discounts never raise
            // it.
            if (line.isFree == 0 && amount >= 0)
                running += amount;
            Units notPaid = 0;
            if (line.isFree != 1 && amount >= 0) {
                // open is how far the prices so far exceed the net payment. Example with netPaid
                // 1000000: a line of 600000 gives R 600000, open -400000 and notPaid 0. A next
                // line of 700000 gives R 1300000 and open 300000, which is below the amount and at
                // least 100, so 300000 is missing. An open below 100 counts as nothing.
                const Units open = running - netPaid;
                notPaid = open >= amount ? amount : open < 100 ? 0 : open;
            }
            // Negative charged lines are discounts, and D holds their total as a positive number.
            if (line.isFree == 0 && amount < 0)
                discounts -= amount;
            if (notPaid > 0)
                unpaid += notPaid;
            // Discounts are spent on unpaid amounts cumulatively: applied never exceeds D or U.
            // appliedHere is the part that became usable at this line and is taken off the line's
            // notPaid when it has one. Example: U 300000 and D 100000 give applied 100000.
            const Units applied = std::min(discounts, unpaid);
            const Units appliedHere = applied - appliedBefore;
            appliedBefore = applied;
            // A discount line met while payments exist and prices still exceed them carries its
            // own negative amount into n. Otherwise a line with nothing unpaid carries 0.
            if (paid.anyPayment && running > netPaid && amount < 0)
                line.notPaidWithDiscounts = amount;
            else if (notPaid <= 0)
                line.notPaidWithDiscounts = 0;
            else
                line.notPaidWithDiscounts = notPaid - appliedHere;
        }
        from = to;
    }

    // One entry per commission, currency and free flag, in the order the
    // lines first name them.
    struct Entry {
        const Word* currency;
        const Word* key;
        int isFree;
        Units a = 0;
        Units n = 0;
    };
    struct Part {
        int order;
        Units a;
        const Word* key;
        std::string text;
    };
    std::vector<std::optional<std::string>> statuses(rows.commissions.size());
    std::vector<Entry> entries;
    std::vector<Part> parts;
    // Lines come grouped by commission, so each commission is one run. A commission without quote
    // lines keeps an empty optional status.
    for (size_t from = 0; from < lines.size();) {
        const std::uint32_t commission = lines[from].commission;
        entries.clear();
        size_t to = from;
        for (; to < lines.size() && lines[to].commission == commission; ++to) {
            const Line& line = lines[to];
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const Entry& e) { return e.key == line.key && e.isFree == line.isFree; });
            if (it == entries.end()) {
                entries.push_back({line.currency, line.key, line.isFree});
                it = entries.end() - 1;
            }
            // a sums the line amounts, discounts included, and n sums what each line leaves
            // unpaid.
            it->a += line.amount;
            it->n += line.notPaidWithDiscounts;
        }
        from = to;

        parts.clear();
        for (const Entry& e : entries) {
            const std::string& currency = e.currency->text;
            std::string text;
            const auto amount = [&](Units k) {
                appendN2(text, k);
                text += ' ';
                text += currency;
            };
            // The cases are checked in order: free; a total under 100, printed bare; n of at least
            // 100 and at least a, NOT PAID; n under 100, Paid; anything else, PART. PAID. Example:
            // a 1000000 with n 300000 prints 700000 paid, of 1000000, missing 300000.
            if (e.isFree == 1) {
                text = "Free ";
                amount(e.a);
            } else if (e.a < 100) {
                amount(e.a);
            } else if (std::llabs(e.n) >= 100 && e.n >= e.a) {
                text = "!!!!!! NOT PAID ";
                amount(e.a);
            } else if (e.n < 100) {
                text = "Paid ";
                amount(e.a);
            } else {
                text = "!!!!!! PART. PAID ";
                amount(e.a - e.n);
                text += " of ";
                amount(e.a);
                text += " (Missing: ";
                amount(e.n);
                text += ')';
            }
            // The sort order mirrors the cases: unpaid 1, part paid 2, paid 3, free 4. An entry
            // under 100 is placed by its n like any other.
            const int order = e.isFree == 1 ? 4 : e.n >= e.a ? 1 : e.n < 100 ? 3 : 2;
            parts.push_back({order, e.a, e.key, std::move(text)});
        }
        // Within one kind, larger amounts come first, and folded currency text breaks ties.
        std::sort(parts.begin(), parts.end(), [](const Part& x, const Part& y) {
            if (x.order != y.order)
                return x.order < y.order;
            if (x.a != y.a)
                return x.a > y.a;
            return x.key->text < y.key->text;
        });
        // parts is not empty here, because the run held at least one line and so made at least one
        // entry.
        std::string joined = std::move(parts.front().text);
        for (size_t p = 1; p < parts.size(); ++p) {
            joined += " + ";
            joined += parts[p].text;
        }
        statuses[commission] = std::move(joined);
    }
    return statuses;
}

} // namespace

bool parseId(std::string_view text, Id& id)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return false;
    // The 32 digits side by side, then eight at a time.
    char digits[32];
    // The groups of 8, 4, 4, 4 and 12 digits are copied into one row of 32, so hex8 always reads
    // eight at a time. hi takes digits 1..16 and lo takes digits 17..32.
    std::memcpy(digits, text.data() + 1, 8);
    std::memcpy(digits + 8, text.data() + 10, 4);
    std::memcpy(digits + 12, text.data() + 15, 4);
    std::memcpy(digits + 16, text.data() + 20, 4);
    std::memcpy(digits + 20, text.data() + 25, 12);
    std::uint64_t bad = 0;
    // Example: "{00000000-0000-0000-0000-000000000001}" gives hi 0 and lo 1.
    const std::uint64_t hi = std::uint64_t(hex8(digits, bad)) << 32 | hex8(digits + 8, bad);
    const std::uint64_t lo = std::uint64_t(hex8(digits + 16, bad)) << 32 | hex8(digits + 24, bad);
    // One check covers all four calls: a bad byte anywhere rejects the text and leaves id
    // untouched.
    if (bad != 0)
        return false;
    id.hi = hi;
    id.lo = lo;
    return true;
}

// Writes exactly 38 characters and no terminating NUL, so callers pass the length 38 along.
void idText(const Id& id, char (&out)[38])
{
    out[0] = '{';
    out[37] = '}';
    int digit = 0;
    for (size_t i = 1; i < 37; ++i) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            out[i] = '-';
            continue;
        }
        // Digits 0..15 come from hi and digits 16..31 from lo, each from the top nibble down. The
        // dash positions do not advance digit.
        const std::uint64_t part = digit < 16 ? id.hi : id.lo;
        out[i] = kHex[(part >> (4 * (15 - digit % 16))) & 0xF];
        ++digit;
    }
}

bool parseDate(std::string_view text, Date& date)
{
    // YYYY-MM-DD HH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return false;
    // The digits join into one YYYYMMDDHHMMSS integer, so comparing two dates numerically orders
    // them as their texts would.
    Date value = 0;
    for (size_t i = 0; i < 19; ++i) {
        if (i == 4 || i == 7 || i == 10 || i == 13 || i == 16)
            continue;
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    date = value;
    return true;
}

void dateText(Date date, char (&out)[19])
{
    // Fills from the right, taking the lowest decimal digit each time, the reverse of parseDate.
    // No NUL is written.
    for (int i = 18; i >= 0; --i) {
        if (i == 4 || i == 7) {
            out[i] = '-';
        } else if (i == 10) {
            out[i] = ' ';
        } else if (i == 13 || i == 16) {
            out[i] = ':';
        } else {
            out[i] = char('0' + date % 10);
            date /= 10;
        }
    }
}

const Word& Words::intern(std::string_view text)
{
    // Each text is stored once. The map key is a view into the Word's own text, which stays in
    // place because the Word lives behind a unique_ptr even when the map rehashes.
    const auto found = m_words.find(text);
    if (found != m_words.end())
        return *found->second;
    auto word = std::make_unique<Word>();
    word->text.assign(text);
    std::string folded(text);
    // Only ASCII A-Z are folded; other bytes stay as they are.
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    Word& w = *word;
    m_words.emplace(std::string_view(w.text), std::move(word));
    // The word is in the map before its folded text is interned, and a lower-case text folds to
    // itself, so the recursion goes at most one level deep.
    w.folded = folded == w.text ? &w : &intern(folded);

    // All flags come from the folded text, so spellings that differ only in A-Z case get the same
    // flags.
    const std::string& f = w.folded->text;
    w.quote = f == "quote";
    w.annot = f == "annot";
    w.idea = f == "idea";
    w.initcm = f == "c td initcm";
    w.fin = f == "fin";
    w.rejected = f == "rejected";
    w.uploadAny = startsWith(f, "upload ");
    w.uploadA = f == "upload a";
    w.uploadC = f == "upload c";
    w.cancel = startsWith(f, "cancel ");
    w.postponed = startsWith(f, "postponed");
    w.onHold = startsWith(f, "on hold");
    // artRank is the 1-based place in this list. artStatus prefers the lower rank among events of
    // the same class and date.
    static const char* const ranked[] = {"c aw hires", "c aw cont", "c td feedback", "c aw sk",
                                         "rejected",   "c aw ack",  "c td initcm",   "idea"};
    for (int i = 0; i < 8; ++i) {
        if (f == ranked[i]) {
            w.artRank = i + 1;
            break;
        }
    }
    // artistRank orders the status events in artistFigures, where the higher rank wins. Three
    // states share rank 1.
    if (f == "deceased") {
        w.artistRank = 4;
        w.artistStatus = "Deceased";
    } else if (f == "end coop") {
        w.artistRank = 3;
        w.artistStatus = "Cooperation ended";
    } else if (f == "stopped") {
        w.artistRank = 2;
        w.artistStatus = "Stopped service";
    } else if (f == "inactive") {
        w.artistRank = 1;
        w.artistStatus = "Inactive";
    } else if (f == "hiatus") {
        w.artistRank = 1;
        w.artistStatus = "Hiatus";
    } else if (f == "recovered" || f == "recover") {
        w.artistRank = 1;
        w.artistStatus = "Recovered";
    }
    return w;
}

double sqliteRound4(double value)
{
    // The engine's own "%.4f", then its way of reading the text back.
    const std::unique_ptr<char, decltype(&sqlite3_free)> text(sqlite3_mprintf("%.4f", value), &sqlite3_free);
    // If the text cannot be allocated, the value is returned unrounded.
    if (!text)
        return value;
    const char* p = text.get();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // Example: 2.5 prints as "2.5000", giving s 25000 and e 4, which engineDecimal strips to 25
    // over 10.
    unsigned long long s = 0;
    int digits = 0;
    int e = 0;
    bool fraction = false;
    for (; *p; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        // More than 18 digits could overflow s, so such texts go to strtod instead.
        if (*p < '0' || *p > '9' || ++digits > 18)
            return std::strtod(text.get(), nullptr); // beyond any amount; the engine's path differs there
        s = s * 10 + unsigned(*p - '0');
        if (fraction)
            ++e;
    }
    // A zero keeps its sign, as the text "-0.0000" does.
    if (s == 0)
        return negative ? -0.0 : 0.0;
    return engineDecimal(s, e, negative);
}

const Word* artStatus(const Event* events, std::size_t count)
{
    // A fin event outranks a cancel event, and both outrank any other state, whatever the dates.
    // Quote, annot and upload events never decide, so nullptr means no other event exists.
    const auto artClass = [](const Word& state) { return state.fin ? 1 : state.cancel ? 2 : 3; };
    const Event* best = nullptr;
    for (const Event* event = events; event != events + count; ++event) {
        const Word& state = *event->state;
        if (state.quote || state.annot || state.uploadAny)
            continue;
        if (!best) {
            best = event;
            continue;
        }
        // Class ascending, date descending, rank ascending, ID descending.
        const int classA = artClass(state);
        const int classB = artClass(*best->state);
        if (classA != classB) {
            if (classA < classB)
                best = event;
            continue;
        }
        if (event->date != best->date) {
            if (event->date > best->date)
                best = event;
            continue;
        }
        if (state.artRank != best->state->artRank) {
            if (state.artRank < best->state->artRank)
                best = event;
            continue;
        }
        // With equal class, date and rank, the larger ID wins.
        if (event->id > best->id)
            best = event;
    }
    return best ? best->state : nullptr;
}

std::vector<CommissionFigures> commissionFigures(const ArtistRows& rows, bool withPayStatus)
{
    const size_t count = rows.commissions.size();
    std::vector<CommissionFigures> figures(count);
    std::vector<std::optional<std::string>> statuses;
    // The payment matching runs only when asked; otherwise no payStatus is set.
    if (withPayStatus)
        statuses = payStatuses(rows);
    std::vector<double> localSums(count, 0.0);
    std::vector<char> anyLocal(count, 0);
    // quote.commission indexes rows.commissions, so the per-commission sums sit in vectors of the
    // same size.
    for (const QuoteRow& quote : rows.quotes) {
        if (quote.hasLocal) {
            localSums[quote.commission] += quote.amountLocal;
            anyLocal[quote.commission] = 1;
        }
    }
    struct UploadFlag {
        long long count = 0;
        bool prohibit = false;
    };
    std::vector<UploadFlag> flagA(count);
    std::vector<UploadFlag> flagC(count);
    for (const UploadRow& upload : rows.uploads) {
        if (!upload.hasUpload)
            continue;
        // Only uploads in the upload a and upload c states count, and one prohibited upload makes
        // the flag Prohibit. Rows without an upload are skipped here, while artistFigures lets
        // them empty a group.
        UploadFlag* flag = upload.state->uploadA ? &flagA[upload.commission]
                           : upload.state->uploadC ? &flagC[upload.commission]
                                                   : nullptr;
        if (!flag)
            continue;
        ++flag->count;
        flag->prohibit = flag->prohibit || upload.prohibit == 1;
    }
    const auto uploadFlag = [](const UploadFlag& flag) {
        return flag.count == 0 ? Upload::No : flag.prohibit ? Upload::Prohibit : Upload::Yes;
    };

    for (size_t c = 0; c < count; ++c) {
        const Commission& commission = rows.commissions[c];
        const Event* events = rows.events.data() + commission.firstEvent;
        CommissionFigures& f = figures[c];
        f.id = commission.id;
        for (const Event* event = events; event != events + commission.eventCount; ++event) {
            const Word& state = *event->state;
            // The start date is the earliest event not in a quote, annot, idea, initcm or upload
            // state. The end date is the latest fin event.
            if (!state.quote && !state.annot && !state.idea && !state.initcm && !state.uploadAny)
                keepMin(f.startDate, event->date);
            if (state.fin)
                keepMax(f.endDate, event->date);
        }
        f.artStatus = artStatus(events, commission.eventCount);
        if (withPayStatus)
            f.payStatus = std::move(statuses[c]);
        // amountLocal stays unset, rather than 0, for a commission without any local amount.
        if (anyLocal[c])
            f.amountLocal = sqliteRound4(localSums[c]);
        f.uploadA = uploadFlag(flagA[c]);
        f.uploadC = uploadFlag(flagC[c]);
    }
    return figures;
}

ArtistFigures artistFigures(const ArtistRows& rows)
{
    ArtistFigures f;

    // Highest rank, then latest date, then the event entered last.
    const Event* chosen = nullptr;
    // The higher artistRank wins, then the later date, then the larger ID. With no artist events,
    // status keeps its default.
    for (const Event& event : rows.artistEvents) {
        if (!chosen) {
            chosen = &event;
            continue;
        }
        const int a = event.state->artistRank;
        const int b = chosen->state->artistRank;
        if (a != b) {
            if (a > b)
                chosen = &event;
        } else if (event.date != chosen->date) {
            if (event.date > chosen->date)
                chosen = &event;
        } else if (event.id > chosen->id) {
            chosen = &event;
        }
    }
    if (chosen)
        f.status = chosen->state->artistStatus;

    // Per commission and upload state: only the upload with the lowest ID
    // counts, and none when an event of that state has no upload.
    struct Group {
        bool empty = false;
        const UploadRow* first = nullptr;
    };
    // There are two slots per commission, at commission * 2 + kind, where kind is 0 for upload a
    // and 1 for upload c. No slots are made when there are no upload rows.
    std::vector<Group> groups(rows.uploads.empty() ? 0 : rows.commissions.size() * 2);
    for (const UploadRow& upload : rows.uploads) {
        const int kind = upload.state->uploadA ? 0 : upload.state->uploadC ? 1 : -1;
        if (kind < 0)
            continue;
        Group& group = groups[upload.commission * 2 + size_t(kind)];
        // Example: an upload a group with uploads U2 and U1, where U1 has the lower ID and is
        // prohibited, adds one to prohibitA and nothing to uploadsA. Any row of that state without
        // an upload drops the whole group.
        if (!upload.hasUpload)
            group.empty = true;
        else if (!group.first || upload.uploadId < group.first->uploadId)
            group.first = &upload;
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        if (group.empty || !group.first)
            continue;
        const bool prohibit = group.first->prohibit == 1;
        long long& count = g % 2 == 0 ? (prohibit ? f.prohibitA : f.uploadsA) : (prohibit ? f.prohibitC : f.uploadsC);
        ++count;
    }

    double localSum = 0.0;
    bool anyLocal = false;
    for (const QuoteRow& quote : rows.quotes) {
        if (quote.hasLocal) {
            localSum += quote.amountLocal;
            anyLocal = true;
        }
    }
    if (anyLocal)
        f.amountTotalLocal = sqliteRound4(localSum);

    f.commissionCount = static_cast<long long>(rows.commissions.size());
    for (const Commission& commission : rows.commissions) {
        const Event* events = rows.events.data() + commission.firstEvent;
        const Word* status = artStatus(events, commission.eventCount);
        // A commission counts as running only when it has an art status that is none of the kinds
        // listed here.
        if (status && !status->fin && !status->idea && !status->initcm && !status->rejected && !status->postponed &&
            !status->onHold && !status->cancel)
            ++f.commissionRunning;
        for (const Event* event = events; event != events + commission.eventCount; ++event) {
            if (isActivityDate(event->date)) {
                keepMin(f.firstUpdateCommission, event->date);
                keepMax(f.lastUpdateCommission, event->date);
            }
        }
    }
    for (const Event& event : rows.artistEvents) {
        if (isActivityDate(event.date)) {
            keepMin(f.firstUpdateArtistEvent, event.date);
            keepMax(f.lastUpdateArtistEvent, event.date);
        }
    }

    // Quoted minus paid per currency, listed by currency.
    struct Debt {
        const Word* key;
        const Word* currency; // as first seen
        Units debt = 0;
    };
    std::vector<Debt> debts;
    // Debts are found by folded currency with a linear search, and the first spelling seen is kept
    // for the text.
    const auto debtOf = [&](const Word* currency) -> Debt& {
        for (Debt& debt : debts) {
            if (debt.key == currency->folded)
                return debt;
        }
        debts.push_back({currency->folded, currency});
        return debts.back();
    };
    for (const QuoteRow& quote : rows.quotes) {
        // Only charged quotes (isFree 0) add to a debt, while every payment subtracts. A negative
        // payment therefore raises the debt.
        if (quote.isFree == 0)
            debtOf(quote.currency).debt += toUnits(quote.amount);
    }
    for (const PaymentRow& payment : rows.payments)
        debtOf(payment.currency).debt -= toUnits(payment.amount);
    std::sort(debts.begin(), debts.end(), [](const Debt& a, const Debt& b) { return a.key->text < b.key->text; });
    for (const Debt& debt : debts) {
        // A balance between -100 and 100 exclusive is left out. Example: quotes of 500000 and
        // payments of 300000 give DEBT 200000 units; payments of 700000 give -200000, written as
        // CREDIT without the sign.
        const bool owed = debt.debt >= 100;
        if (!owed && debt.debt > -100)
            continue;
        if (!f.payStatus.empty())
            f.payStatus += " + ";
        f.payStatus += owed ? "DEBT " : "CREDIT ";
        appendPlain(f.payStatus, owed ? debt.debt : -debt.debt);
        f.payStatus += ' ';
        f.payStatus += debt.currency->text;
    }
    // When no currency is owed either way, the status is OKAY.
    if (f.payStatus.empty())
        f.payStatus = "OKAY";
    return f;
}

} // namespace kestrum::figures
