// The order clauses run against views of a database built by the installer,
// each checked on a small book where every rule of the clause decides a place.

#include <gtest/gtest.h>

#include "BookFixture.h"
#include "books/GridOrders.h"

using namespace kestrum;

namespace {

// Builds a QStringList from UTF-16 literals, which keeps the expected orders short.
QStringList list(std::initializer_list<const char16_t*> items)
{
    QStringList out;
    for (const char16_t* item : items)
        out.append(QString::fromUtf16(item));
    return out;
}

// One mandator with artists set up so that each rule of a clause decides at least one place; alpha
// is kept as a member because later tests add commissions and payments to it.
class GridOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        mandator = book.mandator(QStringLiteral("M"));
        alpha = book.artist(mandator, QStringLiteral("Alpha"));
        const QString beta = book.artist(mandator, QStringLiteral("Beta"));
        const QString gamma = book.artist(mandator, QStringLiteral("Gamma"));
        const QString delta = book.artist(mandator, QStringLiteral("Delta"));
        book.artist(mandator, QStringLiteral("Epsilon")); // no activity at all
        // Created with false, and left out by the IS_ARTIST = 1 filter in artists(), so it never
        // shows in the expected lists.
        book.artist(mandator, QStringLiteral("Client"), false);

        // RUNNING / COMMISSION_COUNT and the activity dates per artist:
        // Alpha 2/3, commissions 2024-01-10..12; Beta 0/1, commission 2020,
        // own event 2024-05-01; Gamma 1/1, commission 2023, own event 2019;
        // Delta 1/2, commissions 2022-01 and 2022-02.
        commissionWith(alpha, u"a1", u"2024-01-10 00:00:00", u"c aw sk");
        commissionWith(alpha, u"a2", u"2024-01-11 00:00:00", u"c aw sk");
        commissionWith(alpha, u"a3", u"2024-01-12 00:00:00", u"fin");
        commissionWith(beta, u"b1", u"2020-01-01 00:00:00", u"fin");
        book.artistEvent(beta, QStringLiteral("2024-05-01 00:00:00"), QStringLiteral("hiatus"));
        commissionWith(gamma, u"g1", u"2023-01-01 00:00:00", u"c aw sk");
        book.artistEvent(gamma, QStringLiteral("2019-06-01 00:00:00"), QStringLiteral("offer"));
        commissionWith(delta, u"d1", u"2022-01-01 00:00:00", u"c aw sk");
        commissionWith(delta, u"d2", u"2022-02-01 00:00:00", u"fin");
    }

    // A commission with a single event; that event's date becomes the commission's start date, and
    // its state decides whether the commission counts as running.
    void commissionWith(const QString& artist, const char16_t* name, const char16_t* date, const char16_t* state)
    {
        const QString c = book.commission(artist, QString::fromUtf16(name));
        book.event(c, QString::fromUtf16(date), QString::fromUtf16(state));
    }

    // The grid's rows in the order the clause gives, read by one column.
    QStringList ordered(const QString& select, const QVariantList& values, const GridOrder& order,
                        const QString& column, const QString& dir, const QString& field)
    {
        // The clause is appended as plain text, so every select ends with a space; values bind
        // only the select's own placeholders.
        return book.column(select + order.clause(column, dir), values, field);
    }

    QStringList artists(const QString& column, const QString& dir)
    {
        return ordered(QStringLiteral("select * from vw_ARTIST where MANDATOR_ID = ? and IS_ARTIST = 1 "), {mandator},
                       MandatorArtistClientOrder(), column, dir, QStringLiteral("NAME"));
    }

    test::Book book;
    QString mandator;
    QString alpha;
};

