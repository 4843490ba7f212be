/*
 * Collects the rows of one or many artists as they are read and rearranges them into per-artist
 * ArtistRows in finish(). The add calls only append to pending vectors, except payments and artist
 * events, which go straight to their group. Groups are found through an IdIndex hash table plus a
 * cache of the last artist. finish() sorts commissions, events, quotes and uploads by ID and
 * matches each list to its parent by walking both sorted lists together, dropping rows whose
 * parent was never added. It must run after the last add, before groups() is read for commissions,
 * events, quotes or uploads.
 */
#include "db/BookFigureRows.h"

#include <algorithm>
#include <numeric>

namespace kestrum::figures {

std::size_t IdIndex::hash(const Id& id)
{
    // The leading digits of an ID count milliseconds and the rest is random:
    // mix both halves.
    std::uint64_t h = id.hi * 0x9E3779B97F4A7C15ULL ^ id.lo;
    // The multiply and shift steps carry high bits into the low ones, which the power-of-two mask
    // in find and insert keeps.
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return std::size_t(h);
}

void IdIndex::reserve(std::size_t count)
{
    // The table size is the smallest power of two that is at least 16 and at least twice count, so
    // count 20 gives 64. The table never shrinks, and a resize reinserts every used slot.
    std::size_t capacity = 16;
    while (capacity < count * 2)
        capacity *= 2;
    if (capacity <= m_slots.size())
        return;
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(capacity, Slot{});
    m_count = 0;
    for (const Slot& slot : old) {
        if (slot.index != kNone)
            insert(slot.id, slot.index);
    }
}

void IdIndex::grow()
{
    // Asks for twice one more than the count, so 8 entries ask for 18 and get 64 slots.
    reserve(std::max<std::size_t>(8, m_count + 1) * 2);
}

std::uint32_t IdIndex::find(const Id& id) const
{
    if (m_slots.empty())
        return kNone;
    const std::size_t mask = m_slots.size() - 1;
    // Linear probing is used, and insert keeps the table at most half full, so an empty slot
    // always ends a miss.
    for (std::size_t at = hash(id) & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.index == kNone)
            return kNone;
        if (slot.id == id)
            return slot.index;
    }
}

std::uint32_t IdIndex::insert(const Id& id, std::uint32_t index)
{
    // Growing before the probe keeps at least half the slots empty. A duplicate id may still
    // trigger the growth, but it leaves the count as it was.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash(id) & mask;; at = (at + 1) & mask) {
        Slot& slot = m_slots[at];
        if (slot.index == kNone) {
            slot.id = id;
            slot.index = index;
            ++m_count;
            return index;
        }
        if (slot.id == id)
            return slot.index;
    }
}

std::uint32_t BookRows::groupOf(const std::optional<Id>& artist)
{
    if (!artist) {
        // The group for commissions without an artist is made only when it is first needed.
        if (m_noArtistGroup == IdIndex::kNone) {
            m_noArtistGroup = std::uint32_t(m_groups.size());
            m_groups.emplace_back();
        }
        return m_noArtistGroup;
    }
    // The last artist found is remembered, so a run of rows of one artist skips the hash lookup.
    if (m_lastArtistValid && m_lastArtist == *artist)
        return m_lastGroup;
    const std::uint32_t group = m_groupAt.insert(*artist, std::uint32_t(m_groups.size()));
    // insert returns the proposed index only for an artist not seen before, and only then is a
    // group appended for it.
    if (group == m_groups.size()) {
        m_groups.emplace_back();
        m_groups.back().hasArtist = true;
        m_groups.back().artist = *artist;
    }
    m_lastArtistValid = true;
    m_lastArtist = *artist;
    m_lastGroup = group;
    return group;
}

const Word* BookRows::word(std::string_view text, const Word*& last)
{
    // Interning happens only when the text differs from the last text for this column, so runs of
    // the same state or currency skip it.
    if (!last || last->text != text)
        last = &m_words.intern(text);
    return last;
}

void BookRows::reserve(std::size_t commissions, std::size_t events, std::size_t quotes, std::size_t uploads)
{
    m_commissions.reserve(commissions);
    m_events.reserve(events);
    m_quotes.reserve(quotes);
    m_uploads.reserve(uploads);
}

void BookRows::addArtist(const Id& artist)
{
    groupOf(artist);
}

void BookRows::addCommission(const std::optional<Id>& artist, const Id& id, std::int64_t row)
{
    // Only adjacent repeats are caught here; finish() removes the rest by sorting and
    // de-duplicating.
    if (m_repeats && !m_commissions.empty() && m_commissions.back().id == id)
        return; // the same commission for its next event
    m_commissions.push_back({id, artist.value_or(Id{}), row, artist.has_value()});
}

void BookRows::addEvent(const Id& commission, const Id& id, Date date, std::string_view state)
{
    if (m_repeats && !m_events.empty() && m_events.back().event.id == id)
        return; // the same event for its next quote row or upload
    m_events.push_back({commission, {id, date, word(state, m_lastState)}});
}

