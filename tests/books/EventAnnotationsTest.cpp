/*
 * Checks the texts that sum up a commission event's quotes or uploads, and the whole-database
 * rewrite that stores them in COMMISSION_EVENT.ANNOTATION. AnnotationBook adds one artist and one
 * commission, then inserts events with QUOTE or UPLOAD rows numbered from 1. The tests compare
 * QuoteAnnotation and UploadAnnotation with expected texts and check that over-long texts are cut
 * to kEventAnnotationLength. A temporary trigger records which events the rewrite actually
 * updates, so needless writes show up. Each case builds a fresh book, so rows never carry over
 * between cases.
 */
#include <gtest/gtest.h>

#include <vector>

#include "BookFixture.h"
#include "books/EventAnnotations.h"

using namespace kestrum;

namespace {

// One QUOTE row as quoteEvent inserts it, with isFree bound exactly as given.
struct Quote {
    double amount;
    QString currency;
    QVariant isFree; // null: not set
};

struct Upload {
    QVariant page; // null: no page
    bool prohibit;
};

// commissionId is set once in the constructor, and eventWithAnnotation binds it into every event,
// so all events of one book share one commission.
class AnnotationBook : public test::Book {
public:
    AnnotationBook()
    {
        const QString artistId = artist(mandator(QStringLiteral("M")), QStringLiteral("Ann"));
        commissionId = commission(artistId, QStringLiteral("Portrait"));
    }
    // Inserts one event with the given state and annotation, then its quotes numbered 1, 2 and so
    // on in vector order; the default state is one that the quote summary reads.
    QString quoteEvent(const std::vector<Quote>& quotes, const QVariant& annotation = QVariant(),
                       const QString& state = QStringLiteral("quote"))
    {
        const QString eventId = eventWithAnnotation(state, annotation);
        int no = 0;
        for (const Quote& q : quotes)
            add(QStringLiteral("insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, IS_FREE) values (?, ?, ?, ?, ?, ?)"),
                {eventId, ++no, q.amount, q.currency, q.isFree});
        return eventId;
    }
    QString uploadEvent(const std::vector<Upload>& uploads, const QVariant& annotation = QVariant(),
                        const QString& state = QStringLiteral("upload a"))
    {
        const QString eventId = eventWithAnnotation(state, annotation);
        int no = 0;
        for (const Upload& u : uploads)
            add(QStringLiteral("insert into UPLOAD (ID, EVENT_ID, NO, PAGE, PROHIBIT) values (?, ?, ?, ?, ?)"),
                {eventId, ++no, u.page, u.prohibit});
        return eventId;
    }
    // Reads back what is stored, not what would be computed, so a test can tell whether the
    // rewrite wrote a row.
    QVariant annotation(const QString& eventId)
    {
        return GetScalar(connection(), QStringLiteral("select ANNOTATION from COMMISSION_EVENT where ID = ?"), {eventId});
    }
    // IDs of the events an update wrote, in the order written.
    void recordEventWrites()
    {
        // Only an UPDATE fires the trigger, so the helpers' inserts are never logged. An update
        // that writes an unchanged value still adds a row, which is what lets the tests catch
        // needless writes; the temporary objects exist only on this connection.
        ExecSql(connection(), QStringLiteral("create temp table WRITTEN (ID text)"));
        ExecSql(connection(), QStringLiteral("create temp trigger LOG_WRITE after update on COMMISSION_EVENT "
                                             "begin insert into WRITTEN values (new.ID); end"));
    }
    QStringList writtenEvents()
    {
        // The ids come back sorted by ID, so callers sort their expected lists the same way before
        // comparing.
        return column(QStringLiteral("select ID from WRITTEN order by ID"), {}, QStringLiteral("ID"));
    }

    QString commissionId;

private:
    QString eventWithAnnotation(const QString& state, const QVariant& annotation)
    {
        // Every event gets the same date; only the state and the annotation vary. The id that add
        // returns is used as the event id.
        return add(QStringLiteral("insert into COMMISSION_EVENT (ID, COMMISSION_ID, DATE, STATE, ANNOTATION) "
                                  "values (?, ?, '2024-05-01 00:00:00', ?, ?)"),
                   {commissionId, state, annotation});
    }
};

// kNotSet binds NULL into IS_FREE, and the tests expect such a quote to count as a price.
const QVariant kNotSet;
const QVariant kFree = 1;
const QVariant kPaid = 0;

// A page name made of length copies of one letter, used to overflow the annotation column.
QString pageOf(QChar letter, int length)
{
    return QString(length, letter);
}

} // namespace

