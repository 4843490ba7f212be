/*
 * Fills a fresh book with made-up rows for the view benches. One seeded Random drives the IdMaker
 * and every choice of parent, date, state and amount, so the order of the draws fixes every row.
 * generateBook inserts mandators, artists, artist events, commissions, commission events, quotes,
 * uploads and payments in that order, each through one prepared Statement reused for every row. It
 * keeps the IDs of earlier tables in vectors so that later rows can point at them. It all runs in
 * one transaction, which is rolled back and the exception rethrown on any failure.
 */
#include "bench/views/BookGenerator.h"

#include <array>
#include <vector>

#include <QDateTime>

#include "db/Connection.h"

namespace kestrum {

namespace {

// splitmix64: small, fast and the same on every platform and library, which
// the standard distributions are not.
class Random {
public:
    // The seed is the whole state: the same seed always gives the same sequence.
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        // Each call moves the state on by a fixed step; the two multiply-and-shift rounds below
        // spread successive states into unrelated outputs.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Answers 0 to n-1 by modulo, e.g. below(100) gives 0 to 99; n of zero or less answers 0
    // without dividing, and still uses no draw.
    int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }
    // Takes one draw: chance(10) is true for 10 of the 100 values, chance(0) never, chance(100)
    // always.
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t m_state;
};

// Time-ordered IDs as the program makes them: a millisecond count in the
// leading twelve digits (here a counter from a fixed instant), then random.
class IdMaker {
public:
    // Holds a reference, so the Random must outlive it; its draws interleave with the generator's
    // other draws, so adding a draw anywhere changes every later ID.
    explicit IdMaker(Random& random) : m_random(random) {}
    QString next()
    {
        // The counter makes the leading twelve hex digits strictly rising (kBaseMs, then kBaseMs +
        // 1, ...), and with fixed widths and upper-case hex the ID strings sort in the order they
        // were made.
        const std::uint64_t ms = kBaseMs + (m_counter++);
        // Two draws per ID: r fills the third and fourth groups, a second draw the last twelve
        // digits.
        const std::uint64_t r = m_random.next();
        return QStringLiteral("{%1-%2-%3-%4-%5}")
            .arg(ms >> 16, 8, 16, QLatin1Char('0'))
            .arg(ms & 0xFFFF, 4, 16, QLatin1Char('0'))
            .arg(r & 0xFFFF, 4, 16, QLatin1Char('0'))
            .arg((r >> 16) & 0xFFFF, 4, 16, QLatin1Char('0'))
            .arg(m_random.next() & 0xFFFFFFFFFFFFULL, 12, 16, QLatin1Char('0'))
            .toUpper();
    }

private:
    static constexpr std::uint64_t kBaseMs = 1700000000000ULL;
    Random& m_random;
    std::uint64_t m_counter = 0;
};

// One call in 400 answers a placeholder, either one with even odds; otherwise a whole minute from
// 2015-01-01 UTC within 11 × 365 days, e.g. a draw of 1440 gives "2015-01-02 00:00:00".
QString randomDate(Random& random)
{
    // Now and then a placeholder date, which the activity dates ignore.
    if (random.below(400) == 0)
        return random.chance(50) ? QStringLiteral("1900-01-01 00:00:00") : QStringLiteral("2999-01-01 00:00:00");
    static const QDateTime first(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
    return first.addSecs(qint64(random.below(11 * 365 * 24 * 60)) * 60)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Whole cents from 1.00 up: with maxWhole 500, below(50000) gives 0 to 49999, plus 100 and divided
// by 100 gives 1.00 to 500.99.
double randomMoney(Random& random, int maxWhole)
{
    return double(random.below(maxWhole * 100) + 100) / 100.0;
}

QString randomCurrency(Random& random)
{
    // About 70 % EUR, 25 % USD and 5 % GBP.
    const int roll = random.below(100);
    return roll < 70 ? QStringLiteral("EUR") : roll < 95 ? QStringLiteral("USD") : QStringLiteral("GBP");
}

// States of every event after a commission's first; "quote" is among them, so later events can
// also be quote events, and three start with "upload ".
const std::array<const char*, 16> kLaterStates = {
    "quote",   "c aw sk",  "c aw hires", "c td feedback", "c aw cont", "fin",      "upload a", "upload c",
    "upload x", "annot",   "idea",       "c td initcm",   "rejected",  "cancel c", "on hold",  "postponed x",
};
const std::array<const char*, 7> kArtistStates = {"annot", "offer", "hiatus", "recover", "inactive", "born", "stopped"};

} // namespace

// The later tables index by `% size.mandators` and `% size.commissions`, so both must be positive
// whenever artists or commission events are asked for.
void generateBook(Connection& connection, const BookSize& size)
{
    Random random(size.seed);
    IdMaker ids(random);
    connection.beginTransaction();
    try {
        Statement mandator(connection, QStringLiteral("INSERT INTO MANDATOR (ID, NAME) VALUES (?, ?)"));
        Statement artist(connection,
                         QStringLiteral("INSERT INTO ARTIST (ID, MANDATOR_ID, NAME, IS_ARTIST) VALUES (?, ?, ?, ?)"));
        Statement artistEvent(connection, QStringLiteral(
            "INSERT INTO ARTIST_EVENT (ID, ARTIST_ID, DATE, STATE) VALUES (?, ?, ?, ?)"));
        Statement commission(connection, QStringLiteral(
            "INSERT INTO COMMISSION (ID, ARTIST_ID, NAME, FOLDER) VALUES (?, ?, ?, NULL)"));
        Statement event(connection, QStringLiteral(
            "INSERT INTO COMMISSION_EVENT (ID, COMMISSION_ID, DATE, STATE) VALUES (?, ?, ?, ?)"));
        Statement quote(connection, QStringLiteral(
            "INSERT INTO QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, AMOUNT_LOCAL, IS_FREE, DESCRIPTION) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        Statement upload(connection, QStringLiteral(
            "INSERT INTO UPLOAD (ID, EVENT_ID, NO, PAGE, URL, PROHIBIT) VALUES (?, ?, ?, 'Pixiv', NULL, ?)"));
        Statement payment(connection, QStringLiteral(
            "INSERT INTO PAYMENT (ID, ARTIST_ID, DATE, AMOUNT, CURRENCY, AMOUNT_LOCAL, AMOUNT_VERIFIED, PAYPROV) "
            "VALUES (?, ?, ?, ?, ?, ?, 1, 'PayPal')"));

        // Reset before binding so that one prepared statement serves every row of its table.
        const auto run = [](Statement& statement, const QVariantList& values) {
            statement.reset();
            statement.bindAll(values);
            statement.step();
        };

        std::vector<QString> mandatorIds;
        for (int m = 0; m < size.mandators; ++m) {
            mandatorIds.push_back(ids.next());
            run(mandator, {mandatorIds.back(), QStringLiteral("Mandator %1").arg(m)});
        }
        std::vector<QString> artistIds;
        for (int a = 0; a < size.artists; ++a) {
            artistIds.push_back(ids.next());
            // Artists go round-robin over the mandators (with two, artists 0 and 2 go to the
            // first, 1 to the second); IS_ARTIST alternates 0, 1 and names pad to five digits,
            // e.g. "Person 00042".
            run(artist, {artistIds.back(), mandatorIds[size_t(a % size.mandators)],
                         QStringLiteral("Person %1").arg(a, 5, 10, QLatin1Char('0')), a % 2});
        }
        for (int e = 0; e < size.artistEvents; ++e) {
            run(artistEvent, {ids.next(), artistIds[size_t(random.below(size.artists))], randomDate(random),
                              QString::fromLatin1(kArtistStates[size_t(random.below(int(kArtistStates.size())))])});
        }
        std::vector<QString> commissionIds;
        for (int c = 0; c < size.commissions; ++c) {
            commissionIds.push_back(ids.next());
            run(commission, {commissionIds.back(), artistIds[size_t(random.below(size.artists))],
                             QStringLiteral("Commission %1").arg(c)});
        }
        // The first round of events gives every commission its quote event.
        std::vector<QString> quoteEvents;
        std::vector<QString> otherEvents;
        std::vector<QString> uploadEvents;
        for (int e = 0; e < size.commissionEvents; ++e) {
            // Event e below size.commissions belongs to commission e and is its quote; later
            // events cycle over the commissions again, so 50000 commissions with 250000 events
            // give each five. Only later events take a draw for their state.
            const QString state = e < size.commissions
                                      ? QStringLiteral("quote")
                                      : QString::fromLatin1(kLaterStates[size_t(random.below(int(kLaterStates.size())))]);
            const QString id = ids.next();
            run(event, {id, commissionIds[size_t(e % size.commissions)], randomDate(random), state});
            if (state == u"quote")
                quoteEvents.push_back(id);
            else
                otherEvents.push_back(id);
            if (state.startsWith(u"upload "))
                uploadEvents.push_back(id);
        }
        for (int q = 0; q < size.quotes; ++q) {
            // A few quote rows stay under events that are no longer quotes.
            const bool stray = !otherEvents.empty() && random.below(50) == 0;
            const QString& eventId = stray ? otherEvents[size_t(random.below(int(otherEvents.size())))]
                                           : quoteEvents[size_t(random.below(int(quoteEvents.size())))];
            const bool discount = random.chance(10);
            const double amount = discount ? -randomMoney(random, 50) : randomMoney(random, 500);
            // About 5 % free, then half of the rest 0 and half NULL; the second chance is drawn
            // only when the first fails.
            const QVariant isFree = random.chance(5) ? QVariant(1) : random.chance(50) ? QVariant(0) : QVariant();
            run(quote, {ids.next(), eventId, q % 5 + 1, amount, randomCurrency(random), amount, isFree,
                        QStringLiteral("Line %1").arg(q)});
        }
        // Skipped outright when no event has an upload state; NO runs 1, 2, 3 and about 10 % are
        // prohibited.
        for (int u = 0; u < size.uploads && !uploadEvents.empty(); ++u) {
            run(upload, {ids.next(), uploadEvents[size_t(random.below(int(uploadEvents.size())))], u % 3 + 1,
                         random.chance(10) ? 1 : 0});
        }
        for (int p = 0; p < size.payments; ++p) {
            // About 5 % of payments are negative, down to -100.99.
            const double amount = random.chance(5) ? -randomMoney(random, 100) : randomMoney(random, 500);
            run(payment, {ids.next(), artistIds[size_t(random.below(size.artists))], randomDate(random), amount,
                          randomCurrency(random), amount});
        }
        connection.commit();
    } catch (...) {
        // Nothing of a half-written book is kept; the caller still sees the original exception.
        connection.rollback();
        throw;
    }
}

} // namespace kestrum
