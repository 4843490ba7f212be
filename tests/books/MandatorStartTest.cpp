/*
 * Checks which start tab StartTabOfMandator picks for a mandator, using the rows added under it in
 * a test book. The answer is Clients when every row of the mandator was added with the flag false.
 * It is Artists when at least one row has the flag true, when the mandator has no rows at all, or
 * when the ID matches no mandator.
 */
#include <gtest/gtest.h>

#include "BookFixture.h"
#include "books/MandatorStart.h"

using namespace kestrum;

TEST(MandatorStart, ArtistsFirstThenClientsThenArtists)
{
    test::Book book;
    const QString both = book.mandator(QStringLiteral("Both"));
    book.artist(both, QStringLiteral("Client"), false);
    book.artist(both, QStringLiteral("Artist"), true);
    const QString clientsOnly = book.mandator(QStringLiteral("Clients only"));
    book.artist(clientsOnly, QStringLiteral("Client"), false);
    const QString artistsOnly = book.mandator(QStringLiteral("Artists only"));
    book.artist(artistsOnly, QStringLiteral("Artist"), true);
    const QString empty = book.mandator(QStringLiteral("Nobody"));
    // Another mandator's artist never counts.
    const QString clientsBesideArtists = book.mandator(QStringLiteral("Clients beside another's artists"));
    // This mandator has only a client, so the artist rows of the other mandators in the same book
    // must not turn its answer into Artists.
    book.artist(clientsBesideArtists, QStringLiteral("Client"), false);

    struct Case {
        QString mandator;
        MandatorStartTab expected;
    };
    const Case cases[] = {
        {both, MandatorStartTab::Artists},
        {clientsOnly, MandatorStartTab::Clients},
        {artistsOnly, MandatorStartTab::Artists},
        {empty, MandatorStartTab::Artists},
        {clientsBesideArtists, MandatorStartTab::Clients},
        {QStringLiteral("{00000000-0000-0000-0000-000000000000}"), MandatorStartTab::Artists},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartTabOfMandator(book.connection(), c.mandator), c.expected) << c.mandator.toStdString();
}