TEST(EventAnnotations, QuoteEventSumsEachFreeFlagAndCurrency)
{
    struct Case {
        const char* what;
        std::vector<Quote> quotes;
        QString expected;
    };
    // Worked cases: paid quotes sum per currency into "Price x CUR" parts and free ones into "x
    // CUR Free" parts. All price parts come before all free parts, each group ordered by currency
    // ascending and joined by " + ". A lower-case code merges with its upper-case form. Amounts
    // show two decimals after rounding (12.3456 gives 12.35), a negative sum stays negative (100 -
    // 120 gives -20.00), and a zero sum still gives a part.
    const std::vector<Case> cases = {
        {"no quotes", {}, QString()},
        {"prices and a free quote",
         {{100, u"EUR"_qs, kPaid}, {50, u"EUR"_qs, kPaid}, {20, u"EUR"_qs, kFree}},
         u"Price 150.00 EUR + 20.00 EUR Free"_qs},
        {"free entered first still stands last",
         {{20, u"EUR"_qs, kFree}, {100, u"EUR"_qs, kPaid}},
         u"Price 100.00 EUR + 20.00 EUR Free"_qs},
        {"currencies ascending within each flag",
         {{10, u"USD"_qs, kPaid}, {3, u"CHF"_qs, kFree}, {5.5, u"EUR"_qs, kPaid}, {7, u"EUR"_qs, kFree}},
         u"Price 5.50 EUR + Price 10.00 USD + 3.00 CHF Free + 7.00 EUR Free"_qs},
        {"a missing free flag is a price", {{100, u"EUR"_qs, kNotSet}, {50, u"EUR"_qs, kPaid}}, u"Price 150.00 EUR"_qs},
        {"a discount nets into the price", {{100, u"EUR"_qs, kPaid}, {-120, u"EUR"_qs, kPaid}}, u"Price -20.00 EUR"_qs},
        {"a code in small letters joins its currency", {{10, u"eur"_qs, kPaid}, {5, u"EUR"_qs, kPaid}}, u"Price 15.00 EUR"_qs},
        {"two decimals, rounded", {{0.1, u"EUR"_qs, kPaid}, {0.2, u"EUR"_qs, kPaid}, {12.3456, u"USD"_qs, kPaid}},
         u"Price 0.30 EUR + Price 12.35 USD"_qs},
        {"an amount of more than ten characters", {{12345678.5, u"JPY"_qs, kPaid}}, u"Price 12345678.50 JPY"_qs},
        {"zero stays a part", {{0, u"EUR"_qs, kFree}}, u"0.00 EUR Free"_qs},
    };
    // A fresh book for each case, so quotes from an earlier case cannot add to the sums.
    for (const Case& c : cases) {
        AnnotationBook book;
        const QString eventId = book.quoteEvent(c.quotes);
        EXPECT_EQ(QuoteAnnotation(book.connection(), eventId), c.expected) << c.what;
    }
}

TEST(EventAnnotations, UploadEventCountsEachProhibitFlagAndPage)
{
    struct Case {
        const char* what;
        std::vector<Upload> uploads;
        QString expected;
    };
    // Worked cases: allowed uploads count per page as "Page (n)". A prohibited upload with a page
    // gives "Page (PROHIBITED)", and one with no page or an empty page gives a bare PROHIBITED.
    // All allowed parts come before the prohibited ones, each group sorted ignoring case, and
    // pages that differ only in case merge into one count.
    const std::vector<Case> cases = {
        {"no uploads", {}, QString()},
        {"two on a page and a prohibited one without page",
         {{u"A"_qs, false}, {QVariant(), true}, {u"A"_qs, false}},
         u"A (2), PROHIBITED"_qs},
        {"prohibited with a page", {{u"B"_qs, true}}, u"B (PROHIBITED)"_qs},
        {"prohibited with an empty page", {{u""_qs, true}}, u"PROHIBITED"_qs},
        {"pages ascending, ignoring case", {{u"c"_qs, false}, {u"B"_qs, false}, {u"a"_qs, false}},
         u"a (1), B (1), c (1)"_qs},
        {"one page in two spellings", {{u"deviantart"_qs, false}, {u"DeviantArt"_qs, false}}, u"DeviantArt (2)"_qs},
        {"allowed before prohibited", {{u"B"_qs, true}, {u"A"_qs, true}, {u"Z"_qs, false}, {u"A"_qs, false}},
         u"A (1), Z (1), A (PROHIBITED), B (PROHIBITED)"_qs},
        // As the counting has always done: an allowed upload without a page
        // names nothing, so it adds no part.
        {"an allowed upload without a page", {{QVariant(), false}, {u"A"_qs, false}}, u"A (1)"_qs},
        {"only allowed uploads without a page", {{QVariant(), false}}, QString()},
    };
    for (const Case& c : cases) {
        AnnotationBook book;
        const QString eventId = book.uploadEvent(c.uploads);
        EXPECT_EQ(UploadAnnotation(book.connection(), eventId), c.expected) << c.what;
    }
}

