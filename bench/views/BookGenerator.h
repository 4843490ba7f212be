#pragma once

#include <cstdint>

#include <QString>

namespace kestrum {

class Connection;

// Sizes of a generated book. The defaults are the "large" set.
struct BookSize {
    int mandators = 1;
    int artists = 2000;          // artists and clients together
    int artistEvents = 4000;
    int commissions = 50000;
    int commissionEvents = 250000;
    int quotes = 100000;
    int uploads = 50000;
    int payments = 100000;
    std::uint64_t seed = 20260101;
};

// Writes a deterministic book through the ordinary tables in one
// transaction: the same sizes and seed give the same rows, IDs included.
// Every commission has a quote event as its first event; a small share of
// quote rows sits under events of other states, of events carries placeholder
// dates, and of uploads is prohibited, so that every rule of the views is
// exercised at scale.
void generateBook(Connection& connection, const BookSize& size);

} // namespace kestrum
