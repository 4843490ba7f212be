// How long opening the Artist/Client window of the busiest artist (the most
// commissions) takes until its Commissions tab is on screen, beside the time
// of that tab's query alone (the same SQL text read to the last row on a
// connection of its own), so the window's own cost shows as the difference.
// Not a test: nothing here asserts a time.
//
//   bench_artist_window --db FILE [--repeat N]
//
// FILE (the large book written by bench_views) is copied into a throw-away
// home folder first, so it is never changed.
#include <cstdio>

#include "app/MainForm.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/FirstTabTiming.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"

using namespace kestrum;
using namespace kestrum::bench;

int main(int argc, char* argv[])
{
    BenchProgram program(argc, argv, "bench_artist_window", 5);
    return program.run([&](MainForm& main) {
        const QString artist = GetScalar(main.connection(), QStringLiteral(
            "select ARTIST_ID from COMMISSION where ARTIST_ID is not null group by ARTIST_ID "
            "order by count(*) desc, ARTIST_ID limit 1")).toString();
        if (artist.isEmpty())
            throw Error(QStringLiteral("the book has no commissions with an artist"));
        std::printf("book: %s\nartist: %s\n", qPrintable(program.book()), qPrintable(artist));
        timeFirstTab(main, QStringLiteral("ARTIST"), QUuid::fromString(artist), QStringLiteral("Artist/Client"),
                     program.repeat());
    });
}
