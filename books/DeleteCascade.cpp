/*
 * Works out, before a delete, which open record windows show data the delete will remove. The
 * result is the record's own window plus, for mandators and artists, the windows found by querying
 * their dependent rows.
 */
#include "books/DeleteCascade.h"

#include "db/ConnHelper.h"

namespace kestrum {

namespace {

// Appends one window per result row, taking the first column as the ID text.
void addIds(QList<WindowToClose>& windows, WindowKind window, Connection& connection, const QString& sql,
            const QString& id)
{
    const auto rows = GetTable(connection, sql, {id});
    for (int row = 0; row < rows->rowCount(); ++row)
        windows.append({window, rows->value(row, 0).toString()});
}

} // namespace

QList<WindowToClose> WindowsClosedByDelete(Connection& connection, RecordKind kind, const QString& id)
{
    QList<WindowToClose> windows;
    switch (kind) {
    case RecordKind::Mandator:
        // The mandator's own window comes first, then its artists and clients, then their
        // commissions, and last its Statistics window, which is known by the mandator's ID.
        windows.append({WindowKind::Mandator, id});
        addIds(windows, WindowKind::Artist, connection, QStringLiteral("select ID from ARTIST where MANDATOR_ID = ?"),
               id);
        addIds(windows, WindowKind::Commission, connection,
               QStringLiteral("select c.ID from COMMISSION c join ARTIST a on a.ID = c.ARTIST_ID "
                              "where a.MANDATOR_ID = ?"),
               id);
        windows.append({WindowKind::Statistics, id});
        break;
    case RecordKind::Artist:
        windows.append({WindowKind::Artist, id});
        addIds(windows, WindowKind::Commission, connection,
               QStringLiteral("select ID from COMMISSION where ARTIST_ID = ?"), id);
        break;
    case RecordKind::Commission:
        windows.append({WindowKind::Commission, id});
        break;
    // The remaining kinds are listed one by one with no default, so every kind is handled
    // explicitly and none of them has windows to close.
    case RecordKind::Event:
    case RecordKind::Quote:
    case RecordKind::Upload:
    case RecordKind::Payment:
    case RecordKind::Communication:
    case RecordKind::ArtistEvent:
    case RecordKind::Statistic:
        break;
    }
    return windows;
}

} // namespace kestrum
