/*
 * Maps record kinds to their table names and window kinds to the names windows answer to. It also
 * tells whether a window shows a given record.
 */
#include "books/RecordKind.h"

namespace kestrum {

QString TableName(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Mandator:
        return QStringLiteral("MANDATOR");
    case RecordKind::Artist:
        return QStringLiteral("ARTIST");
    case RecordKind::Commission:
        return QStringLiteral("COMMISSION");
    case RecordKind::Event:
        return QStringLiteral("COMMISSION_EVENT");
    case RecordKind::Quote:
        return QStringLiteral("QUOTE");
    case RecordKind::Upload:
        return QStringLiteral("UPLOAD");
    case RecordKind::Payment:
        return QStringLiteral("PAYMENT");
    case RecordKind::Communication:
        return QStringLiteral("COMMUNICATION");
    case RecordKind::ArtistEvent:
        return QStringLiteral("ARTIST_EVENT");
    case RecordKind::Statistic:
        return QStringLiteral("STATISTICS");
    }
    return {};
}

std::optional<RecordKind> RecordKindOfTable(const QString& table)
{
    // A linear scan over kAllRecordKinds, so a kind left out of that array would never be found
    // from its table name. For example, "quote" and "QUOTE" both yield Quote.
    for (const RecordKind kind : kAllRecordKinds) {
        if (TableName(kind).compare(table, Qt::CaseInsensitive) == 0)
            return kind;
    }
    return std::nullopt;
}

QString WindowKindName(WindowKind kind)
{
    switch (kind) {
    case WindowKind::Mandator:
        return QStringLiteral("MANDATOR");
    case WindowKind::Artist:
        return QStringLiteral("ARTIST");
    case WindowKind::Commission:
        return QStringLiteral("COMMISSION");
    case WindowKind::Statistics:
        return QStringLiteral("STATISTICS");
    }
    return {};
}

bool WindowShowsRecord(WindowKind windowKind, const QString& key, const QString& kind, const QString& id)
{
    // The kind is compared case-sensitively, while the ID is compared without regard to case. So
    // ("ARTIST", id) matches, but ("artist", id) never does.
    return kind == WindowKindName(windowKind) && id.compare(key, Qt::CaseInsensitive) == 0;
}

} // namespace kestrum