void BookRows::addQuote(const Id& event, std::string_view currency, int isFree, double amount,
                        std::optional<double> amountLocal, std::int64_t row)
{
    QuoteRow quote;
    quote.eventId = event;
    quote.row = row;
    quote.currency = word(currency, m_lastCurrency);
    quote.isFree = isFree;
    quote.amount = amount;
    quote.hasLocal = amountLocal.has_value();
    quote.amountLocal = amountLocal.value_or(0.0);
    m_quotes.push_back(quote);
}

void BookRows::addUpload(const Id& event, const Id& id, int prohibit)
{
    UploadRow upload;
    upload.hasUpload = true;
    upload.prohibit = prohibit;
    upload.uploadId = id;
    m_uploads.push_back({event, upload});
}

void BookRows::addPayment(const Id& artist, std::string_view currency, double amount)
{
    m_groups[groupOf(artist)].rows.payments.push_back({word(currency, m_lastCurrency), amount});
}

void BookRows::addArtistEvent(const Id& artist, const Id& id, Date date, std::string_view state)
{
    m_groups[groupOf(artist)].rows.artistEvents.push_back({id, date, &m_words.intern(state)});
}

void BookRows::finish()
{
    // Commissions by ID, each once.
    std::sort(m_commissions.begin(), m_commissions.end(),
              [](const PendingCommission& a, const PendingCommission& b) { return a.id < b.id; });
    // std::unique keeps one commission per ID. std::sort is not stable, so which of several
    // duplicates survives is not fixed.
    m_commissions.erase(std::unique(m_commissions.begin(), m_commissions.end(),
                                    [](const PendingCommission& a, const PendingCommission& b) { return a.id == b.id; }),
                        m_commissions.end());
    const std::size_t commissionCount = m_commissions.size();
    std::vector<std::uint32_t> groupAt(commissionCount);
    for (std::size_t c = 0; c < commissionCount; ++c) {
        const PendingCommission& commission = m_commissions[c];
        // groupAt, placeAt and eventsOf are all indexed by a commission's place in ID order.
        groupAt[c] = groupOf(commission.hasArtist ? std::optional<Id>(commission.artist) : std::nullopt);
    }
    // Each group's commissions by rowid; where in its group each went.
    std::vector<std::uint32_t> byGroup(commissionCount);
    std::iota(byGroup.begin(), byGroup.end(), 0u);
    std::sort(byGroup.begin(), byGroup.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (groupAt[a] != groupAt[b])
            return groupAt[a] < groupAt[b];
        return m_commissions[a].row < m_commissions[b].row;
    });
    std::vector<std::uint32_t> placeAt(commissionCount);
    // Walking in group-and-rowid order puts each commission into its group's list by rowid.
    // placeAt remembers that position, which the rows below later use as their commission index.
    for (std::uint32_t c : byGroup) {
        std::vector<Commission>& list = m_groups[groupAt[c]].rows.commissions;
        placeAt[c] = std::uint32_t(list.size());
        list.push_back({m_commissions[c].id, m_commissions[c].row});
    }

    // Events by commission (a repeated read: by commission and ID, each
    // once), then matched to the commissions walking both lists.
    const auto byCommission = [](const PendingEvent& a, const PendingEvent& b) { return a.commission < b.commission; };
    // Repeats of an event are adjacent only after sorting by commission and then ID, which
    // std::unique needs.
    if (m_repeats) {
        std::sort(m_events.begin(), m_events.end(), [](const PendingEvent& a, const PendingEvent& b) {
            if (a.commission != b.commission)
                return a.commission < b.commission;
            return a.event.id < b.event.id;
        });
        m_events.erase(std::unique(m_events.begin(), m_events.end(),
                                   [](const PendingEvent& a, const PendingEvent& b) { return a.event.id == b.event.id; }),
                       m_events.end());
    } else if (!std::is_sorted(m_events.begin(), m_events.end(), byCommission)) {
        // A stable sort keeps each commission's events in the order they were read.
        std::stable_sort(m_events.begin(), m_events.end(), byCommission);
    }
    struct Span {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    std::vector<Span> eventsOf(commissionCount);
    // The quote and upload events, for the rows under them.
    struct RowEvent {
        Id id;
        Date date;
        std::uint32_t commission;
        const Word* state;
        bool uploaded;
    };
    std::vector<RowEvent> rowEvents;
    {
        std::size_t c = 0;
        for (std::size_t i = 0; i < m_events.size();) {
            const Id& commission = m_events[i].commission;
            std::size_t end = i + 1;
            while (end < m_events.size() && m_events[end].commission == commission)
                ++end;
            // Both lists are in commission ID order, so c only moves forward. Events of a
            // commission that was never added find no match and are dropped.
            while (c < commissionCount && m_commissions[c].id < commission)
                ++c;
            if (c < commissionCount && m_commissions[c].id == commission) {
                eventsOf[c] = {std::uint32_t(i), std::uint32_t(end - i)};
                for (std::size_t e = i; e < end; ++e) {
                    const Event& event = m_events[e].event;
                    // Only events whose state marks a quote or an upload can carry the rows that
                    // are matched below.
                    if (event.state->quote || event.state->uploadA || event.state->uploadC)
                        rowEvents.push_back({event.id, event.date, std::uint32_t(c), event.state, false});
                }
            }
            i = end;
        }
    }
    {
        std::vector<std::size_t> total(m_groups.size(), 0);
        for (std::size_t c = 0; c < commissionCount; ++c)
            total[groupAt[c]] += eventsOf[c].count;
        for (std::size_t g = 0; g < m_groups.size(); ++g)
            m_groups[g].rows.events.reserve(total[g]);
        for (std::uint32_t c : byGroup) {
            ArtistRows& rows = m_groups[groupAt[c]].rows;
            Commission& commission = rows.commissions[placeAt[c]];
            // Events are copied in the same group-and-rowid order as the commissions, so each
            // commission's events form one run starting at firstEvent.
            commission.firstEvent = std::uint32_t(rows.events.size());
            commission.eventCount = eventsOf[c].count;
            for (std::uint32_t e = eventsOf[c].first; e < eventsOf[c].first + eventsOf[c].count; ++e)
                rows.events.push_back(m_events[e].event);
        }
    }
    // Sorting by ID lets the quotes and uploads, which are sorted the same way, be matched in one
    // forward walk.
    std::sort(rowEvents.begin(), rowEvents.end(), [](const RowEvent& a, const RowEvent& b) { return a.id < b.id; });

    // Quote rows and uploads matched to their events, walking both lists.
    std::sort(m_quotes.begin(), m_quotes.end(), [](const QuoteRow& a, const QuoteRow& b) { return a.eventId < b.eventId; });
    std::vector<std::size_t> quotesIn(m_groups.size(), 0);
    {
        std::size_t e = 0;
        std::size_t kept = 0;
        for (QuoteRow& quote : m_quotes) {
            while (e < rowEvents.size() && rowEvents[e].id < quote.eventId)
                ++e;
            // A quote is kept only when its event exists and has a quote state. Kept quotes are
            // packed to the front of m_quotes.
            if (e == rowEvents.size() || !(rowEvents[e].id == quote.eventId) || !rowEvents[e].state->quote)
                continue;
            quote.commission = rowEvents[e].commission; // the commission's place in ID order, for now
            quote.eventDate = rowEvents[e].date;
            ++quotesIn[groupAt[quote.commission]];
            m_quotes[kept++] = quote;
        }
        m_quotes.resize(kept);
    }
    for (std::size_t g = 0; g < m_groups.size(); ++g)
        m_groups[g].rows.quotes.reserve(quotesIn[g]);
    for (QuoteRow& quote : m_quotes) {
        const std::uint32_t c = quote.commission;
        // Now that the group is known, the ID-order index is swapped for the commission's position
        // in its group's list.
        quote.commission = placeAt[c];
        m_groups[groupAt[c]].rows.quotes.push_back(quote);
    }

    std::sort(m_uploads.begin(), m_uploads.end(),
              [](const PendingUpload& a, const PendingUpload& b) { return a.event < b.event; });
    {
        std::size_t e = 0;
        for (PendingUpload& pending : m_uploads) {
            // e is not advanced past a match, so several uploads of one event all find it.
            while (e < rowEvents.size() && rowEvents[e].id < pending.event)
                ++e;
            if (e == rowEvents.size() || !(rowEvents[e].id == pending.event) ||
                !(rowEvents[e].state->uploadA || rowEvents[e].state->uploadC))
                continue;
            RowEvent& event = rowEvents[e];
            event.uploaded = true;
            UploadRow upload = pending.upload;
            upload.commission = placeAt[event.commission];
            upload.state = event.state;
            m_groups[groupAt[event.commission]].rows.uploads.push_back(upload);
        }
    }
    // An upload event without any upload still counts, as "none".
    for (const RowEvent& event : rowEvents) {
        if (!event.uploaded && (event.state->uploadA || event.state->uploadC)) {
            // A default UploadRow stands for the missing upload; addUpload, by contrast, sets
            // hasUpload.
            UploadRow upload;
            upload.commission = placeAt[event.commission];
            upload.state = event.state;
            m_groups[groupAt[event.commission]].rows.uploads.push_back(upload);
        }
    }

    // The order in which the engine added the quote rows up.
    for (Group& group : m_groups) {
        // Commission positions already follow rowid, so quotes come out by commission rowid, then
        // event date, event ID and the quote's own rowid.
        std::sort(group.rows.quotes.begin(), group.rows.quotes.end(), [](const QuoteRow& a, const QuoteRow& b) {
            if (a.commission != b.commission)
                return a.commission < b.commission;
            if (a.eventDate != b.eventDate)
                return a.eventDate < b.eventDate;
            if (a.eventId != b.eventId)
                return a.eventId < b.eventId;
            return a.row < b.row;
        });
    }
    m_commissions = {};
    m_events = {};
    m_quotes = {};
    m_uploads = {};
}

} // namespace kestrum::figures
