#pragma once

#include <optional>

#include <QString>

namespace kestrum {

// The kinds of records the books hold, one per table.
enum class RecordKind {
    Mandator,      // MANDATOR
    Artist,        // ARTIST: artists and clients alike
    Commission,    // COMMISSION
    Event,         // COMMISSION_EVENT
    Quote,         // QUOTE
    Upload,        // UPLOAD
    Payment,       // PAYMENT
    Communication, // COMMUNICATION
    ArtistEvent,   // ARTIST_EVENT
    Statistic,     // STATISTICS
};

inline constexpr RecordKind kAllRecordKinds[] = {
    RecordKind::Mandator, RecordKind::Artist,        RecordKind::Commission,  RecordKind::Event,
    RecordKind::Quote,    RecordKind::Upload,        RecordKind::Payment,     RecordKind::Communication,
    RecordKind::ArtistEvent, RecordKind::Statistic,
};

QString TableName(RecordKind kind);
// The kind stored in a table, the name compared without regard to case.
std::optional<RecordKind> RecordKindOfTable(const QString& table);

// The record windows, named by what they show. The Statistics window shows a
// statistic of one mandator and is known by that mandator's ID.
enum class WindowKind { Mandator, Artist, Commission, Statistics };

// "MANDATOR", "ARTIST", "COMMISSION", "STATISTICS": the names the windows
// answer to when asked whether they show a record.
QString WindowKindName(WindowKind kind);
// Whether a window of this kind showing the record `key` answers to (kind, id):
// the kind by name, the ID as GUID text without regard to case.
bool WindowShowsRecord(WindowKind windowKind, const QString& key, const QString& kind, const QString& id);

} // namespace kestrum
