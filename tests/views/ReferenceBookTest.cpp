// The computed views against their frozen first form (ReferenceViews.h) on
// books made to hit every rule: ties in dates, several currencies, refunds,
// partial payments, discounts, free and unflagged lines, quote rows under
// other events, placeholder dates, commissions without artist, states in
// other letter cases; then thousands of random inserts, edits and deletes,
// compared after each batch.
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "bench/views/BookGenerator.h"
#include "db/ConnHelper.h"
#include "tests/views/BookBuilder.h"
#include "tests/views/ReferenceViews.h"

using namespace kestrum;

namespace {

// Repeatable generator: each call advances the state by a fixed constant and scrambles it with
// shifts and multiplications, so one seed always yields the same book and the same changes, and a
// failing seed can be rerun.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Remainder of one draw, in [0, n); zero or negative n gives 0 without drawing. For example,
    // below(16) is next() % 16, which selects the case in change.
    int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }
    // chance(30) is true when a draw in 0..99 is below 30, about three times in ten.
    bool chance(int percent) { return below(100) < percent; }
    // Picks uniformly by index, so duplicated entries such as the repeated date and the three
    // "quote" states come up more often.
    template <typename T, size_t N>
    const T& pick(const std::array<T, N>& list) { return list[size_t(below(int(N)))]; }

private:
    std::uint64_t m_state;
};

// Few dates, so that many events tie; the placeholders and the edges of the
// activity years among them.
const std::array<const char*, 10> kDates = {
    "2024-01-10 00:00:00", "2024-01-10 00:00:00", "2024-01-10 12:00:00", "2024-02-01 00:00:00",
    "2023-12-31 23:59:59", "1900-01-01 00:00:00", "2999-01-01 00:00:00", "1951-01-01 00:00:00",
    "2089-12-31 23:59:59", "2090-01-01 00:00:00"};
// Near misses such as "Fin", "Upload A", "on holdx" and "upload x" sit beside the exact states, so
// rules that match exactly and rules that ignore case both meet cases on either side.
const std::array<const char*, 24> kStates = {
    "quote", "quote", "quote", "annot", "idea", "c td initcm", "fin", "Fin", "c aw hires", "c aw cont",
    "c td feedback", "c aw sk", "rejected", "c aw ack", "upload a", "upload c", "Upload A", "upload x",
    "cancel c", "CANCEL x", "postponed", "postponed x", "on hold", "on holdx"};
const std::array<const char*, 11> kArtistStates = {"deceased", "end coop", "stopped", "inactive", "hiatus",
                                                   "recovered", "recover", "Hiatus", "born", "offer", "annot"};
// Amounts with four decimals, sums such as 0.1 + 0.2, and differences just
// below and above a cent.
const std::array<double, 14> kAmounts = {100, 50, 20, 0.1, 0.2, 0.3, 99.995, 100.0001, 33.3333, 0, 12.5, 0.0049,
                                         0.01, 250.75};
const std::array<const char*, 3> kCurrencies = {"EUR", "USD", "GBP"};

// The literals are ASCII, so a Latin-1 conversion keeps them exactly as written.
QString text(const char* latin1)
{
    return QString::fromLatin1(latin1);
}

// Every child row takes its parent from the rows already in the book, through any or a filtered
// query, and the insert is skipped when no parent exists.
class VariedBook {
public:
    VariedBook(Connection& connection, std::uint64_t seed) : m_connection(connection), m_random(seed) {}

    // The order is needed: mandators before artists, commissions before events, and events before
    // the quotes and uploads that look them up. write(8, 30) gives 2 mandators, 8 artists, 30
    // commissions, 120 events, then at most 90 quotes, 30 uploads, 24 payments and 16 artist
    // events.
    void write(int artists, int commissions)
    {
        // The two mandator IDs are kept so that addArtist can attach each artist to one of them.
        for (int m = 0; m < 2; ++m)
            m_mandators.push_back(insert("MANDATOR (ID, NAME) VALUES (?, ?)", {id(), QStringLiteral("M%1").arg(m)}));
        for (int a = 0; a < artists; ++a)
            addArtist();
        for (int c = 0; c < commissions; ++c)
            addCommission();
        for (int i = 0; i < commissions * 4; ++i)
            addEvent();
        for (int i = 0; i < commissions * 3; ++i)
            addQuote();
        for (int i = 0; i < commissions; ++i)
            addUpload();
        for (int i = 0; i < artists * 3; ++i)
            addPayment();
        for (int i = 0; i < artists * 2; ++i)
            addArtistEvent();
    }

