/*
 * Checks that ReadArtistSummary totals one mandator's people, either artists or clients, into
 * debts and credits per currency, a count of running commissions and counts of uploads due. It
 * also checks the one-line text that ArtistSummaryText makes from those figures. The fixture book
 * has two artists, one client and an artist under a second mandator, so the sums show which rows
 * are counted. A second test builds a summary by hand to check rounding to cents and the omission
 * of zero sums.
 */
#include <gtest/gtest.h>

#include "books/ArtistSummary.h"
#include "tests/books/BookFixture.h"

using namespace kestrum;
using namespace kestrum::test;

namespace {

// A hand-made book: Ann and Bob are artists, Cid a client, Oz another
// mandator's artist whose figures must not count.
class ArtistSummaryBook : public Book {
public:
    // Among the artists: Ann owes 100 EUR and 30 USD in quotes, less her 40 EUR payment, which
    // leaves 60 EUR and 30 USD of debt. Bob has no quotes and paid 25 EUR, which leaves 25 EUR of
    // credit.
    ArtistSummaryBook()
    {
        m = mandator(QStringLiteral("M"));
        const QString ann = artist(m, QStringLiteral("Ann"));
        const QString a1 = commission(ann, QStringLiteral("A1"));
        event(a1, QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("c aw ack")); // running
        const QString q1 = event(a1, QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("quote"));
        quote(q1, 100, QStringLiteral("EUR"));
        quote(q1, 30, QStringLiteral("USD"));
        quote(q1, 999, QStringLiteral("EUR"), true); // free: owes nothing
        upload(event(a1, QStringLiteral("2024-02-01 00:00:00"), QStringLiteral("upload a")), false);
        payment(ann, QStringLiteral("2024-01-02 00:00:00"), 40, QStringLiteral("bank"));
        event(commission(ann, QStringLiteral("A2")), QStringLiteral("2024-03-01 00:00:00"), QStringLiteral("fin"));

        const QString bob = artist(m, QStringLiteral("Bob"));
        const QString b1 = commission(bob, QStringLiteral("B1"));
        event(b1, QStringLiteral("2024-01-05 00:00:00"), QStringLiteral("c aw sk")); // running
        upload(event(b1, QStringLiteral("2024-02-05 00:00:00"), QStringLiteral("upload c")), true); // prohibited
        payment(bob, QStringLiteral("2024-01-06 00:00:00"), 25, QStringLiteral("bank"));

        const QString cid = artist(m, QStringLiteral("Cid"), false);
        const QString c1 = commission(cid, QStringLiteral("C1"));
        event(c1, QStringLiteral("2024-01-07 00:00:00"), QStringLiteral("idea"));
        // Cid's 50 EUR quote is matched by a 50 EUR payment, so the client summary shows neither
        // debts nor credits.
        quote(event(c1, QStringLiteral("2024-01-07 00:00:00"), QStringLiteral("quote")), 50, QStringLiteral("EUR"));
        payment(cid, QStringLiteral("2024-01-08 00:00:00"), 50, QStringLiteral("bank"));

        // Oz's 500 EUR quote and running commission belong to the mandator "Other", and none of
        // them appear in M's totals.
        const QString oz = artist(mandator(QStringLiteral("Other")), QStringLiteral("Oz"));
        const QString o1 = commission(oz, QStringLiteral("O1"));
        event(o1, QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("c aw ack"));
        quote(event(o1, QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("quote")), 500, QStringLiteral("EUR"));
    }
    // Every quote this helper inserts gets NO 1. The tests here only look at amounts, currencies
    // and the free flag.
    void quote(const QString& eventId, double amount, const QString& currency, bool free = false)
    {
        add(QStringLiteral("insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, IS_FREE) values (?, ?, 1, ?, ?, ?)"),
            {eventId, amount, currency, free});
    }
    // The id of mandator M, which the tests pass to ReadArtistSummary.
    QString m;
};

} // namespace

TEST(ArtistSummary, AddsUpTheTabsPeopleFromTheView)
{
    ArtistSummaryBook book;
    const ArtistSummary artists = ReadArtistSummary(book.connection(), book.m, true);
    EXPECT_EQ(artists.debts, (QMap<QString, double>{{QStringLiteral("EUR"), 60.0}, {QStringLiteral("USD"), 30.0}}));
    EXPECT_EQ(artists.credits, (QMap<QString, double>{{QStringLiteral("EUR"), 25.0}}));
    // A1 ("c aw ack") and B1 ("c aw sk") count as running, while A2, whose only event is "fin",
    // does not.
    EXPECT_EQ(artists.running, 2);
    // Ann: 2 commissions, one uploaded by the artist; Bob: 1, its client upload prohibited.
    EXPECT_EQ(artists.uploadsDueA, 1 + 1);
    // Neither of Ann's commissions has a client upload. Bob's B1 does, though its upload is
    // prohibited.
    EXPECT_EQ(artists.uploadsDueC, 2 + 0);
    EXPECT_EQ(ArtistSummaryText(artists),
              u"Debts: 60.00 EUR + 30.00 USD | Credits: 25.00 EUR | Running commissions: 2 | Uploads due: A 2, C 2");

    const ArtistSummary clients = ReadArtistSummary(book.connection(), book.m, false);
    // Cid's only commission, C1, has an "idea" event and no uploads, which gives zero running
    // commissions and one due upload of each kind.
    EXPECT_EQ(ArtistSummaryText(clients), u"Debts: none | Credits: none | Running commissions: 0 | Uploads due: A 1, C 1");

    // A mandator without anybody.
    const ArtistSummary nobody = ReadArtistSummary(book.connection(), book.mandator(QStringLiteral("Empty")), true);
    // A mandator with nobody under it yields a summary equal to a default-constructed one.
    EXPECT_EQ(nobody, ArtistSummary{});
}

TEST(ArtistSummary, SumsPerCurrencyRoundToCents)
{
    ArtistSummary summary;
    // The sum 0.1 + 0.2 is not exactly 0.3 as a double, yet it prints as 0.30. The JPY entry of
    // 0.0 is left out of the text altogether.
    summary.debts = {{QStringLiteral("EUR"), 0.1 + 0.2}, {QStringLiteral("JPY"), 0.0}};
    summary.credits = {{QStringLiteral("CHF"), 1234.5}};
    EXPECT_EQ(ArtistSummaryText(summary),
              u"Debts: 0.30 EUR | Credits: 1234.50 CHF | Running commissions: 0 | Uploads due: A 0, C 0");
}
