/*
 * Picks a mandator's starting tab with one query over ARTIST instead of loading a grid.
 */
#include "books/MandatorStart.h"

#include "db/ConnHelper.h"

namespace kestrum {

MandatorStartTab StartTabOfMandator(Connection& connection, const QString& mandatorId)
{
    // 1: an artist exists, 0: only clients, NULL: nobody.
    const QVariant found = GetScalar(connection,
                                     QStringLiteral("select case when exists (select 1 from ARTIST where MANDATOR_ID = ? "
                                                    "and IS_ARTIST = 1) then 1 when exists (select 1 from ARTIST "
                                                    "where MANDATOR_ID = ? and IS_ARTIST = 0) then 0 end"),
                                     {mandatorId, mandatorId});
    // The case has no else, so a mandator with nobody gives NULL and lands on Artists, as does 1.
    // Only 0 picks Clients.
    return !found.isNull() && found.toInt() == 0 ? MandatorStartTab::Clients : MandatorStartTab::Artists;
}

} // namespace kestrum