    // One random insert, edit or delete.
    void change()
    {
        // Sixteen equally likely cases: inserts take 8, edits 5, and deletes of events and
        // payments 2. Case 15 alone splits into a commission delete (30%) or an upload flag flip.
        switch (m_random.below(16)) {
        case 0: addCommission(); break;
        case 1: case 2: addEvent(); break;
        case 3: case 4: addQuote(); break;
        case 5: addUpload(); break;
        case 6: addPayment(); break;
        case 7: addArtistEvent(); break;
        case 8:
            // When the table is empty, any yields NULL, and WHERE ID = NULL matches no row, so the
            // statement changes nothing.
            exec("UPDATE COMMISSION_EVENT SET STATE = ? WHERE ID = ?", {text(m_random.pick(kStates)), any("COMMISSION_EVENT")});
            break;
        case 9:
            exec("UPDATE COMMISSION_EVENT SET DATE = ? WHERE ID = ?", {text(m_random.pick(kDates)), any("COMMISSION_EVENT")});
            break;
        case 10:
            exec("UPDATE QUOTE SET AMOUNT = ?, IS_FREE = ?, CURRENCY = ? WHERE ID = ?",
                 {amount(), isFree(), text(m_random.pick(kCurrencies)), any("QUOTE")});
            break;
        case 11: exec("UPDATE PAYMENT SET AMOUNT = ? WHERE ID = ?", {amount(), any("PAYMENT")}); break;
        // artistOrNone can set NULL, so a commission can lose its artist after it was written.
        case 12: exec("UPDATE COMMISSION SET ARTIST_ID = ? WHERE ID = ?", {artistOrNone(), any("COMMISSION")}); break;
        case 13: exec("DELETE FROM COMMISSION_EVENT WHERE ID = ?", {any("COMMISSION_EVENT")}); break;
        case 14: exec("DELETE FROM PAYMENT WHERE ID = ?", {any("PAYMENT")}); break;
        default:
            if (m_random.chance(30))
                exec("DELETE FROM COMMISSION WHERE ID = ?", {any("COMMISSION")});
            else
                exec("UPDATE UPLOAD SET PROHIBIT = 1 - PROHIBIT WHERE ID = ?", {any("UPLOAD")});
        }
    }

private:
    // Random IDs, so that the order of entry says nothing about the order of IDs.
    QString id()
    {
        // Five groups of 8, 4, 4, 4 and 12 hex digits, zero-padded, upper-cased and put in braces.
        return QStringLiteral("{%1-%2-%3-%4-%5}")
            .arg(m_random.next() & 0xFFFFFFFF, 8, 16, QLatin1Char('0'))
            .arg(m_random.next() & 0xFFFF, 4, 16, QLatin1Char('0'))
            .arg(m_random.next() & 0xFFFF, 4, 16, QLatin1Char('0'))
            .arg(m_random.next() & 0xFFFF, 4, 16, QLatin1Char('0'))
            .arg(m_random.next() & 0xFFFFFFFFFFFFULL, 12, 16, QLatin1Char('0'))
            .toUpper();
    }
    // A value from kAmounts, negated one time in five to make refunds.
    QVariant amount()
    {
        const double value = m_random.pick(kAmounts);
        return m_random.chance(20) ? -value : value;
    }
    // About 10% flagged free (1), 45% not free (0) and 45% NULL, so unflagged lines occur.
    QVariant isFree() { return m_random.chance(10) ? QVariant(1) : m_random.chance(50) ? QVariant(0) : QVariant(); }
    // Prefixes INSERT INTO and returns the first bound value, which each caller passes as the new
    // row's ID.
    QString insert(const char* into, const QVariantList& values)
    {
        exec(QByteArray("INSERT INTO ").append(into).constData(), values);
        return values.first().toString();
    }
    void exec(const char* sql, const QVariantList& values)
    {
        ExecSql(m_connection, QString::fromLatin1(sql), values);
    }
    QVariant any(const char* table)
    {
        // The draw is shifted right by two to fit a positive qlonglong and is taken modulo the row
        // count. With 5 rows and a draw of 12, the offset is 2, which is the third-smallest ID. On
        // an empty table, max(1, 0) avoids a modulo by zero and no row comes back, which callers
        // test with isNull.
        return GetScalar(m_connection,
                         QStringLiteral("SELECT ID FROM %1 ORDER BY ID LIMIT 1 OFFSET abs(?) % max(1, (SELECT count(*) FROM %1))")
                             .arg(QLatin1String(table)),
                         {qlonglong(m_random.next() >> 2)});
    }
    // Eight times in a hundred the result is NULL, which makes commissions without an artist.
    QVariant artistOrNone() { return m_random.chance(8) ? QVariant() : any("ARTIST"); }

