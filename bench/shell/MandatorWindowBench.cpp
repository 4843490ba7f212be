// How long opening the Mandator window of the largest mandator takes until its
// first tab is on screen, beside the time of that tab's query alone (the same
// SQL text read to the last row on a connection of its own), so the window's
// own cost shows as the difference. Not a test: nothing here asserts a time.
//
//   bench_mandator_window --db FILE [--repeat N]
//
// FILE (the large book written by bench_views) is copied into a throw-away
// home folder first, so it is never changed.
#include <cstdio>

#include "app/MainForm.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/FirstTabTiming.h"

using namespace kestrum;
using namespace kestrum::bench;

int main(int argc, char* argv[])
{
    BenchProgram program(argc, argv, "bench_mandator_window", 5);
    return program.run([&](MainForm& main) {
        const QString mandator = largestMandator(main.connection());
        std::printf("book: %s\nmandator: %s\n", qPrintable(program.book()), qPrintable(mandator));
        timeFirstTab(main, QStringLiteral("MANDATOR"), QUuid::fromString(mandator), QStringLiteral("Mandator"),
                     program.repeat());
    });
}
