#include "db/BookFigures.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>

#include "db/SqlFunctions.h"

namespace kestrum::figures {

namespace {

// The comparisons of the views follow the NOCASE collation: ASCII letters
// folded to lower case, everything else as it is.
std::string folded(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

bool isNoCase(const std::string& text, const char* other)
{
    const size_t length = std::char_traits<char>::length(other);
    if (text.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != other[i])
            return false;
    }
    return true;
}

// LIKE 'prefix%': ASCII letters without regard to case.
bool startsNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::char_traits<char>::length(prefix);
    if (text.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

using Units = long long; // ten-thousandths

Units toUnits(double value)
{
    return std::llround(value * 10000.0);
}

// The real that round(x, 4) gives for a value of k ten-thousandths: the
// engine prints "%.4f" and reads the text back with its own parser, which
// strips trailing zeros of the fraction and divides in long double.
double fromUnits(Units k)
{
    if (k == 0)
        return 0.0;
    const bool negative = k < 0;
    unsigned long long s = negative ? 0ULL - static_cast<unsigned long long>(k) : static_cast<unsigned long long>(k);
    int e = 4;
    while (e > 0 && s % 10 == 0) {
        s /= 10;
        --e;
    }
    const long long signedS = negative ? -static_cast<long long>(s) : static_cast<long long>(s);
    if (e == 0)
        return double(signedS);
    long double scale = 1.0;
    for (int i = 0; i < e; ++i)
        scale *= 1.0e+1L;
    return double(signedS / scale);
}

std::string n2(Units k)
{
    return formatAmountN2(fromUnits(k)).toStdString();
}

std::string plain(Units k)
{
    return formatAmountPlain(fromUnits(k)).toStdString();
}

int artClass(const std::string& state)
{
    if (isNoCase(state, "fin"))
        return 1;
    if (startsNoCase(state, "cancel "))
        return 2;
    return 3;
}

int artRank(const std::string& state)
{
    static const char* const ranked[] = {"c aw hires", "c aw cont", "c td feedback", "c aw sk",
                                         "rejected",   "c aw ack",  "c td initcm",   "idea"};
    for (int i = 0; i < 8; ++i) {
        if (isNoCase(state, ranked[i]))
            return i + 1;
    }
    return 9;
}

bool isActivityDate(const std::string& date)
{
    return date >= "1951-01-01" && date < "2090-01-01";
}

void keepMin(Text& current, const std::string& value)
{
    if (!current || value < *current)
        current = value;
}

void keepMax(Text& current, const std::string& value)
{
    if (!current || value > *current)
        current = value;
}

// The payment matching of one artist: the status text of each commission
// that has quote lines.
std::vector<Text> payStatuses(const ArtistRows& rows)
{
    struct Line {
        size_t commission;
        const std::string* eventDate;
        const std::string* eventId;
        const std::string* currency;
        std::string currencyKey;
        int isFree;
        Units amount = 0;
        Units notPaidWithDiscounts = 0;
    };
    // Quote rows netted into one line per event, currency and free flag.
    std::vector<Line> lines;
    std::map<std::tuple<std::string, std::string, int>, size_t> lineOf;
    for (const QuoteRow& quote : rows.quotes) {
        std::string key = folded(quote.currency);
        const auto [it, added] = lineOf.try_emplace(std::make_tuple(quote.eventId, key, quote.isFree), lines.size());
        if (added)
            lines.push_back({quote.commission, &quote.eventDate, &quote.eventId, &quote.currency, std::move(key),
                             quote.isFree});
        lines[it->second].amount += toUnits(quote.amount);
    }

    struct Paid {
        Units paid = 0;
        Units refunded = 0;
        bool anyPayment = false; // TotalPayment is missing without one
    };
    std::map<std::string, Paid> paidIn;
    for (const PaymentRow& payment : rows.payments) {
        Paid& paid = paidIn[folded(payment.currency)];
        const Units amount = toUnits(payment.amount);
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
    std::sort(order.begin(), order.end(), [](const Line* a, const Line* b) {
        if (int c = a->currencyKey.compare(b->currencyKey))
            return c < 0;
        if (int c = a->eventDate->compare(*b->eventDate))
            return c < 0;
        if (int c = a->eventId->compare(*b->eventId))
            return c < 0;
        return a->isFree < b->isFree;
    });
    for (size_t from = 0; from < order.size();) {
        size_t to = from;
        while (to < order.size() && order[to]->currencyKey == order[from]->currencyKey)
            ++to;
        const auto paidIt = paidIn.find(order[from]->currencyKey);
        const Paid paid = paidIt == paidIn.end() ? Paid{} : paidIt->second;
        const Units netPaid = paid.paid - paid.refunded;
        Units running = 0;   // R: prices so far
        Units discounts = 0; // D
        Units unpaid = 0;    // U
        Units appliedBefore = 0;
        for (size_t i = from; i < to; ++i) {
            Line& line = *order[i];
            const Units amount = line.amount;
            if (line.isFree == 0 && amount >= 0)
                running += amount;
            Units notPaid = 0;
            if (line.isFree != 1 && amount >= 0) {
                const Units open = running - netPaid;
                notPaid = open >= amount ? amount : open < 100 ? 0 : open;
            }
            if (line.isFree == 0 && amount < 0)
                discounts -= amount;
            if (notPaid > 0)
                unpaid += notPaid;
            const Units applied = std::min(discounts, unpaid);
            const Units appliedHere = applied - appliedBefore;
            appliedBefore = applied;
            if (paid.anyPayment && running > netPaid && amount < 0)
                line.notPaidWithDiscounts = amount;
            else if (notPaid <= 0)
                line.notPaidWithDiscounts = 0;
            else
                line.notPaidWithDiscounts = notPaid - appliedHere;
        }
        from = to;
    }

    // One entry per commission, currency and free flag.
    struct Entry {
        const std::string* currency;
        std::string currencyKey;
        int isFree;
        Units a = 0;
        Units n = 0;
    };
    std::vector<std::vector<Entry>> entries(rows.commissions.size());
    for (const Line& line : lines) {
        std::vector<Entry>& list = entries[line.commission];
        auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) {
            return e.currencyKey == line.currencyKey && e.isFree == line.isFree;
        });
        if (it == list.end()) {
            list.push_back({line.currency, line.currencyKey, line.isFree});
            it = list.end() - 1;
        }
        it->a += line.amount;
        it->n += line.notPaidWithDiscounts;
    }

    std::vector<Text> statuses(rows.commissions.size());
    for (size_t c = 0; c < entries.size(); ++c) {
        if (entries[c].empty())
            continue;
        struct Part {
            int order;
            Units a;
            const std::string* currencyKey;
            std::string text;
        };
        std::vector<Part> parts;
        for (const Entry& e : entries[c]) {
            const std::string currency = ' ' + *e.currency;
            std::string text;
            if (e.isFree == 1)
                text = "Free " + n2(e.a) + currency;
            else if (e.a < 100)
                text = n2(e.a) + currency;
            else if (std::llabs(e.n) >= 100 && e.n >= e.a)
                text = "!!!!!! NOT PAID " + n2(e.a) + currency;
            else if (e.n < 100)
                text = "Paid " + n2(e.a) + currency;
            else
                text = "!!!!!! PART. PAID " + n2(e.a - e.n) + currency + " of " + n2(e.a) + currency +
                       " (Missing: " + n2(e.n) + currency + ')';
            const int order = e.isFree == 1 ? 4 : e.n >= e.a ? 1 : e.n < 100 ? 3 : 2;
            parts.push_back({order, e.a, &e.currencyKey, std::move(text)});
        }
        std::sort(parts.begin(), parts.end(), [](const Part& x, const Part& y) {
            if (x.order != y.order)
                return x.order < y.order;
            if (x.a != y.a)
                return x.a > y.a;
            return *x.currencyKey < *y.currencyKey;
        });
        std::string joined;
        for (const Part& part : parts) {
            if (!joined.empty())
                joined += " + ";
            joined += part.text;
        }
        statuses[c] = std::move(joined);
    }
    return statuses;
}

} // namespace

double sqliteRound4(double value)
{
    // The engine's own "%.4f", then its way of reading the text back.
    const std::unique_ptr<char, decltype(&sqlite3_free)> text(sqlite3_mprintf("%.4f", value), &sqlite3_free);
    if (!text)
        return value;
    const char* p = text.get();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    unsigned long long s = 0;
    int digits = 0;
    int e = 0;
    bool fraction = false;
    for (; *p; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        if (*p < '0' || *p > '9' || ++digits > 18)
            return std::strtod(text.get(), nullptr); // beyond any amount; the engine's path differs there
        s = s * 10 + unsigned(*p - '0');
        if (fraction)
            ++e;
    }
    if (s == 0)
        return negative ? -0.0 : 0.0;
    while (e > 0 && s % 10 == 0) {
        s /= 10;
        --e;
    }
    const long long signedS = negative ? -static_cast<long long>(s) : static_cast<long long>(s);
    if (e == 0)
        return double(signedS);
    long double scale = 1.0;
    for (int i = 0; i < e; ++i)
        scale *= 1.0e+1L;
    return double(signedS / scale);
}

Text artStatus(const std::vector<Event>& events)
{
    const Event* best = nullptr;
    for (const Event& event : events) {
        if (isNoCase(event.state, "quote") || isNoCase(event.state, "annot") || startsNoCase(event.state, "upload "))
            continue;
        if (!best) {
            best = &event;
            continue;
        }
        // Class ascending, date descending, rank ascending, ID descending.
        const int classA = artClass(event.state);
        const int classB = artClass(best->state);
        if (classA != classB) {
            if (classA < classB)
                best = &event;
            continue;
        }
        if (int c = event.date.compare(best->date)) {
            if (c > 0)
                best = &event;
            continue;
        }
        const int rankA = artRank(event.state);
        const int rankB = artRank(best->state);
        if (rankA != rankB) {
            if (rankA < rankB)
                best = &event;
            continue;
        }
        if (event.id > best->id)
            best = &event;
    }
    return best ? Text(best->state) : Text();
}

std::vector<CommissionFigures> commissionFigures(const ArtistRows& rows)
{
    std::vector<CommissionFigures> figures(rows.commissions.size());
    std::vector<Text> statuses = payStatuses(rows);
    std::vector<double> localSums(rows.commissions.size(), 0.0);
    std::vector<bool> anyLocal(rows.commissions.size(), false);
    for (const QuoteRow& quote : rows.quotes) {
        if (quote.amountLocal) {
            localSums[quote.commission] += *quote.amountLocal;
            anyLocal[quote.commission] = true;
        }
    }
    struct UploadFlag {
        long long count = 0;
        bool prohibit = false;
    };
    std::vector<UploadFlag> flagA(rows.commissions.size());
    std::vector<UploadFlag> flagC(rows.commissions.size());
    for (const UploadRow& upload : rows.uploads) {
        if (upload.uploadId.empty())
            continue;
        UploadFlag* flag = isNoCase(upload.state, "upload a") ? &flagA[upload.commission]
                           : isNoCase(upload.state, "upload c") ? &flagC[upload.commission]
                                                               : nullptr;
        if (!flag)
            continue;
        ++flag->count;
        flag->prohibit = flag->prohibit || upload.prohibit == 1;
    }
    const auto uploadText = [](const UploadFlag& flag) {
        return flag.count == 0 ? std::string("No") : flag.prohibit ? std::string("Prohibit") : std::string("Yes");
    };

    for (size_t c = 0; c < rows.commissions.size(); ++c) {
        const Commission& commission = rows.commissions[c];
        CommissionFigures& f = figures[c];
        f.id = commission.id;
        for (const Event& event : commission.events) {
            const std::string& state = event.state;
            if (!isNoCase(state, "quote") && !isNoCase(state, "annot") && !isNoCase(state, "idea") &&
                !isNoCase(state, "c td initcm") && !startsNoCase(state, "upload "))
                keepMin(f.startDate, event.date);
            if (isNoCase(state, "fin"))
                keepMax(f.endDate, event.date);
        }
        f.artStatus = artStatus(commission.events);
        f.payStatus = std::move(statuses[c]);
        if (anyLocal[c])
            f.amountLocal = sqliteRound4(localSums[c]);
        f.uploadA = uploadText(flagA[c]);
        f.uploadC = uploadText(flagC[c]);
    }
    return figures;
}

ArtistFigures artistFigures(const ArtistRows& rows)
{
    ArtistFigures f;

    // Highest rank, then latest date, then the event entered last.
    const auto rank = [](const std::string& state) {
        if (isNoCase(state, "deceased"))
            return 4;
        if (isNoCase(state, "end coop"))
            return 3;
        if (isNoCase(state, "stopped"))
            return 2;
        if (isNoCase(state, "inactive") || isNoCase(state, "hiatus") || isNoCase(state, "recovered") ||
            isNoCase(state, "recover"))
            return 1;
        return 0;
    };
    const Event* chosen = nullptr;
    for (const Event& event : rows.artistEvents) {
        if (!chosen) {
            chosen = &event;
            continue;
        }
        const int a = rank(event.state);
        const int b = rank(chosen->state);
        if (a != b) {
            if (a > b)
                chosen = &event;
        } else if (int c = event.date.compare(chosen->date)) {
            if (c > 0)
                chosen = &event;
        } else if (event.id > chosen->id) {
            chosen = &event;
        }
    }
    f.status = "Active";
    if (chosen) {
        const std::string& state = chosen->state;
        if (isNoCase(state, "deceased"))
            f.status = "Deceased";
        else if (isNoCase(state, "end coop"))
            f.status = "Cooperation ended";
        else if (isNoCase(state, "stopped"))
            f.status = "Stopped service";
        else if (isNoCase(state, "inactive"))
            f.status = "Inactive";
        else if (isNoCase(state, "hiatus"))
            f.status = "Hiatus";
        else if (isNoCase(state, "recovered") || isNoCase(state, "recover"))
            f.status = "Recovered";
    }

    // Per commission and upload state: only the upload with the lowest ID
    // counts, and none when an event of that state has no upload.
    struct Group {
        bool empty = false;
        const UploadRow* first = nullptr;
    };
    std::map<std::pair<size_t, int>, Group> groups;
    for (const UploadRow& upload : rows.uploads) {
        const int kind = isNoCase(upload.state, "upload a") ? 0 : isNoCase(upload.state, "upload c") ? 1 : -1;
        if (kind < 0)
            continue;
        Group& group = groups[{upload.commission, kind}];
        if (upload.uploadId.empty())
            group.empty = true;
        else if (!group.first || upload.uploadId < group.first->uploadId)
            group.first = &upload;
    }
    for (const auto& [key, group] : groups) {
        if (group.empty || !group.first)
            continue;
        const bool prohibit = group.first->prohibit == 1;
        long long& count = key.second == 0 ? (prohibit ? f.prohibitA : f.uploadsA)
                                           : (prohibit ? f.prohibitC : f.uploadsC);
        ++count;
    }

    double localSum = 0.0;
    bool anyLocal = false;
    for (const QuoteRow& quote : rows.quotes) {
        if (quote.amountLocal) {
            localSum += *quote.amountLocal;
            anyLocal = true;
        }
    }
    if (anyLocal)
        f.amountTotalLocal = sqliteRound4(localSum);

    f.commissionCount = static_cast<long long>(rows.commissions.size());
    for (const Commission& commission : rows.commissions) {
        const Text status = artStatus(commission.events);
        if (status && !isNoCase(*status, "fin") && !isNoCase(*status, "idea") && !isNoCase(*status, "c td initcm") &&
            !isNoCase(*status, "rejected") && !startsNoCase(*status, "postponed") && !startsNoCase(*status, "on hold") &&
            !startsNoCase(*status, "cancel "))
            ++f.commissionRunning;
        for (const Event& event : commission.events) {
            if (isActivityDate(event.date)) {
                keepMin(f.firstUpdateCommission, event.date);
                keepMax(f.lastUpdateCommission, event.date);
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
        const std::string* currency;
        Units debt = 0;
    };
    std::map<std::string, Debt> debts;
    for (const QuoteRow& quote : rows.quotes) {
        if (quote.isFree != 0)
            continue;
        Debt& debt = debts.try_emplace(folded(quote.currency), Debt{&quote.currency}).first->second;
        debt.debt += toUnits(quote.amount);
    }
    for (const PaymentRow& payment : rows.payments) {
        Debt& debt = debts.try_emplace(folded(payment.currency), Debt{&payment.currency}).first->second;
        debt.debt -= toUnits(payment.amount);
    }
    for (const auto& [key, debt] : debts) {
        std::string text;
        if (debt.debt >= 100)
            text = "DEBT " + plain(debt.debt) + ' ' + *debt.currency;
        else if (debt.debt <= -100)
            text = "CREDIT " + plain(-debt.debt) + ' ' + *debt.currency;
        else
            continue;
        if (!f.payStatus.empty())
            f.payStatus += " + ";
        f.payStatus += text;
    }
    if (f.payStatus.empty())
        f.payStatus = "OKAY";
    return f;
}

} // namespace kestrum::figures