TEST_F(GridOrders, ArtistsByNameRunningAndActivityDates)
{
    EXPECT_EQ(MandatorArtistClientOrder().defaultColumn, QStringLiteral("NAME"));
    EXPECT_EQ(artists(QStringLiteral("NAME"), QStringLiteral("asc")),
              list({u"Alpha", u"Beta", u"Delta", u"Epsilon", u"Gamma"}));
    // By running commissions, then by all commissions, always ascending.
    EXPECT_EQ(artists(QStringLiteral("RUNNING"), QStringLiteral("asc")),
              list({u"Epsilon", u"Beta", u"Gamma", u"Delta", u"Alpha"}));
    // Ascending runs Epsilon 0/0, Beta 0/1, Gamma 1/1, Delta 1/2, Alpha 2/3. Descending is not the
    // reverse: running sorts descending but the count tie-break stays ascending, so Gamma 1/1
    // comes before Delta 1/2 and Epsilon 0/0 before Beta 0/1.
    EXPECT_EQ(artists(QStringLiteral("RUNNING"), QStringLiteral("desc")),
              list({u"Alpha", u"Gamma", u"Delta", u"Epsilon", u"Beta"}));
    // The later of the two dates; no activity sorts as the earliest.
    EXPECT_EQ(artists(QStringLiteral("LAST_UPDATE"), QStringLiteral("asc")),
              list({u"Epsilon", u"Delta", u"Gamma", u"Alpha", u"Beta"}));
    // FIRST_UPDATE takes the later of the two first dates, as it shows them:
    // Beta's own event (2024-05) beats its commission (2020), Gamma's
    // commission (2023) its own event (2019).
    EXPECT_EQ(artists(QStringLiteral("FIRST_UPDATE"), QStringLiteral("asc")),
              list({u"Epsilon", u"Delta", u"Gamma", u"Alpha", u"Beta"}));
    // The FIRST_UPDATE keys are Beta 2024-05, Alpha 2024-01-10, Gamma 2023, Delta 2022-01 and none
    // for Epsilon, which comes first ascending and last descending.
    EXPECT_EQ(artists(QStringLiteral("FIRST_UPDATE"), QStringLiteral("desc")),
              list({u"Beta", u"Alpha", u"Gamma", u"Delta", u"Epsilon"}));
}

TEST_F(GridOrders, AnArtistsCommissionsWithoutStartDateComeLast)
{
    // These two commissions get no event, so their start date is empty.
    book.commission(alpha, QStringLiteral("none1"));
    book.commission(alpha, QStringLiteral("none2"));
    const auto names = [&](const QString& column, const QString& dir) {
        return ordered(QStringLiteral("select * from vw_COMMISSION where ARTIST_ID = ? "), {alpha},
                       ArtistCommissionOrder(), column, dir, QStringLiteral("NAME"));
    };
    EXPECT_EQ(ArtistCommissionOrder().defaultColumn, QStringLiteral("START_DATE"));
    // Ascending puts the empty start dates after the dated ones; descending brings them first, and
    // the two empty ones follow the direction by name, none2 before none1.
    EXPECT_EQ(names(QStringLiteral("START_DATE"), QStringLiteral("asc")),
              list({u"a1", u"a2", u"a3", u"none1", u"none2"}));
    EXPECT_EQ(names(QStringLiteral("START_DATE"), QStringLiteral("desc")),
              list({u"none2", u"none1", u"a3", u"a2", u"a1"}));
    // Sorted by NAME, the empty start dates play no part.
    EXPECT_EQ(names(QStringLiteral("NAME"), QStringLiteral("desc")), list({u"none2", u"none1", u"a3", u"a2", u"a1"}));
}

