#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "db/BookFigures.h"

namespace kestrum::figures {

// Indexes by ID: open addressing in one array, so a lookup costs about one
// cache line and never allocates.
class IdIndex {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    void reserve(std::size_t count);
    std::uint32_t find(const Id& id) const; // kNone when absent
    // Keeps index for id unless id has one; returns the one kept.
    std::uint32_t insert(const Id& id, std::uint32_t index);
    std::size_t size() const { return m_count; }

private:
    struct Slot {
        Id id;
        std::uint32_t index = kNone;
    };
    static std::size_t hash(const Id& id);
    void grow();

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

// The rows of one or many artists as statements hand them over, table by
// table or joined, in any order and with repeats; finish() puts each
// artist's rows in the order the figures take them (commissions by rowid,
// each commission's events together, quote rows by commission, event date,
// event ID and rowid).
class BookRows {
public:
    struct Group {
        bool hasArtist = false; // false: the commissions without artist
        Id artist;
        ArtistRows rows;
    };

    explicit BookRows(Words& words) : m_words(words) {}

    // An artist that may have no rows at all.
    void addArtist(const Id& artist);
    void addCommission(const std::optional<Id>& artist, const Id& id, std::int64_t row);
    // Events, quotes and uploads of a commission or event not added are left out.
    void addEvent(const Id& commission, const Id& id, Date date, std::string_view state);
    void addQuote(const Id& event, std::string_view currency, int isFree, double amount,
                  std::optional<double> amountLocal, std::int64_t row);
    void addUpload(const Id& event, const Id& id, int prohibit);
    void addPayment(const Id& artist, std::string_view currency, double amount);
    void addArtistEvent(const Id& artist, const Id& id, Date date, std::string_view state);

    void reserve(std::size_t commissions, std::size_t events);
    void finish();
    std::vector<Group>& groups() { return m_groups; }

private:
    std::uint32_t groupOf(const std::optional<Id>& artist);

    struct CommissionAt {
        std::uint32_t group;
        std::uint32_t index; // in the group, as added
    };
    struct PendingEvent {
        std::uint32_t commission; // into m_commissions
        Event event;
    };
    // A quote or upload event, for the rows under it.
    struct EventAt {
        std::uint32_t commission;
        Date date;
        Id id;
        const Word* state;
        bool uploaded;
    };

    Words& m_words;
    std::vector<Group> m_groups;
    IdIndex m_groupAt;
    std::uint32_t m_noArtistGroup = IdIndex::kNone;
    bool m_lastArtistValid = false;
    Id m_lastArtist;
    std::uint32_t m_lastGroup = 0;

    IdIndex m_commissionAt;
    std::vector<CommissionAt> m_commissions;
    Id m_lastCommission;
    std::uint32_t m_lastCommissionAt = IdIndex::kNone;
    std::vector<PendingEvent> m_events;
    IdIndex m_eventAt;
    std::vector<EventAt> m_eventsAt;
    const Word* m_lastWord = nullptr;
    const Word* m_lastCurrency = nullptr;
};

} // namespace kestrum::figures
