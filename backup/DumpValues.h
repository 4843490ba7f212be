#pragma once

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include <QLocale>
#include <QString>

namespace kestrum {

// Appends text to a line of the dump under construction (UTF-8). Values that
// are plain ASCII go in as they are; anything else takes the way through
// QString, so that malformed UTF-8 turns into the same replacement characters
// as the lines made of QStrings always showed.
void appendDumpText(std::string& out, const char* text, int bytes);

// The dump's values as text under the user's regional settings (the default
// QLocale): dates as the short date plus the long time without zone (no time
// at midnight), reals with the decimal point and no grouping. Days and times
// repeat a lot in a book, so their texts are kept once made.
class DumpValueTexts {
public:
    DumpValueTexts();

    // "YYYY-MM-DD HH:MM:SS"; anything else is shown as stored.
    void appendDate(std::string& out, const char* text, int bytes);
    void appendReal(std::string& out, double value) const;

private:
    struct Text {
        std::string utf8;
        bool valid = false;
    };

    static int number(const char* text, int at, int digits)
    {
        int value = 0;
        for (int i = 0; i < digits; ++i)
            value = value * 10 + (text[at + i] - '0');
        return value;
    }

    // The bytes a day's or a time's text depends on, as one key.
    static quint64 packed(const char* text, std::initializer_list<int> at)
    {
        quint64 key = 0;
        for (int i : at)
            key = key << 8 | static_cast<unsigned char>(text[i]);
        return key;
    }

    template <typename Make>
    static const Text& cached(std::unordered_map<quint64, Text>& cache, quint64 key, Make make)
    {
        auto found = cache.find(key);
        if (found == cache.end()) {
            Text made;
            make(made);
            found = cache.emplace(key, std::move(made)).first;
        }
        return found->second;
    }

    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    QString m_decimalPoint;
    std::string m_decimalPointUtf8;
    std::unordered_map<quint64, Text> m_days;
    struct RecentDay {
        quint64 key = 0;
        const Text* text = nullptr; // in m_days
    };
    static constexpr int kRecentDayBits = 12;
    std::vector<RecentDay> m_recentDays = std::vector<RecentDay>(size_t(1) << kRecentDayBits);
    struct TimeText {
        quint32 offset = 0;
        quint32 length = 0; // 0: not made yet
    };
    std::vector<TimeText> m_times = std::vector<TimeText>(24 * 3600); // by the second of the day
    std::string m_timeTexts;
};

} // namespace kestrum