TEST(EventAnnotations, ATextLongerThanTheColumnIsCutWithAnEllipsis)
{
    AnnotationBook book;
    // Pages may hold 100 characters: three of them overflow the 200 of an annotation.
    const QString uploads = book.uploadEvent(
        {{pageOf(u'a', 100), false}, {pageOf(u'b', 100), false}, {pageOf(u'c', 100), true}});
    // Three 100-character pages plus their suffixes come to 100 + 6 + 100 + 6 + 100 + 13 = 325
    // characters.
    const QString full = pageOf(u'a', 100) + u" (1), "_qs + pageOf(u'b', 100) + u" (1), "_qs + pageOf(u'c', 100) +
                         u" (PROHIBITED)"_qs;
    // The cut keeps kEventAnnotationLength - 1 characters and adds one ellipsis character, so the
    // result is exactly the column length.
    const QString expected = full.left(kEventAnnotationLength - 1) + u"…"_qs;
    EXPECT_EQ(UploadAnnotation(book.connection(), uploads), expected);
    EXPECT_EQ(expected.size(), kEventAnnotationLength);

    std::vector<Quote> manyCurrencies;
    // Sixteen currencies, AAA to PPP, each giving "Price 1.00 XXX" of 14 characters: 16 * 14 + 15
    // * 3 for the joins is 269 characters, more than the column holds.
    for (char letter = 'A'; letter <= 'P'; ++letter)
        manyCurrencies.push_back({1, QString(3, QChar::fromLatin1(letter)), kPaid});
    const QString quotes = book.quoteEvent(manyCurrencies);
    const QString quoteText = QuoteAnnotation(book.connection(), quotes);
    EXPECT_EQ(quoteText.size(), kEventAnnotationLength);
    EXPECT_TRUE(quoteText.startsWith(u"Price 1.00 AAA + Price 1.00 BBB"_qs)) << quoteText.toStdString();
    EXPECT_TRUE(quoteText.endsWith(u"…"_qs));

    // The whole-database rewrite cuts the same way, so it can store them.
    EXPECT_EQ(RegnerateUploadAnnotationAll(book.connection()), 1);
    EXPECT_EQ(RegnerateQuoteAnnotationAll(book.connection()), 1);
    EXPECT_EQ(book.annotation(uploads).toString(), expected);
    EXPECT_EQ(book.annotation(quotes).toString(), quoteText);
}

TEST(EventAnnotations, WholeDatabaseRewriteWritesExactlyTheStaleQuoteEvents)
{
    AnnotationBook book;
    const QString current = book.quoteEvent({{100, u"EUR"_qs, kPaid}}, u"Price 100.00 EUR"_qs);
    const QString stale = book.quoteEvent({{100, u"EUR"_qs, kPaid}, {20, u"EUR"_qs, kFree}}, u"Price 100.00 EUR"_qs);
    const QString otherCase = book.quoteEvent({{100, u"EUR"_qs, kPaid}}, u"price 100.00 eur"_qs);
    const QString emptied = book.quoteEvent({}, u"Price 5.00 EUR"_qs);
    const QString neverWritten = book.quoteEvent({}, QVariant());
    const QString emptyText = book.quoteEvent({}, u""_qs);
    const QString notAQuote = book.quoteEvent({{100, u"EUR"_qs, kPaid}}, u"my own words"_qs, u"fin"_qs);
    const QString upload = book.uploadEvent({{u"A"_qs, false}}, u"stale"_qs);
    book.recordEventWrites();

    // 3 writes. stale lacks its free part, otherCase differs only in letter case so the comparison
    // is case-sensitive, and emptied has text but no quotes left. A NULL annotation with no quotes
    // counts as matching, so neverWritten stays NULL, and events in other states keep their own
    // text.
    EXPECT_EQ(RegnerateQuoteAnnotationAll(book.connection()), 3);

    QStringList expectedWrites = {stale, otherCase, emptied};
    expectedWrites.sort();
    EXPECT_EQ(book.writtenEvents(), expectedWrites);
    EXPECT_EQ(book.annotation(current).toString(), u"Price 100.00 EUR"_qs);
    EXPECT_EQ(book.annotation(stale).toString(), u"Price 100.00 EUR + 20.00 EUR Free"_qs);
    EXPECT_EQ(book.annotation(otherCase).toString(), u"Price 100.00 EUR"_qs);
    EXPECT_EQ(book.annotation(emptied), QVariant(u""_qs));
    EXPECT_TRUE(book.annotation(neverWritten).isNull());
    EXPECT_EQ(book.annotation(emptyText), QVariant(u""_qs));
    EXPECT_EQ(book.annotation(notAQuote).toString(), u"my own words"_qs);
    EXPECT_EQ(book.annotation(upload).toString(), u"stale"_qs);

    // A second run finds nothing to do.
    EXPECT_EQ(RegnerateQuoteAnnotationAll(book.connection()), 0);
    // The log is unchanged, so the second run issued no UPDATE at all, not merely updates with
    // unchanged values.
    EXPECT_EQ(book.writtenEvents(), expectedWrites);
}

