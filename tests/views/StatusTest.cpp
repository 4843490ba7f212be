// Art status, dates and upload flags of commissions, and status, counts and
// activity dates of artists.
#include <vector>

#include <gtest/gtest.h>

#include "tests/views/BookBuilder.h"
#include "tests/views/ReferenceViews.h"

using namespace kestrum;

namespace {

// One dated event as a test enters it: the date text and the free-form state text the views rank.
struct Event {
    const char* date;
    const char* state;
};

// Null becomes the text "<null>", so an expected missing value is just one more string in the case
// tables and one EXPECT_EQ covers values and nulls alike.
std::string text(const QVariant& value)
{
    return value.isNull() ? std::string("<null>") : value.toString().toStdString();
}

// The expected art status, start date, end date and running count for one commission's list of
// events.
struct ArtCase {
    const char* name;
    std::vector<Event> events; // entered in this order
    const char* artStatus;     // "<null>" when missing
    const char* startDate;
    const char* endDate;
    int running; // COMMISSION_RUNNING of an artist with only this commission
};

// gtest prints a parameter through PrintTo; printing only the name keeps failure messages short,
// since a struct without an output operator would otherwise be dumped as raw bytes.
void PrintTo(const ArtCase& c, std::ostream* os)
{
    *os << c.name;
}

// Built once on the first call and then reused; ValuesIn copies the cases into the test instances.
const std::vector<ArtCase>& artCases()
{
    // Rules the table pins down: quote, annot and upload events never set a status or date; fin or
    // a cancellation ("cancel " with a blank) outranks later events, "cancelled" does not;
    // START_DATE is the earliest event among the rest, idea and c td initcm giving none; END_DATE
    // is the latest fin; on one date the lower rank wins, equal ranks the last entered; letter
    // case is ignored; only states other than fin, cancel, idea, rejected, c td initcm, on hold
    // and postponed run.
    static const std::vector<ArtCase> cases = {
        {"NoEvents", {}, "<null>", "<null>", "<null>", 0},
        {"OnlyQuoteAnnotationAndUploads",
         {{"2024-01-01", "quote"}, {"2024-02-01", "annot"}, {"2024-03-01", "upload a"}, {"2024-04-01", "upload x"}},
         "<null>", "<null>", "<null>", 0},
        {"LatestOtherEvent",
         {{"2024-01-01", "quote"}, {"2024-02-01", "c aw sk"}, {"2024-03-01", "c td feedback"}},
         "c td feedback", "2024-02-01 00:00:00", "<null>", 1},
        {"FinWinsOverLaterEvents",
         {{"2024-02-01", "c aw sk"}, {"2024-03-01", "fin"}, {"2024-05-01", "c aw hires"}},
         "fin", "2024-02-01 00:00:00", "2024-03-01 00:00:00", 0},
        {"LatestFinGivesTheEndDate",
         {{"2024-01-01", "fin"}, {"2024-06-01", "fin"}, {"2024-03-01", "c aw cont"}},
         "fin", "2024-01-01 00:00:00", "2024-06-01 00:00:00", 0},
        {"CancellationWinsOverLaterOthers",
         {{"2024-01-01", "cancel client"}, {"2024-03-01", "c aw sk"}},
         "cancel client", "2024-01-01 00:00:00", "<null>", 0},
        {"CancelledWithoutBlankIsAnOrdinaryState",
         {{"2024-01-01", "cancelled"}, {"2023-03-01", "c aw sk"}},
         "cancelled", "2023-03-01 00:00:00", "<null>", 1},
        {"SameDateLowerRankWins",
         {{"2024-01-01", "c aw sk"}, {"2024-01-01", "c aw hires"}, {"2024-01-01", "wip"}},
         "c aw hires", "2024-01-01 00:00:00", "<null>", 1},
        {"SameDateIdeaBeforeOthers",
         {{"2024-01-01", "wip"}, {"2024-01-01", "idea"}},
         "idea", "2024-01-01 00:00:00", "<null>", 0},
        {"RanksInOrder",
         {{"2024-01-01", "c aw ack"}, {"2024-01-01", "rejected"}, {"2024-01-01", "c td initcm"}},
         "rejected", "2024-01-01 00:00:00", "<null>", 0},
        {"SameDateSameRankLastEnteredWins",
         {{"2024-01-01", "sketch sent"}, {"2024-01-01", "lines sent"}},
         "lines sent", "2024-01-01 00:00:00", "<null>", 1},
        {"InitialContactOnlyHasNoStart",
         {{"2024-01-01", "c td initcm"}, {"2024-01-02", "idea"}},
         "idea", "<null>", "<null>", 0},
        {"OnHoldIsNotRunning", {{"2024-01-01", "on hold till May"}}, "on hold till May", "2024-01-01 00:00:00",
         "<null>", 0},
        {"PostponedIsNotRunning", {{"2024-01-01", "postponed"}}, "postponed", "2024-01-01 00:00:00", "<null>", 0},
        {"StatesIgnoreLetterCase",
         {{"2024-01-01", "QUOTE"}, {"2024-02-01", "Fin"}, {"2024-03-01", "Upload A"}},
         "Fin", "2024-02-01 00:00:00", "2024-02-01 00:00:00", 0},
    };
    return cases;
}

// Each instance gets one ArtCase through GetParam; the fixture adds nothing else.
class ArtStatus : public ::testing::TestWithParam<ArtCase> {};

TEST_P(ArtStatus, OfOneCommission)
{
    // Each case builds its own book with one mandator, one artist and one commission, so the
    // artist's COMMISSION_RUNNING reflects this commission alone and is 0 or 1.
    const ArtCase& c = GetParam();
    BookBuilder book;
    const QString artist = book.artist(book.mandator(), QStringLiteral("Anna"));
    const QString commission = book.commission(artist, QStringLiteral("X"));
    // Events are entered in list order, which is what decides the same-date, same-rank case.
    for (const Event& e : c.events)
        book.event(commission, QString::fromLatin1(e.date), QString::fromLatin1(e.state));

    // %1 takes the column and %2 the commission ID, quoted because it is compared as its brace
    // text.
    const QString sql = QStringLiteral("select %1 from vw_COMMISSION where ID = '%2'");
    EXPECT_EQ(text(book.scalar(sql.arg(QStringLiteral("ART_STATUS"), commission))), c.artStatus);
    EXPECT_EQ(text(book.scalar(sql.arg(QStringLiteral("START_DATE"), commission))), c.startDate);
    EXPECT_EQ(text(book.scalar(sql.arg(QStringLiteral("END_DATE"), commission))), c.endDate);
    // With only this commission under the artist, the running count is this commission's own 0 or
    // 1.
    EXPECT_EQ(book.scalar(QStringLiteral("select COMMISSION_RUNNING from vw_ARTIST where ID = '%1'").arg(artist)).toInt(),
              c.running);
    // The first form of the views gives the same rows.
    EXPECT_EQ(expectViewsMatchReference(book.connection()), 0);
}

// Case names become test names, so each must be unique and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Events, ArtStatus, ::testing::ValuesIn(artCases()),
                         [](const ::testing::TestParamInfo<ArtCase>& info) { return info.param.name; });

