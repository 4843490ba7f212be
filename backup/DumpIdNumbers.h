#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QtGlobal>

namespace kestrum {

// Numbers by row ID. The IDs are braced upper-case GUIDs (the tables' CHECK
// constraints), kept as two 64-bit numbers in one open-addressing table; any
// other text (a file written without those checks) goes to a plain map.
class DumpIdNumbers {
public:
    // Room for about so many IDs without growing.
    void reserve(qint64 count)
    {
        size_t size = 64;
        while (size * 3 < size_t(std::max<qint64>(count, 0)) * 4)
            size *= 2;
        if (size > m_slots.size())
            rehash(size);
    }

    void insert(std::string_view id, qint64 number)
    {
        quint64 high, low;
        if (parse(id, high, low))
            insert(high, low, number);
        else
            m_other.emplace(std::string(id), number);
        m_remembers = false;
    }

    // 0 when the ID has no number (numbers start at 1). Rows of one parent
    // often follow each other in a table, so the last answer is kept.
    qint64 find(std::string_view id) const
    {
        if (m_remembers && id == m_lastId)
            return m_lastNumber;
        quint64 high, low;
        qint64 number = 0;
        if (parse(id, high, low)) {
            number = find(high, low);
        } else {
            const auto found = m_other.find(id);
            number = found == m_other.end() ? 0 : found->second;
        }
        m_lastId.assign(id);
        m_lastNumber = number;
        m_remembers = true;
        return number;
    }

    // The same for an ID already parsed.
    void insert(quint64 high, quint64 low, qint64 number)
    {
        m_remembers = false;
        if ((m_used + 1) * 4 > m_slots.size() * 3) // at most three quarters full
            grow();
        Slot& slot = m_slots[slotOf(high, low)];
        if (slot.number == 0)
            ++m_used;
        slot = {high, low, number};
    }
    qint64 find(quint64 high, quint64 low) const { return m_slots.empty() ? 0 : m_slots[slotOf(high, low)].number; }

    // Asks the processor for the ID's slot ahead of a find or insert: in a
    // table larger than the caches each one is a miss otherwise.
    void prefetch(quint64 high, quint64 low) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[home(high, low)]);
    }

    // A braced upper-case GUID as two numbers; false for any other text.
    static bool parse(std::string_view id, quint64& high, quint64& low)
    {
        if (id.size() != 38 || id[0] != '{' || id[37] != '}' || id[9] != '-' || id[14] != '-' || id[19] != '-' ||
            id[24] != '-')
            return false;
        static constexpr std::array<signed char, 256> kDigits = [] {
            std::array<signed char, 256> digits{};
            for (int c = 0; c < 256; ++c)
                digits[size_t(c)] = c >= '0' && c <= '9' ? char(c - '0') : c >= 'A' && c <= 'F' ? char(c - 'A' + 10) : -1;
            return digits;
        }();
        // The digits without the dashes: 1-8, 10-13, 15-18 | 20-23, 25-36.
        const auto digits = [&](size_t from, size_t to, quint64& part) {
            int bad = 0;
            for (size_t i = from; i < to; ++i) {
                const int digit = kDigits[static_cast<unsigned char>(id[i])];
                bad |= digit;
                part = part << 4 | quint64(digit & 15);
            }
            return bad >= 0;
        };
        high = 0;
        low = 0;
        return digits(1, 9, high) && digits(10, 14, high) && digits(15, 19, high) && digits(20, 24, low) &&
               digits(25, 37, low);
    }

private:
    struct Slot {
        quint64 high = 0;
        quint64 low = 0;
        qint64 number = 0; // 0: free
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    // The slot that holds the ID, or the free one where it would go.
    size_t home(quint64 high, quint64 low) const
    {
        const quint64 mixed = (high ^ (low * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
        return size_t(mixed ^ (mixed >> 31)) & (m_slots.size() - 1);
    }

    size_t slotOf(quint64 high, quint64 low) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t at = home(high, low);
        while (m_slots[at].number != 0 && (m_slots[at].high != high || m_slots[at].low != low))
            at = (at + 1) & mask;
        return at;
    }

    void grow() { rehash(std::max<size_t>(64, m_slots.size() * 2)); }

    void rehash(size_t size)
    {
        std::vector<Slot> old(size);
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.number != 0)
                m_slots[slotOf(slot.high, slot.low)] = slot;
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
    mutable bool m_remembers = false;
    mutable std::string m_lastId;
    mutable qint64 m_lastNumber = 0;
    std::unordered_map<std::string, qint64, Hash, std::equal_to<>> m_other;
};

} // namespace kestrum