TEST(EventAnnotations, WholeDatabaseRewriteWritesExactlyTheStaleUploadEvents)
{
    AnnotationBook book;
    const QString current =
        book.uploadEvent({{u"A"_qs, false}, {u"A"_qs, false}, {QVariant(), true}}, u"A (2), PROHIBITED"_qs);
    // The rewrite also covers events in the upload c state, not only upload a.
    const QString stale = book.uploadEvent({{u"B"_qs, true}}, u"B (1)"_qs, u"upload c"_qs);
    const QString uploadX = book.uploadEvent({{u"C"_qs, false}}, QVariant(), u"upload x"_qs);
    const QString emptied = book.uploadEvent({}, u"A (1)"_qs);
    const QString onlyUnnamed = book.uploadEvent({{QVariant(), false}}, u"old"_qs);
    // An event in the annot state keeps its typed text even though it has an upload row.
    const QString notAnUpload = book.uploadEvent({{u"A"_qs, false}}, u"typed"_qs, u"annot"_qs);
    const QString quote = book.quoteEvent({{1, u"EUR"_qs, kPaid}}, u"stale"_qs);
    book.recordEventWrites();

    // 4 writes. stale lacks the prohibited mark, uploadX is NULL but has an upload, and emptied
    // and onlyUnnamed hold text although nothing they have names a part, so both become an empty
    // string.
    EXPECT_EQ(RegnerateUploadAnnotationAll(book.connection()), 4);

    QStringList expectedWrites = {stale, uploadX, emptied, onlyUnnamed};
    expectedWrites.sort();
    EXPECT_EQ(book.writtenEvents(), expectedWrites);
    EXPECT_EQ(book.annotation(current).toString(), u"A (2), PROHIBITED"_qs);
    EXPECT_EQ(book.annotation(stale).toString(), u"B (PROHIBITED)"_qs);
    EXPECT_EQ(book.annotation(uploadX).toString(), u"C (1)"_qs);
    EXPECT_EQ(book.annotation(emptied), QVariant(u""_qs));
    // The event's own rewrite gives "" here too, so both agree.
    EXPECT_EQ(book.annotation(onlyUnnamed), QVariant(u""_qs));
    EXPECT_EQ(book.annotation(notAnUpload).toString(), u"typed"_qs);
    EXPECT_EQ(book.annotation(quote).toString(), u"stale"_qs);
    EXPECT_EQ(RegnerateUploadAnnotationAll(book.connection()), 0);
}

TEST(EventAnnotations, TheEventsOwnTextAndTheWholeDatabaseRewriteAgree)
{
    AnnotationBook book;
    // Mixed free flags, a lower-case code, a negative amount and 1.005 on a rounding edge: both
    // paths must treat each of them the same way.
    const std::vector<QString> quoteEvents = {
        book.quoteEvent({{3, u"usd"_qs, kFree}, {1.005, u"EUR"_qs, kNotSet}, {2, u"EUR"_qs, kPaid}}),
        book.quoteEvent({{9.99, u"GBP"_qs, kPaid}, {-1, u"GBP"_qs, kPaid}, {4, u"CHF"_qs, kPaid}}),
    };
    const std::vector<QString> uploadEvents = {
        book.uploadEvent({{u"x"_qs, true}, {u"X"_qs, false}, {u""_qs, true}, {QVariant(), true}}),
        book.uploadEvent({{u"b"_qs, false}, {u"B"_qs, false}, {u"a"_qs, true}}, QVariant(), u"upload c"_qs),
    };
    // The counts are not checked here; only the stored texts are compared with what each event's
    // own function computes.
    RegnerateQuoteAnnotationAll(book.connection());
    RegnerateUploadAnnotationAll(book.connection());
    for (const QString& id : quoteEvents)
        EXPECT_EQ(book.annotation(id).toString(), QuoteAnnotation(book.connection(), id));
    for (const QString& id : uploadEvents)
        EXPECT_EQ(book.annotation(id).toString(), UploadAnnotation(book.connection(), id));
}
