#pragma once

#include <optional>

#include <QDate>
#include <QString>

#include "valsora/RateTable.h"

namespace kestrum::valsora {

// One file per day and kind ("historical-2024-03-01.json", "live-2026-12-13.json")
// in a folder of the user's own (0700; files 0600). A day's historical rates
// never change; the latest rates are kept for the calendar day (UTC) they were
// fetched on. A file that cannot be read is treated as missing and replaced.
class RateCache {
public:
    explicit RateCache(QString directory) : m_directory(std::move(directory)) {}

    std::optional<RateTable> load(const QString& kind, const QDate& day) const;
    // Best effort: a cache that cannot be written only costs a later request.
    bool store(const QString& kind, const QDate& day, const RateTable& table) const;

    QString filePath(const QString& kind, const QDate& day) const;

private:
    QString m_directory;
};

} // namespace kestrum::valsora
