// The rules of the Commission window that need no window: the event save
// checks, the state changes an event with rows may make, the numbering of
// quotes and uploads, the quote and upload save rules and the event order.

#include <gtest/gtest.h>

#include <QUrl>

#include "BookFixture.h"
#include "RuleFixtures.h"
#include "books/CommissionRules.h"
#include "books/GridOrders.h"
#include "books/WindowTexts.h"
#include "common/Errors.h"
#include "currency/CurrencyConverter.h"
#include "currency/Money.h"

using namespace kestrum;
using kestrum::test::Row;
using kestrum::test::ScriptedConverter;

namespace {

// These are the exact messages the rules are expected to throw, so any change in wording must be
// made in both places.
const QString kInvalidType = QStringLiteral("Invalid event type. Please pick one from the list.");
const QString kMustNotEdit =
    QStringLiteral("Annotations for Quotes and Uploads are automatically filled. You must not edit them.");
const QString kRemoveAnnotation = QStringLiteral(
    "Annotations for Quotes and Uploads are automatically filled. Please remove the annotation you have entered.");
const QString kStateLocked = QStringLiteral(
    "The event type of that row can only be changed from Quote or from Upload during creation of the row.");
const QString kCurrencyMessage =
    QStringLiteral("Invalid currency code. Please enter a valid 3-character code, e.g. USD.");

// This returns the message of a kestrum Error thrown by action, or an empty string when the action
// completes. Exceptions of any other type are not caught here.
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

// Each test gets a new book with one mandator M, the artist Ann and her commission "Dragon", whose
// id is kept in commission.
class CommissionRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString mandator = book.mandator(QStringLiteral("M"));
        commission = book.commission(book.artist(mandator, QStringLiteral("Ann")), QStringLiteral("Dragon"));
    }
    // Every event from this helper carries the same date, so only the state and the child rows
    // distinguish the events.
    QString event(const QString& state) { return book.event(commission, QStringLiteral("2024-03-01 00:00:00"), state); }
    void quote(const QString& eventId, int no)
    {
        book.add(QStringLiteral("insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY) values (?, ?, ?, 10, 'EUR')"),
                 {eventId, no});
    }
    void upload(const QString& eventId, int no)
    {
        book.add(QStringLiteral("insert into UPLOAD (ID, EVENT_ID, NO, PAGE, PROHIBIT) values (?, ?, ?, 'A', 0)"),
                 {eventId, no});
    }

    test::Book book;
    QString commission;
};