TEST_F(GridOrders, BornAndDeceasedFarFromTodayFrameTheOtherEvents)
{
    const QString artist = book.artist(mandator, QStringLiteral("Old"));
    book.artistEvent(artist, QStringLiteral("2021-01-01 00:00:00"), QStringLiteral("offer"));
    book.artistEvent(artist, QStringLiteral("2021-01-01 00:00:00"), QStringLiteral("hiatus"));
    // yearsFromToday keeps these dates a fixed distance from the day the test runs, so they stay
    // on the same side of whatever the clause compares them with.
    book.artistEvent(artist, test::yearsFromToday(-110), QStringLiteral("deceased"));
    book.artistEvent(artist, QStringLiteral("2000-01-01 00:00:00"), QStringLiteral("born"));
    book.artistEvent(artist, QStringLiteral("2999-01-01 00:00:00"), QStringLiteral("deceased"));
    book.artistEvent(artist, test::yearsFromToday(-150), QStringLiteral("annot"));
    book.artistEvent(artist, QStringLiteral("2020-01-01 00:00:00"), QStringLiteral("deceased"));
    book.artistEvent(artist, test::yearsFromToday(-120), QStringLiteral("born"));
    // ArtistEventOrder gets an empty column, its default, so only the direction varies between the
    // two lists.
    const auto events = [&](const QString& dir) {
        const auto rows = GetTable(book.connection(),
                                   QStringLiteral("select * from vw_ARTIST_EVENT where ARTIST_ID = ? ")
                                       + ArtistEventOrder().clause(QString(), dir),
                                   {artist});
        QStringList out;
        for (int row = 0; row < rows->rowCount(); ++row)
            out.append(rows->value(row, QStringLiteral("STATE")).toString() + u' '
                       + rows->value(row, QStringLiteral("DATE")).toString().left(4));
        return out;
    };
    const QString y120 = test::yearsFromToday(-120).left(4);
    const QString y150 = test::yearsFromToday(-150).left(4);
    const QString y110 = test::yearsFromToday(-110).left(4);
    EXPECT_TRUE(ArtistEventOrder().defaultColumn.isEmpty());
    // Ascending: the born event 120 years back leads, even before the older annot of 150 years
    // back. born 2000 sorts by its date among the rest. The deceased events 110 years back and in
    // 2999 close the list, while deceased 2020 keeps its date place. hiatus and offer share a date
    // and fall back to state order.
    EXPECT_EQ(events(QStringLiteral("asc")),
              QStringList({QStringLiteral("born ") + y120, QStringLiteral("annot ") + y150, QStringLiteral("born 2000"),
                           QStringLiteral("deceased 2020"), QStringLiteral("hiatus 2021"), QStringLiteral("offer 2021"),
                           QStringLiteral("deceased ") + y110, QStringLiteral("deceased 2999")}));
    // Descending flips the frame, putting the far deceased events first and the far born event
    // last, yet hiatus still precedes offer, so the state tie-break stays ascending.
    EXPECT_EQ(events(QStringLiteral("desc")),
              QStringList({QStringLiteral("deceased 2999"), QStringLiteral("deceased ") + y110, QStringLiteral("hiatus 2021"),
                           QStringLiteral("offer 2021"), QStringLiteral("deceased 2020"), QStringLiteral("born 2000"),
                           QStringLiteral("annot ") + y150, QStringLiteral("born ") + y120}));
}