    void addArtist()
    {
        // IS_ARTIST is 0 or 1 at random, and names P0 to P999 can repeat.
        insert("ARTIST (ID, MANDATOR_ID, NAME, IS_ARTIST) VALUES (?, ?, ?, ?)",
               {id(), m_mandators[size_t(m_random.below(2))], QStringLiteral("P%1").arg(m_random.below(1000)),
                m_random.below(2)});
    }
    void addCommission()
    {
        insert("COMMISSION (ID, ARTIST_ID, NAME) VALUES (?, ?, ?)",
               {id(), artistOrNone(), m_random.chance(5) ? QVariant() : QVariant(QStringLiteral("C%1").arg(m_random.below(1000)))});
    }
    void addEvent()
    {
        const QVariant commission = any("COMMISSION");
        if (!commission.isNull())
            insert("COMMISSION_EVENT (ID, COMMISSION_ID, DATE, STATE) VALUES (?, ?, ?, ?)",
                   {id(), commission, text(m_random.pick(kDates)), text(m_random.pick(kStates))});
    }
    void addQuote()
    {
        // Mostly under quote events; a few under events of other states.
        const QVariant event = m_random.chance(90)
            ? GetScalar(m_connection, QStringLiteral("SELECT ID FROM COMMISSION_EVENT WHERE STATE = 'quote' ORDER BY ID "
                                                     "LIMIT 1 OFFSET ? % max(1, (SELECT count(*) FROM COMMISSION_EVENT "
                                                     "WHERE STATE = 'quote'))"), {qlonglong(m_random.below(1 << 20))})
            : any("COMMISSION_EVENT");
        if (event.isNull())
            return;
        const double value = m_random.pick(kAmounts);
        // AMOUNT_LOCAL is twice the amount, or NULL three times in ten. The sign flip below
        // applies only to AMOUNT, so a negated quote keeps a positive local amount.
        const QVariant local = m_random.chance(30) ? QVariant() : QVariant(value * 2);
        insert("QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, AMOUNT_LOCAL, IS_FREE) VALUES (?, ?, 1, ?, ?, ?, ?)",
               {id(), event, m_random.chance(15) ? -value : value, text(m_random.pick(kCurrencies)), local, isFree()});
    }
    void addUpload()
    {
        // SQLite's default LIKE ignores ASCII case, so this also finds "Upload A" and the near
        // miss "upload x".
        const QVariant event = GetScalar(m_connection, QStringLiteral(
            "SELECT ID FROM COMMISSION_EVENT WHERE STATE LIKE 'upload %' ORDER BY ID LIMIT 1 OFFSET ? % "
            "max(1, (SELECT count(*) FROM COMMISSION_EVENT WHERE STATE LIKE 'upload %'))"),
            {qlonglong(m_random.below(1 << 20))});
        if (!event.isNull())
            insert("UPLOAD (ID, EVENT_ID, NO, PROHIBIT) VALUES (?, ?, 1, ?)", {id(), event, m_random.chance(30) ? 1 : 0});
    }
    void addPayment()
    {
        const QVariant artist = any("ARTIST");
        // Payment currency and sign are drawn on their own, so payments can differ from the
        // artist's quote currencies and can be negative.
        if (!artist.isNull())
            insert("PAYMENT (ID, ARTIST_ID, DATE, AMOUNT, CURRENCY) VALUES (?, ?, ?, ?, ?)",
                   {id(), artist, text(m_random.pick(kDates)), amount(), text(m_random.pick(kCurrencies))});
    }
    void addArtistEvent()
    {
        const QVariant artist = any("ARTIST");
        if (!artist.isNull())
            insert("ARTIST_EVENT (ID, ARTIST_ID, DATE, STATE) VALUES (?, ?, ?, ?)",
                   {id(), artist, text(m_random.pick(kDates)), text(m_random.pick(kArtistStates))});
    }

