/*
 * Checks WindowsClosedByDelete, which, for a record about to be deleted, returns each window as a
 * kind and an id. The fixture builds two mandators, an artist and a client under the first and one
 * artist under the second, each with commissions. The expected lists therefore show that a delete
 * reaches only the rows below the deleted one and nothing under the other mandator. Results are
 * sorted before comparing because the tests do not fix the order the rows come in. PrintTo lets
 * gtest show a WindowToClose readably in failure messages.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "BookFixture.h"
#include "books/DeleteCascade.h"

using namespace kestrum;

namespace kestrum {
// gtest finds this overload through argument-dependent lookup, so it has to sit in namespace
// kestrum beside WindowToClose.
inline void PrintTo(const WindowToClose& w, std::ostream* out)
{
    *out << WindowKindName(w.window).toStdString() << ':' << w.id.toStdString();
}
} // namespace kestrum

namespace {

// Sorted, so the comparison does not depend on the order the rows come in.
QList<WindowToClose> sorted(QList<WindowToClose> windows)
{
    std::sort(windows.begin(), windows.end(), [](const WindowToClose& a, const WindowToClose& b) {
        // std::tie compares the kind first, then the id as text; any strict order works as long as
        // both sides of a comparison use it.
        return std::tie(a.window, a.id) < std::tie(b.window, b.id);
    });
    return windows;
}

class DeleteCascade : public ::testing::Test {
protected:
    void SetUp() override
    {
        m1 = book.mandator(QStringLiteral("One"));
        m2 = book.mandator(QStringLiteral("Two"));
        artist = book.artist(m1, QStringLiteral("Ann"));
        client = book.artist(m1, QStringLiteral("Carl"), false);
        other = book.artist(m2, QStringLiteral("Other"));
        c1 = book.commission(artist, QStringLiteral("c1"));
        c2 = book.commission(artist, QStringLiteral("c2"));
        c3 = book.commission(client, QStringLiteral("c3"));
        c4 = book.commission(other, QStringLiteral("c4"));
    }

    test::Book book;
    QString m1, m2, artist, client, other, c1, c2, c3, c4;
};

TEST_F(DeleteCascade, AMandatorClosesEverythingBelowItAndItsStatistics)
{
    // m2, Other and c4 must not appear, and m1 shows up twice: once as its own window and once as
    // its Statistics window.
    const auto windows = WindowsClosedByDelete(book.connection(), RecordKind::Mandator, m1);
    EXPECT_EQ(sorted(windows), sorted({{WindowKind::Mandator, m1},
                                       {WindowKind::Artist, artist},
                                       {WindowKind::Artist, client},
                                       {WindowKind::Commission, c1},
                                       {WindowKind::Commission, c2},
                                       {WindowKind::Commission, c3},
                                       {WindowKind::Statistics, m1}}));
}

TEST_F(DeleteCascade, AnArtistClosesItsWindowAndItsCommissions)
{
    EXPECT_EQ(sorted(WindowsClosedByDelete(book.connection(), RecordKind::Artist, artist)),
              sorted({{WindowKind::Artist, artist}, {WindowKind::Commission, c1}, {WindowKind::Commission, c2}}));
    // Deleting a commission closes only its own window, with no other commissions of the same
    // artist.
    EXPECT_EQ(WindowsClosedByDelete(book.connection(), RecordKind::Commission, c3),
              QList<WindowToClose>({{WindowKind::Commission, c3}}));
}

TEST_F(DeleteCascade, RowsWithoutAWindowCloseNothing)
{
    const QString event = book.event(c1, QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("quote"));
    // The same event id is passed for every kind; none of these kinds has a window, so the list
    // stays empty even though a row with this id exists.
    for (const RecordKind kind : {RecordKind::Event, RecordKind::Quote, RecordKind::Upload, RecordKind::Payment,
                                  RecordKind::Communication, RecordKind::ArtistEvent, RecordKind::Statistic})
        EXPECT_TRUE(WindowsClosedByDelete(book.connection(), kind, event).isEmpty()) << TableName(kind).toStdString();
}

TEST_F(DeleteCascade, TheIdIsAValueNeverSql)
{
    // Were the id spliced into SQL, this text would match every row. Instead, no artist or
    // commission is found, while the record's own windows are still listed under the literal id
    // even though no row carries it.
    const QString hostile = QStringLiteral("x' or '1'='1");
    EXPECT_EQ(WindowsClosedByDelete(book.connection(), RecordKind::Mandator, hostile),
              QList<WindowToClose>({{WindowKind::Mandator, hostile}, {WindowKind::Statistics, hostile}}));
    EXPECT_EQ(WindowsClosedByDelete(book.connection(), RecordKind::Artist, hostile),
              QList<WindowToClose>({{WindowKind::Artist, hostile}}));
}

} // namespace