TEST_F(GridOrders, PaymentsOfTheMandatorAndOfOneArtist)
{
    // SetUp keeps only alpha's id, so Beta's is read back by name.
    const QString beta = GetScalar(book.connection(), QStringLiteral("select ID from ARTIST where NAME = 'Beta'")).toString();
    book.payment(alpha, QStringLiteral("2024-01-01 00:00:00"), 1, QStringLiteral("PayPal"));
    book.payment(alpha, QStringLiteral("2024-02-01 00:00:00"), 2, QStringLiteral("Bank"));
    book.payment(alpha, QStringLiteral("2024-03-01 00:00:00"), 3, QStringLiteral("PayPal"));
    book.payment(alpha, QStringLiteral("2024-01-15 00:00:00"), 4, QStringLiteral("Bank"));
    book.payment(beta, QStringLiteral("2024-01-01 00:00:00"), 5, QStringLiteral("Bank"));
    const auto amounts = [&](const QString& select, const QString& id, const GridOrder& order, const QString& column,
                             const QString& dir) {
        QStringList out;
        for (const QString& amount : ordered(select, {id}, order, column, dir, QStringLiteral("AMOUNT")))
            out.append(QString::number(amount.toDouble()));
        return out;
    };
    const QString byMandator = QStringLiteral("select * from vw_PAYMENT where MANDATOR_ID = ? ");
    const QString byArtist = QStringLiteral("select * from vw_PAYMENT where ARTIST_ID = ? ");
    EXPECT_EQ(MandatorPaymentOrder().defaultColumn, QStringLiteral("DATE"));
    // Same day: by provider, then by name.
    EXPECT_EQ(amounts(byMandator, mandator, MandatorPaymentOrder(), QStringLiteral("DATE"), QStringLiteral("asc")),
              list({u"5", u"1", u"4", u"2", u"3"}));
    // PayPal sorts before Bank descending, but dates stay ascending within a provider: 1 on 01-01
    // before 3 on 03-01, and Bank's 5, 4, 2 on 01-01, 01-15, 02-01.
    EXPECT_EQ(amounts(byMandator, mandator, MandatorPaymentOrder(), QStringLiteral("PAYPROV"), QStringLiteral("desc")),
              list({u"1", u"3", u"5", u"4", u"2"}));
    // Beta comes before Alpha descending; Alpha's four payments then run in ascending date order:
    // 1, 4, 2, 3.
    EXPECT_EQ(amounts(byMandator, mandator, MandatorPaymentOrder(), QStringLiteral("ARTIST_OR_CLIENT_NAME"),
                      QStringLiteral("desc")),
              list({u"5", u"1", u"4", u"2", u"3"}));
    // One artist's payments of one provider stay in ascending date order whatever the direction.
    EXPECT_EQ(ArtistPaymentOrder().defaultColumn, QStringLiteral("DATE"));
    EXPECT_EQ(amounts(byArtist, alpha, ArtistPaymentOrder(), QStringLiteral("PAYPROV"), QStringLiteral("desc")),
              list({u"1", u"3", u"4", u"2"}));
    // Dates descending: 03-01, 02-01, 01-15, 01-01.
    EXPECT_EQ(amounts(byArtist, alpha, ArtistPaymentOrder(), QStringLiteral("DATE"), QStringLiteral("desc")),
              list({u"3", u"2", u"4", u"1"}));
    EXPECT_EQ(amounts(byArtist, alpha, ArtistPaymentOrder(), QStringLiteral("AMOUNT"), QStringLiteral("desc")),
              list({u"4", u"3", u"2", u"1"}));
}

TEST_F(GridOrders, StatisticsAndCommunication)
{
    // These rows give PLUGIN ascending, then NO: A/1 x, A/2 z, B/2 y.
    book.statistic(QStringLiteral("A"), 1, QStringLiteral("x"));
    book.statistic(QStringLiteral("B"), 2, QStringLiteral("y"));
    book.statistic(QStringLiteral("A"), 2, QStringLiteral("z"));
    const QString statistics = QStringLiteral("select * from vw_STATISTICS ");
    EXPECT_EQ(StatisticsListOrder().defaultColumn, QStringLiteral("PLUGIN"));
    EXPECT_EQ(ordered(statistics, {}, StatisticsListOrder(), QStringLiteral("PLUGIN"), QStringLiteral("asc"),
                      QStringLiteral("NAME")),
              list({u"x", u"z", u"y"}));
    // NO descending: the two rows with NO 2 keep plugin order, A's z before B's y, and x with NO 1
    // comes last.
    EXPECT_EQ(ordered(statistics, {}, StatisticsListOrder(), QStringLiteral("NO"), QStringLiteral("desc"),
                      QStringLiteral("NAME")),
              list({u"z", u"y", u"x"}));

    book.communication(alpha, QStringLiteral("Mail"), QStringLiteral("b@example.org"));
    book.communication(alpha, QStringLiteral("Mail"), QStringLiteral("a@example.org"));
    book.communication(alpha, QStringLiteral("Discord"), QStringLiteral("x"));
    const QString communication = QStringLiteral("select * from vw_COMMUNICATION where ARTIST_ID = ? ");
    EXPECT_EQ(CommunicationOrder().defaultColumn, QStringLiteral("CHANNEL"));
    // Discord comes before Mail ascending, and within Mail the addresses ascend.
    EXPECT_EQ(ordered(communication, {alpha}, CommunicationOrder(), QStringLiteral("CHANNEL"), QStringLiteral("asc"),
                      QStringLiteral("ADDRESS")),
              list({u"x", u"a@example.org", u"b@example.org"}));
    // Descending flips the channels, but a@ still precedes b@, so the address tie-break stays
    // ascending.
    EXPECT_EQ(ordered(communication, {alpha}, CommunicationOrder(), QStringLiteral("CHANNEL"), QStringLiteral("desc"),
                      QStringLiteral("ADDRESS")),
              list({u"a@example.org", u"b@example.org", u"x"}));
}

