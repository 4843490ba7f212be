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
// table or joined, in any order; finish() matches them up and puts each
// artist's rows in the order the figures take them (commissions by rowid,
// each commission's events together, quote rows by commission, event date,
// event ID and rowid).
//
// The rows are only appended while they are read and matched up at the end
// by sorting them on their IDs and walking the sorted lists side by side: a
// book's worth of rows then costs no lookup per row in tables larger than
// the processor's caches.
class BookRows {
public:
    struct Group {
        bool hasArtist = false; // false: the commissions without artist
        Id artist;
        ArtistRows rows;
    };

    // repeats: a joined read that hands over each commission once per event
    // and each event once per quote row or upload.
    BookRows(Words& words, bool repeats) : m_words(words), m_repeats(repeats) {}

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

    void reserve(std::size_t commissions, std::size_t events, std::size_t quotes, std::size_t uploads);
    void finish();
    std::vector<Group>& groups() { return m_groups; }

private:
    std::uint32_t groupOf(const std::optional<Id>& artist);
    const Word* word(std::string_view text, const Word*& last);

    struct PendingCommission {
        Id id;
        Id artist;
        std::int64_t row;
        bool hasArtist;
    };
    struct PendingEvent {
        Id commission;
        Event event;
    };
    struct PendingUpload {
        Id event;
        UploadRow upload;
    };

    Words& m_words;
    bool m_repeats;
    std::vector<Group> m_groups;
    IdIndex m_groupAt;
    std::uint32_t m_noArtistGroup = IdIndex::kNone;
    bool m_lastArtistValid = false;
    Id m_lastArtist;
    std::uint32_t m_lastGroup = 0;
    const Word* m_lastState = nullptr;
    const Word* m_lastCurrency = nullptr;

    std::vector<PendingCommission> m_commissions;
    std::vector<PendingEvent> m_events;
    std::vector<QuoteRow> m_quotes; // eventId set, commission and date once matched
    std::vector<PendingUpload> m_uploads;
};

} // namespace kestrum::figures
