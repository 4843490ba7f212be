/*
 * Keeps one process-wide gate and runs it on each opened database. Without an installed gate, a
 * database whose CONFIG table holds a non-empty PASSWORD_HASHED value is refused with Error; any
 * other database passes.
 */
#include "tools/kestrum2ctl/DatabaseGate.h"

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Variants.h"

namespace kestrum::ctl {

DatabaseGate& databaseGate()
{
    static DatabaseGate gate;
    return gate;
}

void passDatabaseGate(Connection& connection)
{
    if (databaseGate()) {
        databaseGate()(connection);
        return;
    }
    const bool protectedDb =
        ColumnExists(connection, QStringLiteral("CONFIG"), QStringLiteral("VALUE")) &&
        !VariantToStr(GetScalar(connection, QStringLiteral("select VALUE from CONFIG where NAME = 'PASSWORD_HASHED';")))
             .isEmpty();
    if (protectedDb)
        throw Error(QStringLiteral("The database is protected by a password, which this tool cannot ask for yet."));
}

} // namespace kestrum::ctl
