/*
 * BookRows gathers the rows a caller reads from a book into one ArtistRows per artist, plus one
 * group for commissions without an artist, and finish() puts each group into its final shape.
 * IdIndex is an open-addressing table with linear probing that maps IDs to indices. Its insert
 * returns the index already stored for a repeated ID, which the add methods use to drop repeated
 * rows. A commission must be added before its events, and an event before its quotes and uploads,
 * since later rows find their parent through these indexes. finish() comes last: it sorts each
 * group's commissions by rowid, lays their events out contiguously, renumbers quotes and uploads
 * to the sorted places, and sorts the quotes.
 */
#include "db/BookRows.h"

#include <algorithm>
#include <numeric>

namespace kestrum::figures {

// The result is masked to a power-of-two slot count, so the shifts and multiply carry high bits
// down into the low bits that pick the slot.
std::size_t IdIndex::hash(const Id& id)
{
    // The leading digits of an ID count milliseconds and the rest is random:
    // mix both halves.
    std::uint64_t h = id.hi * 0x9E3779B97F4A7C15ULL ^ id.lo;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return std::size_t(h);
}

// Capacity is the smallest power of two from 16 up that is at least twice count, so at most half
// the slots are used; e.g. count 20 gives 16, 32, then 64. The table never shrinks.
void IdIndex::reserve(std::size_t count)
{
    std::size_t capacity = 16;
    while (capacity < count * 2)
        capacity *= 2;
    if (capacity <= m_slots.size())
        return;
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(capacity, Slot{});
    // The count restarts at zero because each reinsert below counts its entry again.
    m_count = 0;
    for (const Slot& slot : old) {
        if (slot.index != kNone)
            insert(slot.id, slot.index);
    }
}

void IdIndex::grow()
{
    // For example, with 8 entries in 16 slots, the next insert asks for 18, which gives 64 slots.
    reserve(std::max<std::size_t>(8, m_count + 1) * 2);
}

// A probe stops at the first empty slot. One always exists because insert keeps the load at half
// or below, so the loop ends. An empty table has no slots to mask and returns kNone at once.
std::uint32_t IdIndex::find(const Id& id) const
{
    if (m_slots.empty())
        return kNone;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash(id) & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.index == kNone)
            return kNone;
        if (slot.id == id)
            return slot.index;
    }
}

