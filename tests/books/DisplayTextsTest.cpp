/*
 * Checks the display texts computed for artist rows. These are count pairs such as 2/7, upload
 * counts that leave prohibited items out of the whole, and the later of two dates.
 * ArtistCalculatedValue builds each calculated column from a row's fields through a FieldLookup
 * callback. The functions are first run on hand-made QVariants, then over rows that the vw_ARTIST
 * view returns for a small book. That second step holds the view's column names and the functions'
 * field names together.
 */
#include <gtest/gtest.h>

#include "BookFixture.h"
#include "books/DisplayTexts.h"
#include "common/Errors.h"

using namespace kestrum;

namespace {

// A default-constructed QVariant is null, as a NULL column reads.
const QVariant kNull;
const QString kEarly = QStringLiteral("2023-01-05 00:00:00");
const QString kLate = QStringLiteral("2024-06-30 00:00:00");

TEST(DisplayTexts, CountsWithNullAsZero)
{
    struct Case {
        QVariant part, whole, prohibited;
        QString running, upload;
    };
    // The upload text subtracts the prohibited count from the whole: 3, 7 and 1 give 3/6. Null
    // counts read as 0. The last case mixes qlonglong, double and a numeric string: the running
    // text is 1/2, and the upload text is 1/0 because the string "2" counts as 2 prohibited and 2
    // - 2 leaves 0.
    const Case cases[] = {
        {2, 7, 0, QStringLiteral("2/7"), QStringLiteral("2/7")},
        {3, 7, 1, QStringLiteral("3/7"), QStringLiteral("3/6")},
        {kNull, kNull, kNull, QStringLiteral("0/0"), QStringLiteral("0/0")},
        {kNull, 5, kNull, QStringLiteral("0/5"), QStringLiteral("0/5")},
        {qlonglong(1), 2.0, QStringLiteral("2"), QStringLiteral("1/2"), QStringLiteral("1/0")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunningText(c.part, c.whole), c.running);
        EXPECT_EQ(UploadText(c.part, c.whole, c.prohibited), c.upload);
    }
}

TEST(DisplayTexts, TheLaterDateAndTheOneThereIs)
{
    // The later date wins whichever argument it is passed as; a null loses to any date, and two
    // nulls give null.
    EXPECT_EQ(LaterDate(kEarly, kLate), QVariant(kLate));
    EXPECT_EQ(LaterDate(kLate, kEarly), QVariant(kLate));
    EXPECT_EQ(LaterDate(kEarly, kNull), QVariant(kEarly));
    EXPECT_EQ(LaterDate(kNull, kLate), QVariant(kLate));
    EXPECT_TRUE(LaterDate(kNull, kNull).isNull());
    // Same day, later time.
    EXPECT_EQ(LaterDate(QStringLiteral("2024-06-30 10:00:00"), QStringLiteral("2024-06-30 09:59:59")),
              QVariant(QStringLiteral("2024-06-30 10:00:00")));
}

TEST(DisplayTexts, ByNameFromARowsFields)
{
    // The keys are the fields the calculated columns read: UPLOADS_x and PROHIBIT_x for each
    // upload column, and LAST_ and FIRST_UPDATE for commissions and for the artist's own events.
    const QVariantMap row = {{QStringLiteral("COMMISSION_RUNNING"), 2},   {QStringLiteral("COMMISSION_COUNT"), 7},
                             {QStringLiteral("UPLOADS_A"), 3},            {QStringLiteral("PROHIBIT_A"), 1},
                             {QStringLiteral("UPLOADS_C"), kNull},        {QStringLiteral("PROHIBIT_C"), 2},
                             {QStringLiteral("LAST_UPDATE_COMMISSION"), kLate},
                             {QStringLiteral("LAST_UPDATE_ARTISTEVENT"), kEarly},
                             {QStringLiteral("FIRST_UPDATE_COMMISSION"), kLate},
                             {QStringLiteral("FIRST_UPDATE_ARTISTEVENT"), kEarly}};
    // Throws on a name the row lacks, so a field that ArtistCalculatedValue asks for but the map
    // does not hold fails the test instead of reading as null.
    const FieldLookup field = [&](const QString& name) {
        if (!row.contains(name))
            throw std::logic_error("no field " + name.toStdString());
        return row.value(name);
    };
    EXPECT_EQ(ArtistCalculatedValue(QStringLiteral("RUNNING"), field), QVariant(QStringLiteral("2/7")));
    // UPLOAD_A takes 3 uploads over 7 commissions minus 1 prohibited, giving 3/6. UPLOAD_C reads a
    // null count as 0 and takes 7 - 2, giving 0/5.
    EXPECT_EQ(ArtistCalculatedValue(QStringLiteral("UPLOAD_A"), field), QVariant(QStringLiteral("3/6")));
    EXPECT_EQ(ArtistCalculatedValue(QStringLiteral("UPLOAD_C"), field), QVariant(QStringLiteral("0/5")));
    EXPECT_EQ(ArtistCalculatedValue(QStringLiteral("LAST_UPDATE"), field), QVariant(kLate));
    // The first commission event is later than the first own event: the commission's date shows.
    EXPECT_EQ(ArtistCalculatedValue(QStringLiteral("FIRST_UPDATE"), field), QVariant(kLate));
    // NAME is a plain column, not a calculated one, so it raises kestrum's Error instead of
    // returning a value.
    EXPECT_THROW(ArtistCalculatedValue(QStringLiteral("NAME"), field), Error);
    // Every name the list offers must compute from the row above without throwing, which keeps the
    // list and the fields it needs in step.
    for (const QString& name : ArtistCalculatedFields())
        EXPECT_NO_THROW(ArtistCalculatedValue(name, field)) << name.toStdString();
    EXPECT_TRUE(IsArtistDateField(QStringLiteral("FIRST_UPDATE")));
    EXPECT_FALSE(IsArtistDateField(QStringLiteral("RUNNING")));
}

// The same texts over what vw_ARTIST computes for a small book.
TEST(DisplayTexts, OverTheArtistView)
{
    test::Book book;
    const QString mandator = book.mandator(QStringLiteral("M"));
    const QString busy = book.artist(mandator, QStringLiteral("Busy"));
    // Seven commissions: two running, five finished; three uploaded to the
    // artist's page, one of them prohibited from it.
    for (int i = 0; i < 7; ++i) {
        const QString c = book.commission(busy, QStringLiteral("c%1").arg(i));
        // Days 01 through 07, one per commission; c0 and c1 get the state that the view counts as
        // running, the other five the finishing one.
        book.event(c, QStringLiteral("2024-01-0%1 00:00:00").arg(i + 1), i < 2 ? QStringLiteral("c aw sk")
                                                                             : QStringLiteral("fin"));
        // c2 to c5 each get an upload event on 2024-02-01 and only c5's is marked prohibited; from
        // these the view's counts give 3/6.
        if (i >= 2 && i < 6) {
            const QString upload = book.event(c, QStringLiteral("2024-02-01 00:00:00"), QStringLiteral("upload a"));
            book.upload(upload, i == 5);
        }
    }
    book.artistEvent(busy, QStringLiteral("2023-05-01 00:00:00"), QStringLiteral("start coop"));
    const QString quiet = book.artist(mandator, QStringLiteral("Quiet"));
    book.artistEvent(quiet, QStringLiteral("2022-03-04 00:00:00"), QStringLiteral("offer"));

    // Ordered by NAME, so row 0 is Busy and row 1 is Quiet.
    const auto rows = GetTable(book.connection(), QStringLiteral("select * from vw_ARTIST where MANDATOR_ID = ? "
                                                                 "order by NAME"),
                               {mandator});
    ASSERT_EQ(rows->rowCount(), 2);
    const auto fieldOf = [&](int row) {
        // The lookup captures rows by reference and is only called while rows is still in scope in
        // this test.
        return FieldLookup([&rows, row](const QString& name) { return rows->value(row, name); });
    };
    EXPECT_EQ(ArtistCalculatedValue(QStringLiteral("RUNNING"), fieldOf(0)), QVariant(QStringLiteral("2/7")));
    EXPECT_EQ(ArtistCalculatedValue(QStringLiteral("UPLOAD_A"), fieldOf(0)), QVariant(QStringLiteral("3/6")));
    // There are no upload c events, so the null count reads as 0, nothing is prohibited from c,
    // and the whole stays 7.
    EXPECT_EQ(ArtistCalculatedValue(QStringLiteral("UPLOAD_C"), fieldOf(0)), QVariant(QStringLiteral("0/7")));
    // The upload events of 2024-02-01 are the latest activity, later than the last commission
    // event of 2024-01-07 and the own event of 2023-05-01.
    EXPECT_EQ(ArtistCalculatedValue(QStringLiteral("LAST_UPDATE"), fieldOf(0)),
              QVariant(QStringLiteral("2024-02-01 00:00:00")));
    // The first commission event of 2024-01-01 is later than the own event of 2023-05-01, and the
    // later of the two first dates is what shows.
    EXPECT_EQ(ArtistCalculatedValue(QStringLiteral("FIRST_UPDATE"), fieldOf(0)),
              QVariant(QStringLiteral("2024-01-01 00:00:00")));
    // Only an own event: its date in both.
    EXPECT_EQ(ArtistCalculatedValue(QStringLiteral("RUNNING"), fieldOf(1)), QVariant(QStringLiteral("0/0")));
    EXPECT_EQ(ArtistCalculatedValue(QStringLiteral("LAST_UPDATE"), fieldOf(1)),
              QVariant(QStringLiteral("2022-03-04 00:00:00")));
    EXPECT_EQ(ArtistCalculatedValue(QStringLiteral("FIRST_UPDATE"), fieldOf(1)),
              QVariant(QStringLiteral("2022-03-04 00:00:00")));
}

} // namespace