// Every rule of every grid is valid SQL on its view, in both directions.
TEST_F(GridOrders, EveryClauseRunsOnItsView)
{
    struct Grid {
        GridOrder order;
        QString view;
        QStringList columns;
    };
    // Each grid lists the columns its view can be sorted by; for the artist events the empty name
    // is the default column.
    const Grid grids[] = {
        {MandatorArtistClientOrder(), QStringLiteral("vw_ARTIST"),
         list({u"NAME", u"STATUS", u"PAY_STATUS", u"RUNNING", u"LAST_UPDATE", u"FIRST_UPDATE", u"UPLOAD_C",
               u"UPLOAD_A", u"AMOUNT_TOTAL_LOCAL"})},
        {MandatorCommissionOrder(), QStringLiteral("vw_COMMISSION"),
         list({u"PROJECT_NAME", u"START_DATE", u"END_DATE", u"ART_STATUS", u"PAY_STATUS", u"UPLOAD_A", u"UPLOAD_C",
               u"AMOUNT_LOCAL"})},
        {MandatorPaymentOrder(), QStringLiteral("vw_PAYMENT"),
         list({u"DATE", u"ARTIST_OR_CLIENT_NAME", u"AMOUNT", u"CURRENCY", u"AMOUNT_LOCAL", u"AMOUNT_VERIFIED",
               u"PAYPROV", u"ANNOTATION"})},
        {StatisticsListOrder(), QStringLiteral("vw_STATISTICS"), list({u"PLUGIN", u"NO", u"NAME"})},
        {ArtistCommissionOrder(), QStringLiteral("vw_COMMISSION"),
         list({u"NAME", u"START_DATE", u"END_DATE", u"ART_STATUS", u"PAY_STATUS", u"UPLOAD_C", u"UPLOAD_A",
               u"AMOUNT_LOCAL"})},
        {ArtistPaymentOrder(), QStringLiteral("vw_PAYMENT"),
         list({u"DATE", u"AMOUNT", u"CURRENCY", u"AMOUNT_LOCAL", u"AMOUNT_VERIFIED", u"PAYPROV", u"ANNOTATION"})},
        {ArtistEventOrder(), QStringLiteral("vw_ARTIST_EVENT"), list({u"", u"DATE", u"STATE", u"ANNOTATION"})},
        {CommunicationOrder(), QStringLiteral("vw_COMMUNICATION"), list({u"CHANNEL", u"ADDRESS", u"ANNOTATION"})},
    };
    for (const Grid& grid : grids) {
        // The default column must be among the listed ones, so the clause a grid uses when no
        // column is chosen is one this loop has run.
        EXPECT_TRUE(grid.columns.contains(grid.order.defaultColumn)) << grid.view.toStdString();
        for (const QString& column : grid.columns) {
            for (const QString& dir : {QStringLiteral("asc"), QStringLiteral("desc")}) {
                const QString sql = QStringLiteral("select * from ") + grid.view + u' ' + grid.order.clause(column, dir);
                // The book is otherwise empty, since only the SQL is checked: every column in both
                // directions must run on its view without GetTable throwing.
                EXPECT_NO_THROW(GetTable(book.connection(), sql)) << sql.toStdString();
            }
        }
    }
}

} // namespace
