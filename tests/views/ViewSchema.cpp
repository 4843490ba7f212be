/*
 * Builds databases for view tests: createViewDatabase creates the file and installs the schema
 * through the connection, and createViews runs the SQL script named after each view, in a fixed
 * order, against an already connected database.
 */
#include "tests/views/ViewSchema.h"

#include "db/Connection.h"
#include "db/Installer.h"

namespace kestrum {

void createViewDatabase(Connection& connection, const QString& file)
{
    CreateDatabaseFile(connection, file);
    InstallSchema(connection);
}

void createViews(Connection& connection)
{
    // vw_ARTIST reads vw_COMMISSION_EVENT and vw_ARTIST_EVENT, so it follows them.
    for (const char16_t* name : {u"VW_CONFIG", u"VW_MANDATOR", u"VW_COMMISSION_EVENT", u"VW_COMMISSION",
                                 u"VW_ARTIST_EVENT", u"VW_ARTIST", u"VW_QUOTE", u"VW_UPLOAD", u"VW_PAYMENT",
                                 u"VW_COMMUNICATION", u"VW_STATISTICS", u"VW_BACKUP"})
        RunSqlScript(connection, QString::fromUtf16(name));
}

} // namespace kestrum