TEST_F(CommissionRules, StateChangesOfEventsWithAndWithoutRows)
{
    const QString quoteWithRows = event(QStringLiteral("quote"));
    quote(quoteWithRows, 1);
    const QString quoteEmpty = event(QStringLiteral("quote"));
    const QString uploadWithRows = event(QStringLiteral("upload a"));
    upload(uploadWithRows, 1);
    const QString uploadEmpty = event(QStringLiteral("upload c"));
    const QString plain = event(QStringLiteral("idea"));
    struct Case {
        QString event, from, to;
        bool allowed;
    };
    // An event that has quote rows may only keep the state "quote". An event that has upload rows
    // may move between upload states, including "upload x". Events without rows may change freely.
    const Case cases[] = {
        {quoteWithRows, u"quote"_qs, u"fin"_qs, false},
        {quoteWithRows, u"quote"_qs, u"upload a"_qs, false},
        {quoteWithRows, u"quote"_qs, u"quote"_qs, true},
        {quoteEmpty, u"quote"_qs, u"fin"_qs, true},
        {uploadWithRows, u"upload a"_qs, u"fin"_qs, false},
        {uploadWithRows, u"upload a"_qs, u"quote"_qs, false},
        {uploadWithRows, u"upload a"_qs, u"upload c"_qs, true},
        {uploadWithRows, u"upload a"_qs, u"upload x"_qs, true},
        {uploadEmpty, u"upload c"_qs, u"idea"_qs, true},
        {plain, u"idea"_qs, u"quote"_qs, true},
        {plain, u"idea"_qs, u"upload a"_qs, true},
        {plain, u"idea"_qs, u"fin"_qs, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StateChangeAllowed(book.connection(), c.event, c.from, c.to), c.allowed)
            << c.from.toStdString() << " -> " << c.to.toStdString();
}

TEST_F(CommissionRules, EventSaveChecksInTheirOrder)
{
    const QString withQuotes = event(QStringLiteral("quote"));
    quote(withQuotes, 1);
    const QString uploads = event(QStringLiteral("upload a"));
    struct Case {
        const char* what;
        QString id, state, annotation, stateBefore, annotationBefore;
        EventSave mode;
        QString error;
        QString savedState;
    };
    const QString none;
    // The order of the cases matters. A misspelled state on an event that has quotes reports an
    // invalid type, not the locked state, so the type check comes first.
    const Case cases[] = {
        {"unknown state", withQuotes, u"qoute"_qs, none, u"quote"_qs, none, EventSave::Edit, kInvalidType, none},
        {"empty state", none, none, none, none, none, EventSave::Insert, kInvalidType, none},
        {"state in another case is stored as listed", none, u"Quote"_qs, none, none, none, EventSave::Insert, none,
         u"quote"_qs},
        {"annotation typed on a new quote event", none, u"quote"_qs, u"mine"_qs, none, none, EventSave::Insert,
         kRemoveAnnotation, none},
        {"annotation typed on a new upload event", none, u"UPLOAD X"_qs, u"mine"_qs, none, none, EventSave::Insert,
         kRemoveAnnotation, none},
        {"blanks only are no annotation", none, u"quote"_qs, u"   "_qs, none, none, EventSave::Insert, none,
         u"quote"_qs},
        {"annotation changed on an upload event", uploads, u"upload a"_qs, u"B (1)"_qs, u"upload a"_qs, u"A (1)"_qs,
         EventSave::Edit, kMustNotEdit, none},
        {"unchanged annotation with blanks around", uploads, u"upload a"_qs, u" A (1) "_qs, u"upload a"_qs,
         u"A (1)"_qs, EventSave::Edit, none, u"upload a"_qs},
        {"the program writes it", uploads, u"upload a"_qs, u"B (1)"_qs, u"upload a"_qs, u"A (1)"_qs,
         EventSave::SystemAnnotation, none, u"upload a"_qs},
        {"annotation of an ordinary event", none, u"fin"_qs, u"paid"_qs, none, none, EventSave::Insert, none,
         u"fin"_qs},
        {"quote with quotes to fin", withQuotes, u"fin"_qs, none, u"quote"_qs, none, EventSave::Edit, kStateLocked,
         none},
        {"upload a to upload c", uploads, u"upload c"_qs, none, u"upload a"_qs, none, EventSave::Edit, none,
         u"upload c"_qs},
    };
    for (const Case& c : cases) {
        // The first map holds the values being saved and the second the values before the edit. An
        // empty id becomes NULL, as for a row that has not been inserted yet.
        Row row({{u"ID"_qs, c.id.isEmpty() ? QVariant() : QVariant(c.id)},
                 {u"STATE"_qs, c.state.isNull() ? QVariant() : QVariant(c.state)},
                 {u"ANNOTATION"_qs, c.annotation.isNull() ? QVariant() : QVariant(c.annotation)}},
                {{u"STATE"_qs, c.stateBefore}, {u"ANNOTATION"_qs, c.annotationBefore}});
        EXPECT_EQ(errorOf([&] { ApplyCommissionEventSaveRule(book.connection(), row, c.mode); }), c.error) << c.what;
        // The saved state is only checked when no error was expected. For example, "Quote" is
        // stored as "quote", in the case given by the list.
        if (c.error.isEmpty()) {
            EXPECT_EQ(row.value(u"STATE"_qs).toString(), c.savedState) << c.what;
        }
    }
}

TEST_F(CommissionRules, NumbersFollowTheHighestSavedAndUnsavedNumber)
{
    const QString q = event(QStringLiteral("quote"));
    EXPECT_EQ(NextQuoteNo(book.connection(), q), 1);
    quote(q, 1);
    quote(q, 5);
    // With quotes 1 and 5 saved, the next number is 6, one more than the highest, whatever gaps
    // lie below it.
    EXPECT_EQ(NextQuoteNo(book.connection(), q), 6);
    // A row given 6 but not saved yet: the next one is 7, not 6 again.
    EXPECT_EQ(NextQuoteNo(book.connection(), q, {6}), 7);
    // An unsaved number of 2 lies below the highest saved number, 5, so the result stays at 6.
    EXPECT_EQ(NextQuoteNo(book.connection(), q, {2}), 6);

    const QString u = event(QStringLiteral("upload a"));
    EXPECT_EQ(NextUploadNo(book.connection(), u), 1);
    upload(u, 3);
    EXPECT_EQ(NextUploadNo(book.connection(), u), 4);
    // Numbers run per event.
    EXPECT_EQ(NextQuoteNo(book.connection(), u), 1);
}

TEST_F(CommissionRules, QuoteSaveRuleChecksTheCurrencyAndConvertsAtTheEventDate)
{
    // EUR is the local currency, so quote amounts are converted into EUR.
    const CurrencySettings settings{u"EUR"_qs, u"key"_qs};
    const QDateTime eventDate = QDateTime::fromString(u"2024-03-01 00:00:00"_qs, u"yyyy-MM-dd HH:mm:ss"_qs);
    auto quoteRow = [](const QVariant& currency, bool free) {
        return Row({{u"AMOUNT"_qs, 100.0},
                    {u"CURRENCY"_qs, currency},
                    {u"AMOUNT_LOCAL"_qs, QVariant()},
                    {u"IS_FREE"_qs, free},
                    {u"DESCRIPTION"_qs, u" sketch "_qs}});
    };
    {
        ScriptedConverter converter;
        Row row = quoteRow(u"usd"_qs, false);
        // The lower-case "usd" is stored as "USD" and the description is trimmed. The scripted
        // converter is called once, with the date of the event, and answers 200 for 100 USD.
        EXPECT_EQ(ApplyQuoteSaveRule(row, eventDate, settings, converter), LocalAmountResult::Set);
        EXPECT_EQ(row.value(u"CURRENCY"_qs).toString(), u"USD"_qs);
        EXPECT_EQ(row.value(u"DESCRIPTION"_qs).toString(), u"sketch"_qs);
        EXPECT_DOUBLE_EQ(row.value(u"AMOUNT_LOCAL"_qs).toDouble(), 200.0);
        ASSERT_EQ(converter.calls.size(), 1);
        EXPECT_EQ(converter.calls.first(), QStringLiteral("100 USD->EUR at %1").arg(DateTimeToSerial(eventDate)));
    }
    {
        ScriptedConverter converter;
        Row row = quoteRow(u"USD"_qs, true);
        // A free quote gets a local amount of 0 without any call to the converter.
        ApplyQuoteSaveRule(row, eventDate, settings, converter);
        EXPECT_DOUBLE_EQ(row.value(u"AMOUNT_LOCAL"_qs).toDouble(), 0.0);
        EXPECT_TRUE(converter.calls.isEmpty());
    }
    // Codes with four letters, with two letters or with no value are rejected before AMOUNT_LOCAL
    // is written at all.
    for (const QVariant& bad : {QVariant(u"EURO"_qs), QVariant(u"EU"_qs), QVariant()}) {
        ScriptedConverter converter;
        Row row = quoteRow(bad, false);
        EXPECT_EQ(errorOf([&] { ApplyQuoteSaveRule(row, eventDate, settings, converter); }), kCurrencyMessage);
        EXPECT_FALSE(row.written.contains(u"AMOUNT_LOCAL"_qs));
    }
}

TEST_F(CommissionRules, UploadSaveRuleCleansThePastedAddress)
{
    struct Case {
        QString url, saved;
    };
    // Only the first "?upload-successful" is removed, and the match is case-sensitive. Whatever
    // follows it, such as "&y=1", stays in place, and a value made only of blanks becomes a null
    // string.
    const Case cases[] = {
        {u"https://a.example/p/1?upload-successful"_qs, u"https://a.example/p/1"_qs},
        {u" https://a.example/p/1?upload-successful "_qs, u"https://a.example/p/1"_qs},
        // Only the first one goes, and only as written.
        {u"https://a.example/?upload-successful?upload-successful"_qs, u"https://a.example/?upload-successful"_qs},
        {u"https://a.example/?UPLOAD-SUCCESSFUL"_qs, u"https://a.example/?UPLOAD-SUCCESSFUL"_qs},
        {u"https://a.example/x?upload-successful&y=1"_qs, u"https://a.example/x&y=1"_qs},
        {u"   "_qs, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanUploadUrl(c.url), c.saved) << c.url.toStdString();

    Row row({{u"PAGE"_qs, u" A "_qs}, {u"URL"_qs, u"https://a.example?upload-successful"_qs},
             {u"ANNOTATION"_qs, QVariant()}});
    // The save rule trims PAGE, cleans URL in the same way as CleanUploadUrl and leaves a NULL
    // ANNOTATION as NULL.
    ApplyUploadSaveRule(row);
    EXPECT_EQ(row.value(u"PAGE"_qs).toString(), u"A"_qs);
    EXPECT_EQ(row.value(u"URL"_qs).toString(), u"https://a.example"_qs);
    EXPECT_TRUE(row.value(u"ANNOTATION"_qs).isNull());
}

TEST_F(CommissionRules, OnlyWebAddressesOfUploadsOpen)
{
    // Only http and https count, in any letter case. A missing scheme, a leading blank and every
    // other scheme are refused.
    const std::pair<QString, bool> cases[] = {
        {u"https://a.example/p"_qs, true}, {u"HTTP://A.EXAMPLE"_qs, true},     {u"mailto:a@a.example"_qs, false},
        {u"file:///etc/passwd"_qs, false}, {u"a.example/p"_qs, false},         {u" https://a.example"_qs, false},
        {QString(), false},                {u"javascript:alert(1)"_qs, false},
    };
    for (const auto& [address, web] : cases) {
        EXPECT_EQ(IsWebLink(address), web) << address.toStdString();
        // WebLinkUrl returns an empty result exactly when IsWebLink refuses the address.
        EXPECT_EQ(!WebLinkUrl(address).isEmpty(), web) << address.toStdString();
    }
}

TEST_F(CommissionRules, EventOrderFollowsDateThenWorkflow)
{
    const QString day = QStringLiteral("2024-03-01 00:00:00");
    const QString farPast = QStringLiteral("1800-01-01 00:00:00");
    book.event(commission, day, QStringLiteral("fin"));
    book.event(commission, day, QStringLiteral("upload a"));
    book.event(commission, day, QStringLiteral("quote"));
    book.event(commission, day, QStringLiteral("annot"));
    book.event(commission, day, QStringLiteral("cancel a"));
    book.event(commission, day, QStringLiteral("idea"));
    book.event(commission, QStringLiteral("2024-02-01 00:00:00"), QStringLiteral("upload c"));
    // Events dated at the far-past day are placed by their state, not by date. In both directions
    // "c aw ack" comes first and "rejected" comes last.
    book.event(commission, farPast, QStringLiteral("c aw ack"));  // undated early step: first
    book.event(commission, farPast, QStringLiteral("rejected"));  // undated closing step: last
    const GridOrder order = CommissionEventOrder();
    EXPECT_TRUE(order.defaultColumn.isEmpty());
    const QString select = QStringLiteral("select * from vw_COMMISSION_EVENT where COMMISSION_ID = ? ");
    auto states = [&](const QString& column, const QString& dir) {
        return book.column(select + order.clause(column, dir), {commission}, QStringLiteral("STATE"));
    };
    // In ascending order, the February "upload c" comes before the March events, and those March
    // events follow their workflow rank: idea, quote, annot, cancel a, fin, upload a.
    EXPECT_EQ(states(QString(), u"asc"_qs),
              QStringList({u"c aw ack"_qs, u"upload c"_qs, u"idea"_qs, u"quote"_qs, u"annot"_qs, u"cancel a"_qs,
                           u"fin"_qs, u"upload a"_qs, u"rejected"_qs}));
    // The direction turns the dates, not the workflow ranks.
    EXPECT_EQ(states(QString(), u"desc"_qs),
              QStringList({u"c aw ack"_qs, u"idea"_qs, u"quote"_qs, u"annot"_qs, u"cancel a"_qs, u"fin"_qs,
                           u"upload a"_qs, u"upload c"_qs, u"rejected"_qs}));
    // Sorting by the STATE column gives a plain alphabetical order, which is why "annot" comes
    // first.
    EXPECT_EQ(states(u"STATE"_qs, u"asc"_qs).first(), u"annot"_qs);
    EXPECT_EQ(QuoteOrder().clause(u"NO"_qs, u"desc"_qs), u"order by NO desc, ID desc"_qs);
    // A tie on NO is broken by PAGE and then by ID. Sorting by URL adds no tie-breaker.
    EXPECT_EQ(UploadOrder().clause(u"NO"_qs, u"asc"_qs), u"order by NO asc, PAGE, ID asc"_qs);
    EXPECT_EQ(UploadOrder().clause(u"URL"_qs, u"desc"_qs), u"order by URL desc"_qs);
}

} // namespace