// The table grows before probing so the new entry never fills it past half. The index already
// stored is returned for a known ID, so callers spot a repeat when the result differs from the
// index they passed.
std::uint32_t IdIndex::insert(const Id& id, std::uint32_t index)
{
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

// At most one group without an artist exists, and it is created on first use. Remembering the last
// artist skips the hash lookup while one artist's rows arrive in a run.
std::uint32_t BookRows::groupOf(const std::optional<Id>& artist)
{
    if (!artist) {
        if (m_noArtistGroup == IdIndex::kNone) {
            m_noArtistGroup = std::uint32_t(m_groups.size());
            m_groups.emplace_back();
        }
        return m_noArtistGroup;
    }
    if (m_lastArtistValid && m_lastArtist == *artist)
        return m_lastGroup;
    const std::uint32_t group = m_groupAt.insert(*artist, std::uint32_t(m_groups.size()));
    // insert offered the next group number, so getting it back means the artist is new.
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

// Only quote and upload events enter the event index and list, so half the events is just the
// starting size; both grow past it when needed.
void BookRows::reserve(std::size_t commissions, std::size_t events)
{
    m_commissionAt.reserve(commissions);
    m_commissions.reserve(commissions);
    m_events.reserve(events);
    m_eventAt.reserve(events / 2);
    m_eventsAt.reserve(events / 2);
}

void BookRows::addArtist(const Id& artist)
{
    // This makes a group even for an artist without any commissions.
    groupOf(artist);
}

void BookRows::addCommission(const std::optional<Id>& artist, const Id& id, std::int64_t row)
{
    const auto at = std::uint32_t(m_commissions.size());
    if (m_commissionAt.insert(id, at) != at)
        return; // a repeat of a joined read
    const std::uint32_t group = groupOf(artist);
    std::vector<Commission>& list = m_groups[group].rows.commissions;
    // The global number at maps to the group and the place in that group's list, which finish()
    // later reorders.
    m_commissions.push_back({group, std::uint32_t(list.size())});
    list.push_back({id, row});
}

void BookRows::addEvent(const Id& commission, const Id& id, Date date, std::string_view state)
{
    // The rows of one commission mostly come one after another.
    if (m_lastCommissionAt == IdIndex::kNone || !(m_lastCommission == commission)) {
        m_lastCommission = commission;
        m_lastCommissionAt = m_commissionAt.find(commission);
    }
    if (m_lastCommissionAt == IdIndex::kNone)
        return;
    // The previous state word is reused when the texts match exactly, case included; otherwise the
    // text is interned.
    Event event{id, date, m_lastWord && m_lastWord->text == state ? m_lastWord : &m_words.intern(state)};
    m_lastWord = event.state;
    // Only quote and upload events are indexed and checked for repeats. A repeated one is dropped
    // from m_events too.
    if (event.state->quote || event.state->uploadA || event.state->uploadC) {
        const auto at = std::uint32_t(m_eventsAt.size());
        if (m_eventAt.insert(id, at) != at)
            return; // a repeat of a joined read
        m_eventsAt.push_back({m_lastCommissionAt, date, id, event.state, false});
    }
    m_events.push_back({m_lastCommissionAt, event});
}

void BookRows::addQuote(const Id& event, std::string_view currency, int isFree, double amount,
                        std::optional<double> amountLocal, std::int64_t row)
{
    const std::uint32_t at = m_eventAt.find(event);
    // A quote is dropped when its event is unknown or its event state is not a quote.
    if (at == IdIndex::kNone || !m_eventsAt[at].state->quote)
        return;
    const EventAt& e = m_eventsAt[at];
    QuoteRow quote;
    quote.commission = e.commission; // into m_commissions until finish()
    quote.eventId = e.id;
    quote.eventDate = e.date;
    quote.row = row;
    quote.currency = m_lastCurrency && m_lastCurrency->text == currency ? m_lastCurrency : &m_words.intern(currency);
    m_lastCurrency = quote.currency;
    quote.isFree = isFree;
    quote.amount = amount;
    quote.hasLocal = amountLocal.has_value();
    // A missing local amount is stored as 0 with hasLocal false.
    quote.amountLocal = amountLocal.value_or(0.0);
    m_groups[m_commissions[e.commission].group].rows.quotes.push_back(quote);
}

void BookRows::addUpload(const Id& event, const Id& id, int prohibit)
{
    const std::uint32_t at = m_eventAt.find(event);
    if (at == IdIndex::kNone || !(m_eventsAt[at].state->uploadA || m_eventsAt[at].state->uploadC))
        return;
    EventAt& e = m_eventsAt[at];
    // Marking the event stops finish() from adding a "none" row for it.
    e.uploaded = true;
    UploadRow upload;
    upload.commission = e.commission;
    upload.state = e.state;
    upload.hasUpload = true;
    upload.prohibit = prohibit;
    upload.uploadId = id;
    m_groups[m_commissions[e.commission].group].rows.uploads.push_back(upload);
}

void BookRows::addPayment(const Id& artist, std::string_view currency, double amount)
{
    const Word* word = m_lastCurrency && m_lastCurrency->text == currency ? m_lastCurrency : &m_words.intern(currency);
    m_lastCurrency = word;
    m_groups[groupOf(artist)].rows.payments.push_back({word, amount});
}

void BookRows::addArtistEvent(const Id& artist, const Id& id, Date date, std::string_view state)
{
    // The state is interned on every call, without the last-word shortcut.
    m_groups[groupOf(artist)].rows.artistEvents.push_back({id, date, &m_words.intern(state)});
}

void BookRows::finish()
{
    // An upload event without any upload still counts, as "none".
    for (const EventAt& e : m_eventsAt) {
        if (!e.uploaded && (e.state->uploadA || e.state->uploadC)) {
            UploadRow upload;
            upload.commission = e.commission;
            upload.state = e.state;
            m_groups[m_commissions[e.commission].group].rows.uploads.push_back(upload);
        }
    }

    // Each group's commissions by rowid; where each added commission went.
    std::vector<std::uint32_t> finalIndex(m_commissions.size());
    {
        // Per group, the global numbers of its commissions in the order added.
        std::vector<std::vector<std::uint32_t>> members(m_groups.size());
        for (std::uint32_t c = 0; c < m_commissions.size(); ++c)
            members[m_commissions[c].group].push_back(c);
        for (std::size_t g = 0; g < m_groups.size(); ++g) {
            std::vector<Commission>& list = m_groups[g].rows.commissions;
            std::vector<std::uint32_t>& order = members[g];
            // The sort is stable, so commissions with equal rowids keep the order they were added
            // in.
            if (!std::is_sorted(list.begin(), list.end(),
                                [](const Commission& a, const Commission& b) { return a.row < b.row; })) {
                std::vector<std::uint32_t> place(list.size());
                std::iota(place.begin(), place.end(), 0u);
                std::stable_sort(place.begin(), place.end(),
                                 [&](std::uint32_t a, std::uint32_t b) { return list[a].row < list[b].row; });
                std::vector<Commission> sorted;
                std::vector<std::uint32_t> sortedOrder;
                sorted.reserve(list.size());
                sortedOrder.reserve(list.size());
                for (std::uint32_t p : place) {
                    sorted.push_back(list[p]);
                    sortedOrder.push_back(order[p]);
                }
                list = std::move(sorted);
                order = std::move(sortedOrder);
            }
            // finalIndex maps each global number to its place after sorting.
            for (std::uint32_t i = 0; i < order.size(); ++i)
                finalIndex[order[i]] = i;
        }

        // The events of each commission together: counted, then placed.
        std::vector<std::uint32_t> first(m_commissions.size() + 1, 0);
        // This is a counting sort. After the prefix sum, first[c] is where commission c's events
        // start; e.g. counts 2, 0, 3 give 0, 2, 2, 5.
        for (const PendingEvent& e : m_events)
            ++first[e.commission + 1];
        std::partial_sum(first.begin(), first.end(), first.begin());
        std::vector<Event> byCommission(m_events.size());
        {
            // These cursors start at each commission's offset, so events keep their added order
            // within a commission.
            std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
            for (const PendingEvent& e : m_events)
                byCommission[next[e.commission]++] = e.event;
        }
        for (std::size_t g = 0; g < m_groups.size(); ++g) {
            ArtistRows& rows = m_groups[g].rows;
            std::size_t total = 0;
            for (std::uint32_t c : members[g])
                total += first[c + 1] - first[c];
            rows.events.reserve(total);
            for (std::size_t i = 0; i < members[g].size(); ++i) {
                const std::uint32_t c = members[g][i];
                // members[g][i] and rows.commissions[i] are the same commission after the reorder
                // above, so firstEvent indexes into rows.events.
                Commission& commission = rows.commissions[i];
                commission.firstEvent = std::uint32_t(rows.events.size());
                commission.eventCount = first[c + 1] - first[c];
                rows.events.insert(rows.events.end(), byCommission.begin() + first[c],
                                   byCommission.begin() + first[c + 1]);
            }
        }
    }

    for (Group& group : m_groups) {
        ArtistRows& rows = group.rows;
        // Quote and upload commission numbers switch from global numbers to places in the group's
        // sorted list.
        for (QuoteRow& quote : rows.quotes)
            quote.commission = finalIndex[quote.commission];
        for (UploadRow& upload : rows.uploads)
            upload.commission = finalIndex[upload.commission];
        // The order in which the engine added the quote rows up.
        std::sort(rows.quotes.begin(), rows.quotes.end(), [](const QuoteRow& a, const QuoteRow& b) {
            if (a.commission != b.commission)
                return a.commission < b.commission;
            if (a.eventDate != b.eventDate)
                return a.eventDate < b.eventDate;
            if (a.eventId != b.eventId)
                return a.eventId < b.eventId;
            return a.row < b.row;
        });
    }
    // The pending events are now copied into the groups, so their memory is freed.
    m_events.clear();
    m_events.shrink_to_fit();
}

} // namespace kestrum::figures