    Connection& m_connection;
    Random m_random;
    std::vector<QString> m_mandators;
};

// The test parameter is the seed of the varied book.
class ReferenceBook : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceBook, RandomChangesKeepTheViewsEqual)
{
    BookBuilder book;
    VariedBook varied(book.connection(), std::uint64_t(GetParam()));
    varied.write(8, 30);
    // ASSERT ends the test when the freshly written book already differs, because every later
    // batch would build on it.
    ASSERT_EQ(expectViewsMatchReference(book.connection(), QStringLiteral("written")), 0);
    // The book is varied enough only when the rules' main outcomes occur.
    EXPECT_GT(book.scalar(QStringLiteral("SELECT count(*) FROM vw_COMMISSION WHERE PAY_STATUS LIKE '%PART. PAID%' "
                                         "OR PAY_STATUS LIKE '%NOT PAID%'")).toInt(), 0);
    // There must also be at least one artist whose payment status shows a credit.
    EXPECT_GT(book.scalar(QStringLiteral("SELECT count(*) FROM vw_ARTIST WHERE PAY_STATUS LIKE '%CREDIT%'")).toInt(), 0);
    // 15 batches of 70 changes, 1050 in all, are compared after each batch. The loop stops at the
    // first batch with differences, so one fault does not flood the log.
    for (int batch = 0; batch < 15; ++batch) {
        for (int change = 0; change < 70; ++change)
            varied.change();
        if (expectViewsMatchReference(book.connection(), QStringLiteral("batch %1").arg(batch)) > 0)
            break;
    }
}

// Four seeds, each a separate repeatable book.
INSTANTIATE_TEST_SUITE_P(Seeds, ReferenceBook, ::testing::Values(1, 2, 3, 4));

// The generator of the benchmark book, at a small size and several seeds.
TEST(ReferenceBook, GeneratedBooks)
{
    for (std::uint64_t seed : {20260101ULL, 7ULL, 99ULL}) {
        BookBuilder book;
        BookSize size;
        size.mandators = 2;
        size.artists = 30;
        size.artistEvents = 60;
        size.commissions = 300;
        size.commissionEvents = 1500;
        size.quotes = 700;
        size.uploads = 300;
        size.payments = 500;
        size.seed = seed;
        // The same comparison as the random test, but on the benchmark generator's data, at about
        // a hundredth of the sizes used below.
        generateBook(book.connection(), size);
        EXPECT_EQ(expectViewsMatchReference(book.connection(), QStringLiteral("seed %1").arg(seed)), 0);
    }
}

// Many small mandators: a read of one mandator takes the rest of that
// mandator's rows at once, a read of everything goes mandator by mandator
// and then to the whole book.
TEST(ReferenceBook, GeneratedBookOfManyMandators)
{
    BookBuilder book;
    BookSize size;
    size.mandators = 6;
    size.artists = 90;
    size.artistEvents = 150;
    size.commissions = 700;
    size.commissionEvents = 3000;
    size.quotes = 1500;
    size.uploads = 600;
    size.payments = 1000;
    size.seed = 5;
    generateBook(book.connection(), size);
    // Six mandators split the 700 commissions, so each mandator-filtered read covers many small
    // groups.
    EXPECT_EQ(expectViewsMatchReference(book.connection(), QStringLiteral("six mandators")), 0);
}

} // namespace