// The events of one artist and the STATUS text vw_ARTIST must show for them.
struct ArtistCase {
    const char* name;
    std::vector<Event> events;
    const char* status;
};

void PrintTo(const ArtistCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<ArtistCase>& artistCases()
{
    // Rules the table pins down: with no ranked event the status is Active; deceased, end coop and
    // stopped outrank later hiatus, stopped or inactive events; a later hiatus replaces recover,
    // and recover counts as recovered; born and offer are not ranked; states ignore letter case;
    // on one date the last entered wins.
    static const std::vector<ArtistCase> cases = {
        {"NoEvents", {}, "Active"},
        {"RecoveredAfterHiatus", {{"2023-05-01", "hiatus"}, {"2024-05-01", "recovered"}}, "Recovered"},
        {"RecoverRanksLikeRecovered", {{"2023-05-01", "hiatus"}, {"2024-05-01", "recover"}}, "Recovered"},
        {"HiatusAfterRecover", {{"2023-05-01", "recover"}, {"2024-05-01", "hiatus"}}, "Hiatus"},
        {"DeceasedOutranksLaterHiatus", {{"2020-05-01", "deceased"}, {"2024-05-01", "hiatus"}}, "Deceased"},
        {"EndCoopOutranksLaterStop", {{"2019-05-01", "end coop"}, {"2020-05-01", "stopped"}}, "Cooperation ended"},
        {"Stopped", {{"2019-05-01", "stopped"}, {"2020-05-01", "inactive"}}, "Stopped service"},
        {"Inactive", {{"2024-05-01", "inactive"}, {"2025-05-01", "born"}}, "Inactive"},
        {"OnlyUnrankedStates", {{"2020-05-01", "born"}, {"2021-05-01", "offer"}}, "Active"},
        {"StatesIgnoreLetterCase", {{"2020-05-01", "HIATUS"}}, "Hiatus"},
        {"SameDateLastEnteredWins", {{"2024-05-01", "hiatus"}, {"2024-05-01", "inactive"}}, "Inactive"},
    };
    return cases;
}

class ArtistStatus : public ::testing::TestWithParam<ArtistCase> {};

TEST_P(ArtistStatus, ByEventRank)
{
    const ArtistCase& c = GetParam();
    BookBuilder book;
    const QString artist = book.artist(book.mandator(), QStringLiteral("Anna"));
    // Artist events are entered in list order, which decides the same-date case.
    for (const Event& e : c.events)
        book.artistEvent(artist, QString::fromLatin1(e.date), QString::fromLatin1(e.state));
    // The expected texts differ from the stored states, e.g. end coop gives "Cooperation ended"
    // and stopped gives "Stopped service".
    EXPECT_EQ(text(book.scalar(QStringLiteral("select STATUS from vw_ARTIST where ID = '%1'").arg(artist))), c.status);
    // The first form of the views gives the same rows.
    EXPECT_EQ(expectViewsMatchReference(book.connection()), 0);
}

INSTANTIATE_TEST_SUITE_P(Events, ArtistStatus, ::testing::ValuesIn(artistCases()),
                         [](const ::testing::TestParamInfo<ArtistCase>& info) { return info.param.name; });

// Commission and artist events at placeholder dates or outside the year bounds must not move the
// first and last activity dates.
TEST(ActivityDates, PlaceholderDatesAndYearBoundsMoveNothing)
{
    BookBuilder book;
    const QString artist = book.artist(book.mandator(), QStringLiteral("Anna"));
    const QString commission = book.commission(artist, QStringLiteral("X"));
    // The dates sit one second either side of both bounds: 1950-12-31 23:59:59 and 2090-01-01
    // 00:00:00 are left out with the 1900 and 2999 placeholders, so the first and last kept dates
    // are 1951-01-01 00:00:00 and 2089-12-31 23:59:59.
    for (const char* date : {"1900-01-01 00:00:00", "1950-12-31 23:59:59", "1951-01-01 00:00:00",
                             "2020-05-05 10:00:00", "2089-12-31 23:59:59", "2090-01-01 00:00:00",
                             "2999-01-01 00:00:00"})
        book.event(commission, QString::fromLatin1(date), QStringLiteral("annot"));
    // The 1900 and 2999 artist events are left out, so first and last become 2021-03-03 and
    // 2022-04-04.
    for (const char* date : {"1900-01-01 00:00:00", "2021-03-03 00:00:00", "2022-04-04 00:00:00", "2999-01-01 00:00:00"})
        book.artistEvent(artist, QString::fromLatin1(date), QStringLiteral("offer"));
    // A second artist under its own mandator has only placeholder-dated events, so each of its
    // four activity dates must be null rather than a placeholder.
    const QString empty = book.artist(book.mandator(QStringLiteral("Other")), QStringLiteral("Ben"));
    book.event(book.commission(empty, QStringLiteral("Y")), QStringLiteral("2999-01-01"), QStringLiteral("quote"));
    book.artistEvent(empty, QStringLiteral("1900-01-01"), QStringLiteral("offer"));

    const QString sql = QStringLiteral("select %1 from vw_ARTIST where ID = '%2'");
    EXPECT_EQ(text(book.scalar(sql.arg(QStringLiteral("FIRST_UPDATE_COMMISSION"), artist))), "1951-01-01 00:00:00");
    EXPECT_EQ(text(book.scalar(sql.arg(QStringLiteral("LAST_UPDATE_COMMISSION"), artist))), "2089-12-31 23:59:59");
    EXPECT_EQ(text(book.scalar(sql.arg(QStringLiteral("FIRST_UPDATE_ARTISTEVENT"), artist))), "2021-03-03 00:00:00");
    EXPECT_EQ(text(book.scalar(sql.arg(QStringLiteral("LAST_UPDATE_ARTISTEVENT"), artist))), "2022-04-04 00:00:00");
    for (const char* column : {"FIRST_UPDATE_COMMISSION", "LAST_UPDATE_COMMISSION", "FIRST_UPDATE_ARTISTEVENT",
                               "LAST_UPDATE_ARTISTEVENT"})
        EXPECT_EQ(text(book.scalar(sql.arg(QString::fromLatin1(column), empty))), "<null>") << column;
    // The first form of the views gives the same rows.
    EXPECT_EQ(expectViewsMatchReference(book.connection()), 0);
}

TEST(Uploads, CommissionFlagsAndArtistCounts)
{
    BookBuilder book;
    const QString artist = book.artist(book.mandator(), QStringLiteral("Anna"));
    // Every commission below belongs to the same artist, so the artist's counts gather all five.
    const auto commission = [&](const char* name) { return book.commission(artist, QString::fromLatin1(name)); };

    // One "upload a" event with two uploads, the first one allowed.
    const QString mixed = commission("Mixed");
    const QString mixedEvent = book.event(mixed, QStringLiteral("2024-01-01"), QStringLiteral("upload a"));
    book.upload(mixedEvent, false);
    book.upload(mixedEvent, true);
    // The same, but the upload with the lower ID is the prohibited one.
    const QString banned = commission("Banned");
    const QString bannedEvent = book.event(banned, QStringLiteral("2024-01-01"), QStringLiteral("upload a"));
    book.upload(bannedEvent, true);
    book.upload(bannedEvent, false);
    // "upload c" with one upload; "upload x" counts nowhere; an upload under
    // an event of another state counts nowhere either.
    const QString clean = commission("Clean");
    book.upload(book.event(clean, QStringLiteral("2024-01-01"), QStringLiteral("upload c")), false);
    book.upload(book.event(clean, QStringLiteral("2024-01-02"), QStringLiteral("upload x")), true);
    book.upload(book.event(clean, QStringLiteral("2024-01-03"), QStringLiteral("fin")), true);
    // An "upload a" event without any upload keeps the commission out of the
    // artist's counts, though the commission itself shows its other upload.
    const QString gap = commission("Gap");
    book.event(gap, QStringLiteral("2024-01-01"), QStringLiteral("upload a"));
    book.upload(book.event(gap, QStringLiteral("2024-01-02"), QStringLiteral("upload a")), false);
    const QString none = commission("None");
    book.event(none, QStringLiteral("2024-01-01"), QStringLiteral("upload c"));

    // UPLOAD_A and UPLOAD_C joined by '/'; a null in either would turn the whole text into <null>.
    const QString sql = QStringLiteral("select UPLOAD_A || '/' || UPLOAD_C from vw_COMMISSION where ID = '%1'");
    // Mixed and Banned both show Prohibit, whichever of their two uploads is the prohibited one.
    EXPECT_EQ(text(book.scalar(sql.arg(mixed))), "Prohibit/No");
    EXPECT_EQ(text(book.scalar(sql.arg(banned))), "Prohibit/No");
    EXPECT_EQ(text(book.scalar(sql.arg(clean))), "No/Yes");
    // Yes although the first upload a event has no upload: the commission view takes the allowed
    // upload under the second.
    EXPECT_EQ(text(book.scalar(sql.arg(gap))), "Yes/No");
    // An upload c event with no upload under it still gives No.
    EXPECT_EQ(text(book.scalar(sql.arg(none))), "No/No");

    // Reads 1/1/1/0/5: one commission each under UPLOADS_A and PROHIBIT_A, though Mixed and Banned
    // both showed Prohibit above and differ only in which upload has the lower ID; Clean under
    // UPLOADS_C; none under PROHIBIT_C; and all five commissions, Gap and None included, in
    // COMMISSION_COUNT.
    EXPECT_EQ(text(book.scalar(QStringLiteral("select UPLOADS_A || '/' || PROHIBIT_A || '/' || UPLOADS_C || '/' || "
                                              "PROHIBIT_C || '/' || COMMISSION_COUNT from vw_ARTIST where ID = '%1'")
                                   .arg(artist))),
              "1/1/1/0/5");
    // The first form of the views gives the same rows.
    EXPECT_EQ(expectViewsMatchReference(book.connection()), 0);
}

// An artist with no commissions still gets counts of zero, OKAY and Active rather than nulls.
TEST(Uploads, ArtistWithoutCommissionsCountsZero)
{
    BookBuilder book;
    const QString artist = book.artist(book.mandator(), QStringLiteral("Anna"));
    // Because || yields null when any part is null, this one text shows all eight columns are
    // non-null.
    EXPECT_EQ(text(book.scalar(QStringLiteral("select UPLOADS_A || '/' || PROHIBIT_A || '/' || UPLOADS_C || '/' || "
                                              "PROHIBIT_C || '/' || COMMISSION_COUNT || '/' || COMMISSION_RUNNING || "
                                              "'/' || PAY_STATUS || '/' || STATUS from vw_ARTIST where ID = '%1'")
                                   .arg(artist))),
              "0/0/0/0/0/0/OKAY/Active");
    // AMOUNT_TOTAL_LOCAL is the one column that stays null, so it is read on its own; inside the
    // concatenation it would null the whole text.
    EXPECT_TRUE(
        book.scalar(QStringLiteral("select AMOUNT_TOTAL_LOCAL from vw_ARTIST where ID = '%1'").arg(artist)).isNull());
    // The first form of the views gives the same rows.
    EXPECT_EQ(expectViewsMatchReference(book.connection()), 0);
}

// Every commission has two events of a running kind, yet the artist's count must include each
// running commission only once.
TEST(Running, CountsEachRunningCommissionOnce)
{
    BookBuilder book;
    const QString artist = book.artist(book.mandator(), QStringLiteral("Anna"));
    // Each commission is named after its latest state; the older c aw sk event under each is
    // outranked by the 2024 event.
    for (const char* state : {"c aw sk", "c aw hires", "fin", "rejected", "wip"}) {
        const QString commission = book.commission(artist, QString::fromLatin1(state));
        book.event(commission, QStringLiteral("2024-01-01"), QString::fromLatin1(state));
        book.event(commission, QStringLiteral("2023-01-01"), QStringLiteral("c aw sk"));
    }
    // 3 are c aw sk, c aw hires and wip; fin and rejected are not running, though each also has
    // the older c aw sk.
    EXPECT_EQ(book.scalar(QStringLiteral("select COMMISSION_RUNNING from vw_ARTIST where ID = '%1'").arg(artist)).toInt(),
              3);
    // The first form of the views gives the same rows.
    EXPECT_EQ(expectViewsMatchReference(book.connection()), 0);
}

} // namespace
