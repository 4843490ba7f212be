#pragma once

#include "backup/DumpIdNumbers.h"

struct sqlite3;

namespace kestrum {

class Connection;

// The order of the dump as numbers: every person under a mandator and every
// commission gets its rank, so that each query sorts its own table by a
// number and its own columns instead of joining every row to the names of
// all its parents. Commissions under no person (no artist, or one whose
// mandator is missing) rank first. Each event knows its commission's rank,
// so that quotes and uploads need no look-up of their event either.
// Only these numbers are kept (one per person, commission and event, never
// a row's text); the queries get them through the SQL functions
// kestrum_dump_person(ARTIST_ID), kestrum_dump_commission(COMMISSION_ID)
// and kestrum_dump_event(EVENT_ID), NULL for an ID without a number.
class DumpOrder {
public:
    explicit DumpOrder(Connection& connection);
    ~DumpOrder();
    DumpOrder(const DumpOrder&) = delete;
    DumpOrder& operator=(const DumpOrder&) = delete;

private:
    void numberEvents(Connection& connection);
    void define(const char* name, DumpIdNumbers* numbers);
    void undefine();

    sqlite3* m_db;
    DumpIdNumbers m_persons;
    DumpIdNumbers m_commissions;
    DumpIdNumbers m_events; // the rank of the event's commission
};

} // namespace kestrum
