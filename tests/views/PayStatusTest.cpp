// Payment status of commissions (vw_COMMISSION.PAY_STATUS) and artists
// (vw_ARTIST.PAY_STATUS) on small books of one artist. Every expected text is
// written out here.
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bench/views/BookGenerator.h"
#include "db/ConnHelper.h"
#include "tests/views/BookBuilder.h"
#include "tests/views/ReferenceViews.h"

using namespace kestrum;

namespace {

// Marks a missing IS_FREE; the test binds it as a null QVariant, while 0 and 1 are bound as given.
constexpr int kNull = -1; // IS_FREE left empty

// One quote line; isFree defaults to 0, which makes it a priced line.
struct Line {
    double amount;
    const char* currency;
    int isFree = 0;
};

// A dated event of one commission, named by its letter, with its quote lines. The state defaults
// to quote; lines under any other state are left out of the payment status, as
// QuoteUnderAnotherEventCountsNowhere shows.
struct QuoteEvent {
    const char* commission;
    const char* date;
    std::vector<Line> lines;
    const char* state = "quote";
};

// A payment of the single artist; every payment is entered on 2024-06-01, later than every event
// date in the cases.
struct Payment {
    double amount;
    const char* currency;
};

// The PAY_STATUS text that one commission, named by its letter, must show.
struct Expected {
    const char* commission;
    const char* payStatus; // nullptr: missing
};

// One book: its commissions and events, the artist's payments, the texts expected per commission,
// and the artist's overall text.
struct PayCase {
    const char* name;
    std::vector<const char*> commissions; // made in this order
    std::vector<QuoteEvent> events;       // made in this order
    std::vector<Payment> payments;
    std::vector<Expected> expected;
    // Parts are joined by " + ", each being DEBT or CREDIT with an amount and a currency, or OKAY
    // when nothing is open.
    const char* artistPayStatus;
};

// Gives gtest only the case name to print.
void PrintTo(const PayCase& c, std::ostream* os)
{
    *os << c.name;
}

// Built once on first call and kept for the life of the process, so ValuesIn can read from it.
const std::vector<PayCase>& payCases()
{
    // Worked examples: in OldestFirstAcrossCommissions, 120 EUR pays X's 100 first and leaves 20
    // for Y's 50, so Y misses 30 and the artist owes 30. In LaterDiscountAfterOverpayment, the
    // price is 100 - 20 = 80; the 90 paid covers it and leaves 10 as credit. In
    // DifferenceBelowOneCent, 100 - 99.995 = 0.005 is under a cent, so the quote shows as paid and
    // the artist as OKAY. Artist amounts are shown without thousands grouping, commission amounts
    // with it.
    static const std::vector<PayCase> cases = {
        {"NoQuoteLine", {"X"}, {}, {}, {{"X", nullptr}}, "OKAY"},
        {"LinesSummingToZero", {"X"}, {{"X", "2024-01-10", {{20, "EUR"}, {-20, "EUR"}}}}, {}, {{"X", "0.00 EUR"}}, "OKAY"},
        {"OnlyADiscount", {"X"}, {{"X", "2024-01-10", {{-20, "EUR"}}}}, {}, {{"X", "-20.00 EUR"}}, "CREDIT 20.00 EUR"},
        {"OnlyFreeLines", {"X"}, {{"X", "2024-01-10", {{20, "EUR", 1}}}}, {}, {{"X", "Free 20.00 EUR"}}, "OKAY"},
        {"OldestFirstAcrossCommissions",
         {"X", "Y"},
         {{"X", "2024-01-10", {{100, "EUR"}}}, {"Y", "2024-02-10", {{50, "EUR"}}}},
         {{120, "EUR"}},
         {{"X", "Paid 100.00 EUR"}, {"Y", "!!!!!! PART. PAID 20.00 EUR of 50.00 EUR (Missing: 30.00 EUR)"}},
         "DEBT 30.00 EUR"},
        {"OldestByDateNotByEntry",
         {"Y", "X"},
         {{"Y", "2024-02-10", {{50, "EUR"}}}, {"X", "2024-01-10", {{100, "EUR"}}}},
         {{120, "EUR"}},
         {{"X", "Paid 100.00 EUR"}, {"Y", "!!!!!! PART. PAID 20.00 EUR of 50.00 EUR (Missing: 30.00 EUR)"}},
         "DEBT 30.00 EUR"},
        {"SameDateOrderedByEventId",
         {"X", "Y"},
         {{"X", "2024-01-10", {{100, "EUR"}}}, {"Y", "2024-01-10", {{100, "EUR"}}}},
         {{100, "EUR"}},
         {{"X", "Paid 100.00 EUR"}, {"Y", "!!!!!! NOT PAID 100.00 EUR"}},
         "DEBT 100.00 EUR"},
        {"LaterDiscountPartlyPaid",
         {"X"},
         {{"X", "2024-01-10", {{100, "EUR"}}}, {"X", "2024-03-10", {{-20, "EUR"}}}},
         {{10, "EUR"}},
         {{"X", "!!!!!! PART. PAID 10.00 EUR of 80.00 EUR (Missing: 70.00 EUR)"}},
         "DEBT 70.00 EUR"},
        {"LaterDiscountAfterOverpayment",
         {"X"},
         {{"X", "2024-01-10", {{100, "EUR"}}}, {"X", "2024-03-10", {{-20, "EUR"}}}},
         {{90, "EUR"}},
         {{"X", "Paid 80.00 EUR"}},
         "CREDIT 10.00 EUR"},
        {"LaterDiscountExactlyPaid",
         {"X"},
         {{"X", "2024-01-10", {{100, "EUR"}}}, {"X", "2024-03-10", {{-20, "EUR"}}}},
         {{80, "EUR"}},
         {{"X", "Paid 80.00 EUR"}},
         "OKAY"},
        {"LaterDiscountUnpaid",
         {"X"},
         {{"X", "2024-01-10", {{100, "EUR"}}}, {"X", "2024-03-10", {{-20, "EUR"}}}},
         {},
         {{"X", "!!!!!! NOT PAID 80.00 EUR"}},
         "DEBT 80.00 EUR"},
        {"EarlierDiscountPartlyPaid",
         {"X"},
         {{"X", "2024-01-10", {{-20, "EUR"}}}, {"X", "2024-02-10", {{100, "EUR"}}}},
         {{30, "EUR"}},
         {{"X", "!!!!!! PART. PAID 30.00 EUR of 80.00 EUR (Missing: 50.00 EUR)"}},
         "DEBT 50.00 EUR"},
        {"DiscountInACommissionOfItsOwn",
         {"X", "Y", "Z"},
         {{"X", "2024-01-10", {{100, "EUR"}}}, {"Y", "2024-02-10", {{50, "EUR"}}}, {"Z", "2024-03-10", {{-30, "EUR"}}}},
         {},
         {{"X", "!!!!!! NOT PAID 100.00 EUR"}, {"Y", "!!!!!! NOT PAID 50.00 EUR"}, {"Z", "-30.00 EUR"}},
         "DEBT 120.00 EUR"},
        {"DiscountAfterFullPayment",
         {"X", "Y"},
         {{"X", "2024-01-10", {{100, "EUR"}}}, {"Y", "2024-03-10", {{-20, "EUR"}}}},
         {{100, "EUR"}},
         {{"X", "Paid 100.00 EUR"}, {"Y", "-20.00 EUR"}},
         "CREDIT 20.00 EUR"},
        {"Overpayment", {"X"}, {{"X", "2024-01-10", {{100, "EUR"}}}}, {{150, "EUR"}}, {{"X", "Paid 100.00 EUR"}},
         "CREDIT 50.00 EUR"},
        {"DifferenceBelowOneCent", {"X"}, {{"X", "2024-01-10", {{100.0, "EUR"}}}}, {{99.995, "EUR"}},
         {{"X", "Paid 100.00 EUR"}}, "OKAY"},
        {"DifferenceOfOneCent", {"X"}, {{"X", "2024-01-10", {{100.0, "EUR"}}}}, {{99.99, "EUR"}},
         {{"X", "!!!!!! PART. PAID 99.99 EUR of 100.00 EUR (Missing: 0.01 EUR)"}}, "DEBT 0.01 EUR"},
        // 0.10 + 0.20 is not 0.30 in binary floating point; rounded to four
        // decimals it is, so the second quote is untouched by the payments.
        {"TenthsSettleExactly",
         {"X", "Y"},
         {{"X", "2024-01-10", {{0.30, "EUR"}}}, {"Y", "2024-02-10", {{0.30, "EUR"}}}},
         {{0.10, "EUR"}, {0.20, "EUR"}},
         {{"X", "Paid 0.30 EUR"}, {"Y", "!!!!!! NOT PAID 0.30 EUR"}},
         "DEBT 0.30 EUR"},
        {"TwoCurrenciesUnpaidFirst",
         {"X"},
         {{"X", "2024-01-10", {{100, "EUR"}, {50, "USD"}}}},
         {{100, "EUR"}},
         {{"X", "!!!!!! NOT PAID 50.00 USD + Paid 100.00 EUR"}},
         "DEBT 50.00 USD"},
        {"EntriesByOrderThenAmountThenCurrency",
         {"X"},
         {{"X", "2024-01-10", {{50, "USD"}, {200, "GBP"}, {200, "CHF"}, {10, "EUR", 1}, {30, "JPY"}}}},
         {{30, "JPY"}},
         {{"X", "!!!!!! NOT PAID 200.00 CHF + !!!!!! NOT PAID 200.00 GBP + !!!!!! NOT PAID 50.00 USD + "
                "Paid 30.00 JPY + Free 10.00 EUR"}},
         "DEBT 200.00 CHF + DEBT 200.00 GBP + DEBT 50.00 USD"},
        {"PartlyPaidBeforePaid",
         {"X"},
         {{"X", "2024-01-10", {{100, "EUR"}, {40, "USD"}}}},
         {{100, "EUR"}, {10, "USD"}},
         {{"X", "!!!!!! PART. PAID 10.00 USD of 40.00 USD (Missing: 30.00 USD) + Paid 100.00 EUR"}},
         "DEBT 30.00 USD"},
        {"FreeAndPricedInOneCurrency",
         {"X"},
         {{"X", "2024-01-10", {{100, "EUR"}, {20, "EUR", 1}}}},
         {{100, "EUR"}},
         {{"X", "Paid 100.00 EUR + Free 20.00 EUR"}},
         "OKAY"},
        {"MissingFreeFlagIsNotFree", {"X"}, {{"X", "2024-01-10", {{50, "EUR", kNull}}}}, {},
         {{"X", "!!!!!! NOT PAID 50.00 EUR"}}, "DEBT 50.00 EUR"},
        {"QuoteUnderAnotherEventCountsNowhere",
         {"X", "Y"},
         {{"X", "2024-01-10", {{100, "EUR"}}, "c aw sk"}, {"Y", "2024-02-10", {{40, "EUR"}}}},
         {{40, "EUR"}},
         {{"X", nullptr}, {"Y", "Paid 40.00 EUR"}},
         "OKAY"},
        // A refund takes back what it refunds: the quotes are weighed against
        // payments minus refunds, the newest quotes losing their cover first,
        // so commission and artist tell the same story.
        {"RefundAfterFullPayment", {"X"}, {{"X", "2024-01-10", {{100, "EUR"}}}}, {{100, "EUR"}, {-30, "EUR"}},
         {{"X", "!!!!!! PART. PAID 70.00 EUR of 100.00 EUR (Missing: 30.00 EUR)"}}, "DEBT 30.00 EUR"},
        {"FullRefundAfterFullPayment", {"X"}, {{"X", "2024-01-10", {{100, "EUR"}}}}, {{100, "EUR"}, {-100, "EUR"}},
         {{"X", "!!!!!! NOT PAID 100.00 EUR"}}, "DEBT 100.00 EUR"},
        {"RefundedOverpaymentLeavesThePricePaid", {"X"}, {{"X", "2024-01-10", {{100, "EUR"}}}},
         {{150, "EUR"}, {-50, "EUR"}}, {{"X", "Paid 100.00 EUR"}}, "OKAY"},
        {"RefundUncoversTheNewestQuote",
         {"X", "Y"},
         {{"X", "2024-01-10", {{100, "EUR"}}}, {"Y", "2024-02-10", {{50, "EUR"}}}},
         {{150, "EUR"}, {-50, "EUR"}},
         {{"X", "Paid 100.00 EUR"}, {"Y", "!!!!!! NOT PAID 50.00 EUR"}},
         "DEBT 50.00 EUR"},
        // The later discount counts against the price while payments minus
        // refunds (70) fall short of the prices (100), though the payments
        // alone (100) would cover them.
        // The help's two steps of a refund: a negative quote line, then a
        // negative payment; together they leave the books even.
        {"RefundEnteredAsDiscountAndNegativePayment",
         {"X"},
         {{"X", "2024-01-10", {{100, "EUR"}}}, {"X", "2024-03-10", {{-30, "EUR"}}}},
         {{100, "EUR"}, {-30, "EUR"}},
         {{"X", "Paid 70.00 EUR"}},
         "OKAY"},
        {"RefundBeforeALaterDiscount",
         {"X"},
         {{"X", "2024-01-10", {{100, "EUR"}}}, {"X", "2024-03-10", {{-20, "EUR"}}}},
         {{100, "EUR"}, {-30, "EUR"}},
         {{"X", "!!!!!! PART. PAID 70.00 EUR of 80.00 EUR (Missing: 10.00 EUR)"}},
         "DEBT 10.00 EUR"},
        {"RefundOfAPartPayment", {"X"}, {{"X", "2024-01-10", {{100, "EUR"}}}}, {{80, "EUR"}, {-30, "EUR"}},
         {{"X", "!!!!!! PART. PAID 50.00 EUR of 100.00 EUR (Missing: 50.00 EUR)"}}, "DEBT 50.00 EUR"},
        {"CurrencyCodesIgnoreCase", {"X"}, {{"X", "2024-01-10", {{100, "EUR"}}}}, {{100, "eur"}},
         {{"X", "Paid 100.00 EUR"}}, "OKAY"},
        {"PaymentInAnotherCurrencyPaysNothing", {"X"}, {{"X", "2024-01-10", {{100, "EUR"}}}}, {{100, "USD"}},
         {{"X", "!!!!!! NOT PAID 100.00 EUR"}}, "DEBT 100.00 EUR + CREDIT 100.00 USD"},
        {"GroupedThousands", {"X"}, {{"X", "2024-01-10", {{1234567.5, "EUR"}}}}, {},
         {{"X", "!!!!!! NOT PAID 1,234,567.50 EUR"}}, "DEBT 1234567.50 EUR"},
        // Discounts go to the open sum in date order across the artist's
        // commissions; each expected text follows the matching step by step.
        {"DiscountOfItsOwnBetweenPartlyPaidQuotes",
         {"X", "Y", "Z"},
         {{"X", "2024-01-10", {{100, "EUR"}}}, {"Y", "2024-02-10", {{-30, "EUR"}}}, {"Z", "2024-03-10", {{50, "EUR"}}}},
         {{60, "EUR"}},
         {{"X", "!!!!!! PART. PAID 60.00 EUR of 100.00 EUR (Missing: 40.00 EUR)"},
          {"Y", "-30.00 EUR"},
          {"Z", "!!!!!! NOT PAID 50.00 EUR"}},
         "DEBT 60.00 EUR"},
        {"EarlierDiscountOfAnotherCommission",
         {"X", "Y"},
         {{"X", "2024-01-10", {{-20, "EUR"}}}, {"Y", "2024-02-10", {{100, "EUR"}}}},
         {},
         {{"X", "-20.00 EUR"}, {"Y", "!!!!!! PART. PAID 20.00 EUR of 100.00 EUR (Missing: 80.00 EUR)"}},
         "DEBT 80.00 EUR"},
        {"DiscountLargerThanThePrice", {"X"},
         {{"X", "2024-01-10", {{100, "EUR"}}}, {"X", "2024-03-10", {{-150, "EUR"}}}}, {},
         {{"X", "-50.00 EUR"}}, "CREDIT 50.00 EUR"},
        {"DiscountNettedOnTheQuoteEventPartlyPaid", {"X"}, {{"X", "2024-01-10", {{100, "EUR"}, {-30, "EUR"}}}},
         {{50, "EUR"}}, {{"X", "!!!!!! PART. PAID 50.00 EUR of 70.00 EUR (Missing: 20.00 EUR)"}}, "DEBT 20.00 EUR"},
        {"FreeDiscountCountsOnlyAsFree", {"X"}, {{"X", "2024-01-10", {{100, "EUR"}, {-10, "EUR", 1}}}}, {},
         {{"X", "!!!!!! NOT PAID 100.00 EUR + Free -10.00 EUR"}}, "DEBT 100.00 EUR"},
        {"RefundWithoutPaymentPaysNothing", {"X"}, {{"X", "2024-01-10", {{100, "EUR"}}}}, {{-30, "EUR"}},
         {{"X", "!!!!!! NOT PAID 100.00 EUR"}}, "DEBT 130.00 EUR"},
        // Shown amounts round half away from zero; 0.005 is still below one cent.
        {"HalfCentBelowOneCentShowsRoundedUp", {"X"}, {{"X", "2024-01-10", {{0.005, "EUR"}}}}, {},
         {{"X", "0.01 EUR"}}, "OKAY"},
        {"HalfCentRoundsAwayFromZero", {"X"}, {{"X", "2024-01-10", {{10.125, "EUR"}}}}, {},
         {{"X", "!!!!!! NOT PAID 10.13 EUR"}}, "DEBT 10.13 EUR"},
        {"NegativeHalfCentRoundsAwayFromZero", {"X"}, {{"X", "2024-01-10", {{-10.125, "EUR"}}}}, {},
         {{"X", "-10.13 EUR"}}, "CREDIT 10.13 EUR"},
        {"NegativeGroupedAmount", {"X"}, {{"X", "2024-01-10", {{-1234.5, "EUR"}}}}, {}, {{"X", "-1,234.50 EUR"}},
         "CREDIT 1234.50 EUR"},
    };
    return cases;
}

// Runs once for each PayCase from payCases.
class PayStatus : public ::testing::TestWithParam<PayCase> {};

TEST_P(PayStatus, CommissionAndArtistTexts)
{
    const PayCase& c = GetParam();
    // A fresh database for every case, holding one mandator and the single artist Anna.
    BookBuilder book;
    const QString artist = book.artist(book.mandator(), QStringLiteral("Anna"));
    // Maps each case letter to its generated commission ID; commissions are made in list order, so
    // letters earlier in the list get lower IDs.
    std::map<QString, QString> commissions;
    for (const char* name : c.commissions)
        commissions[QString::fromLatin1(name)] = book.commission(artist, QString::fromLatin1(name));
    // Events and their lines are entered in list order, which fixes their IDs;
    // SameDateOrderedByEventId relies on this to break the tie between equal dates.
    for (const QuoteEvent& e : c.events) {
        const QString event = book.event(commissions.at(QString::fromLatin1(e.commission)),
                                         QString::fromLatin1(e.date), QString::fromLatin1(e.state));
        // kNull becomes a null QVariant so that IS_FREE is stored empty; the local amount stays at
        // its null default.
        for (const Line& line : e.lines)
            book.quote(event, line.amount, QString::fromLatin1(line.currency),
                       line.isFree == kNull ? QVariant() : QVariant(line.isFree));
    }
    // Every payment shares one date that lies after every event, so all payments come after all
    // quotes.
    for (const Payment& p : c.payments)
        book.payment(artist, QStringLiteral("2024-06-01"), p.amount, QString::fromLatin1(p.currency));

    for (const Expected& e : c.expected) {
        // The commission's ID is pasted into the SQL with arg; scalar gives a null QVariant when
        // the value is null, which the nullptr expectations rely on.
        const QVariant status = book.scalar(QStringLiteral("select PAY_STATUS from vw_COMMISSION where ID = '%1'")
                                                .arg(commissions.at(QString::fromLatin1(e.commission))));
        // nullptr expects no text at all, as for a commission without quote lines; the actual text
        // is streamed so a failure shows what came instead.
        if (e.payStatus == nullptr)
            EXPECT_TRUE(status.isNull()) << e.commission << ": " << status.toString().toStdString();
        else
            EXPECT_EQ(status.toString().toStdString(), e.payStatus) << e.commission;
    }
    // The same texts when the whole artist is read, as the Artist window does.
    const int rows = book.scalar(QStringLiteral("select count(*) from vw_COMMISSION where ARTIST_ID = '%1'")
                                     .arg(artist)).toInt();
    // Every commission of the artist must appear in vw_COMMISSION, including those whose
    // PAY_STATUS is null.
    EXPECT_EQ(rows, int(c.commissions.size()));
    // The artist's text is compared as one joined string, so the order of its parts matters too.
    EXPECT_EQ(book.scalar(QStringLiteral("select PAY_STATUS from vw_ARTIST where ID = '%1'").arg(artist))
                  .toString().toStdString(),
              c.artistPayStatus);
    // The first form of the views gives the same rows.
    EXPECT_EQ(expectViewsMatchReference(book.connection()), 0);
}

// The name generator uses each case's name as its test name, so every name must be unique and
// usable as a gtest name.
INSTANTIATE_TEST_SUITE_P(Books, PayStatus, ::testing::ValuesIn(payCases()),
                         [](const ::testing::TestParamInfo<PayCase>& info) { return info.param.name; });

// Payments of one artist never pay another artist's quotes.
TEST(PayStatusScope, MatchingStaysWithinTheArtist)
{
    BookBuilder book;
    const QString mandator = book.mandator();
    const QString anna = book.artist(mandator, QStringLiteral("Anna"));
    // Ben is made with IS_ARTIST 0, and his status is still worked out.
    const QString ben = book.artist(mandator, QStringLiteral("Ben"), false);
    const QString x = book.commission(anna, QStringLiteral("X"));
    const QString y = book.commission(ben, QStringLiteral("Y"));
    book.quote(book.event(x, QStringLiteral("2024-01-10"), QStringLiteral("quote")), 100, QStringLiteral("EUR"));
    // Ben's commission Y is dated a day before Anna's X, and his payment comes after both; since
    // only the commission's own artist's payments count, X stays unpaid while Y is paid.
    book.quote(book.event(y, QStringLiteral("2024-01-09"), QStringLiteral("quote")), 100, QStringLiteral("EUR"));
    book.payment(ben, QStringLiteral("2024-02-01"), 100, QStringLiteral("EUR"));

    const QString sql = QStringLiteral("select PAY_STATUS from vw_COMMISSION where ID = '%1'");
    EXPECT_EQ(book.scalar(sql.arg(x)).toString(), QStringLiteral("!!!!!! NOT PAID 100.00 EUR"));
    EXPECT_EQ(book.scalar(sql.arg(y)).toString(), QStringLiteral("Paid 100.00 EUR"));
    const QString artistSql = QStringLiteral("select PAY_STATUS from vw_ARTIST where ID = '%1'");
    EXPECT_EQ(book.scalar(artistSql.arg(anna)).toString(), QStringLiteral("DEBT 100.00 EUR"));
    EXPECT_EQ(book.scalar(artistSql.arg(ben)).toString(), QStringLiteral("OKAY"));
    // The first form of the views gives the same rows.
    EXPECT_EQ(expectViewsMatchReference(book.connection()), 0);
}

// Commissions without an artist form one group of their own, without payments.
TEST(PayStatusScope, CommissionWithoutArtist)
{
    BookBuilder book;
    // An empty artist ID stores a NULL ARTIST_ID, so these commissions have no artist and no
    // payments.
    const QString orphan = book.commission(QString(), QStringLiteral("Lost"));
    book.quote(book.event(orphan, QStringLiteral("2024-01-10"), QStringLiteral("quote")), 10, QStringLiteral("EUR"));
    const QString other = book.commission(QString(), QStringLiteral("Found"));
    // A negative total without an artist shows as the plain amount -4.00 EUR, with no paid or
    // not-paid mark.
    book.quote(book.event(other, QStringLiteral("2024-01-11"), QStringLiteral("quote")), -4, QStringLiteral("EUR"));

    EXPECT_EQ(book.scalar(QStringLiteral("select count(*) from vw_COMMISSION")).toInt(), 2);
    EXPECT_EQ(book.scalar(QStringLiteral("select PAY_STATUS from vw_COMMISSION where ID = '%1'").arg(orphan)).toString(),
              QStringLiteral("!!!!!! NOT PAID 10.00 EUR"));
    EXPECT_EQ(book.scalar(QStringLiteral("select PAY_STATUS from vw_COMMISSION where ID = '%1'").arg(other)).toString(),
              QStringLiteral("-4.00 EUR"));
    // Both MANDATOR_ID and PROJECT_NAME come back null for a commission without an artist.
    EXPECT_TRUE(book.scalar(QStringLiteral("select MANDATOR_ID from vw_COMMISSION where ID = '%1'").arg(orphan)).isNull());
    EXPECT_TRUE(
        book.scalar(QStringLiteral("select PROJECT_NAME from vw_COMMISSION where ID = '%1'").arg(orphan)).isNull());
    // The first form of the views gives the same rows.
    EXPECT_EQ(expectViewsMatchReference(book.connection()), 0);
}

// The two views work the payments out on their own (vw_ARTIST sums, the
// commissions match oldest first), so a generated book with refunds and
// discounts checks that they agree: an artist in debt in a currency that
// it was quoted prices in has a commission not fully paid in it, and, where
// no discount moves amounts between lines, an open commission means a debt.
TEST(PayStatusScope, ArtistDebtAndCommissionStatusAgree)
{
    BookBuilder book;
    BookSize size;
    // One mandator and 80 artists share 160 commissions, with 160 quote events and 300 quote
    // lines; artist events and uploads are left out.
    size.mandators = 1;
    size.artists = 80;
    size.artistEvents = 0;
    size.commissions = 160;
    size.commissionEvents = 160; // the quote events
    size.quotes = 300;
    size.uploads = 0;
    size.payments = 1200; // enough to pay most prices, so that refunds tell
    generateBook(book.connection(), size);

    using Key = std::pair<QString, QString>; // artist, currency
    std::set<Key> debts;
    // Each artist text is split at " + " and only parts of the form DEBT amount currency are kept;
    // CREDIT and OKAY parts are skipped.
    const auto artists = GetTable(book.connection(), QStringLiteral("select ID, PAY_STATUS from vw_ARTIST"));
    for (int row = 0; row < artists->rowCount(); ++row) {
        for (const QString& part : artists->value(row, 1).toString().split(QStringLiteral(" + "))) {
            // For example, DEBT 30.00 EUR splits into three words, with the currency in words[2].
            const QStringList words = part.split(u' ');
            if (words.size() == 3 && words[0] == u"DEBT")
                debts.insert({artists->value(row, 0).toString(), words[2]});
        }
    }
    std::set<Key> open;
    const auto commissions = GetTable(book.connection(), QStringLiteral(
        "select ARTIST_ID, PAY_STATUS from vw_COMMISSION where PAY_STATUS is not null"));
    for (int row = 0; row < commissions->rowCount(); ++row) {
        for (const QString& entry : commissions->value(row, 1).toString().split(QStringLiteral(" + "))) {
            // "!!!!!! NOT PAID 50.00 USD", "!!!!!! PART. PAID 20.00 EUR of ..."
            const QStringList words = entry.split(u' ');
            // The fifth word is the currency in both open forms: in !!!!!! NOT PAID 50.00 USD and
            // in !!!!!! PART. PAID 20.00 EUR of ..., words[4] is USD and EUR. Paid and Free
            // entries lack the leading marks and are skipped.
            if (entry.startsWith(u"!!!!!! ") && words.size() >= 5)
                open.insert({commissions->value(row, 0).toString(), words[4]});
        }
    }
    // Artists and currencies with prices, and with discounts, to pay.
    const auto linesWhere = [&](const char* amountTest) {
        std::set<Key> keys;
        // Distinct pairs of artist and upper-cased currency from non-free lines under quote
        // events, with a null IS_FREE counted as 0; amountTest is pasted after q.AMOUNT, so ">= 0"
        // finds prices and "< 0" finds discounts.
        const auto rows = GetTable(book.connection(), QStringLiteral(
            "select distinct c.ARTIST_ID, upper(q.CURRENCY) from COMMISSION c "
            "join COMMISSION_EVENT e on e.COMMISSION_ID = c.ID and e.STATE = 'quote' "
            "join QUOTE q on q.EVENT_ID = e.ID where coalesce(q.IS_FREE, 0) = 0 and q.AMOUNT %1")
                                                       .arg(QLatin1String(amountTest)));
        for (int row = 0; row < rows->rowCount(); ++row)
            keys.insert({rows->value(row, 0).toString(), rows->value(row, 1).toString()});
        return keys;
    };
    const std::set<Key> priced = linesWhere(">= 0");
    const std::set<Key> discounted = linesWhere("< 0");
    const int refunds = book.scalar(QStringLiteral("select count(*) from PAYMENT where AMOUNT < 0")).toInt();

    // These lower bounds make sure the generated book holds enough refunds and debts for the two
    // checks below to mean something.
    ASSERT_GT(refunds, 20);
    ASSERT_GT(debts.size(), 10u);
    // A debt in a currency the artist was quoted a price in must show as an open entry in one of
    // that artist's commissions.
    for (const Key& debt : debts) {
        // Refunds alone make a debt without any commission to show it.
        if (!priced.count(debt))
            continue;
        EXPECT_TRUE(open.count(debt)) << "debt without open commission: " << debt.first.toStdString() << " "
                                      << debt.second.toStdString();
    }
    // Every open entry must match a debt, except in currencies where the artist has discount
    // lines.
    for (const Key& commission : open) {
        if (discounted.count(commission))
            continue;
        EXPECT_TRUE(debts.count(commission)) << "open commission without debt: " << commission.first.toStdString()
                                             << " " << commission.second.toStdString();
    }
    // The first form of the views gives the same rows.
    EXPECT_EQ(expectViewsMatchReference(book.connection()), 0);
}

TEST(AmountLocal, SumsTheQuoteRowsOfQuoteEvents)
{
    BookBuilder book;
    const QString artist = book.artist(book.mandator(), QStringLiteral("Anna"));
    const QString x = book.commission(artist, QStringLiteral("X"));
    const QString quote = book.event(x, QStringLiteral("2024-01-10"), QStringLiteral("quote"));
    // The three lines with local amounts under the quote event sum to 90.10 - 9.01 + 18.02 =
    // 99.11; the free line is part of the sum.
    book.quote(quote, 100, QStringLiteral("USD"), 0, 90.10);
    book.quote(quote, -10, QStringLiteral("USD"), 0, -9.01);
    book.quote(quote, 20, QStringLiteral("USD"), 1, 18.02);
    book.quote(quote, 5, QStringLiteral("USD"), 0, QVariant()); // no local amount: ignored
    // This line is under a c aw sk event, so its 63.0 is left out.
    book.quote(book.event(x, QStringLiteral("2024-01-11"), QStringLiteral("c aw sk")), 70, QStringLiteral("USD"), 0,
               63.0);
    // Y has no quote lines, so its AMOUNT_LOCAL is null.
    const QString empty = book.commission(artist, QStringLiteral("Y"));
    // Z's only line has no local amount, so its sum is null rather than 0.
    const QString unconverted = book.commission(artist, QStringLiteral("Z"));
    book.quote(book.event(unconverted, QStringLiteral("2024-01-12"), QStringLiteral("quote")), 5,
               QStringLiteral("USD"));

    const QString sql = QStringLiteral("select AMOUNT_LOCAL from vw_COMMISSION where ID = '%1'");
    EXPECT_DOUBLE_EQ(book.scalar(sql.arg(x)).toDouble(), 99.11);
    EXPECT_TRUE(book.scalar(sql.arg(empty)).isNull());
    EXPECT_TRUE(book.scalar(sql.arg(unconverted)).isNull());
    // The artist total is 99.11 as well, since Y and Z add nothing.
    EXPECT_DOUBLE_EQ(
        book.scalar(QStringLiteral("select AMOUNT_TOTAL_LOCAL from vw_ARTIST where ID = '%1'").arg(artist)).toDouble(),
        99.11);
    // The first form of the views gives the same rows.
    EXPECT_EQ(expectViewsMatchReference(book.connection()), 0);
}

} // namespace
