#include "tests/views/ViewSchema.h"

#include "db/ConnHelper.h"
#include "resources/Resources.h"

namespace kestrum {

const QStringList& viewScriptNames()
{
    static const QStringList names = {
        QStringLiteral("VW_CONFIG"),     QStringLiteral("VW_MANDATOR"),      QStringLiteral("VW_COMMISSION_EVENT"),
        QStringLiteral("VW_COMMISSION"), QStringLiteral("VW_ARTIST_EVENT"),  QStringLiteral("VW_ARTIST"),
        QStringLiteral("VW_QUOTE"),      QStringLiteral("VW_UPLOAD"),        QStringLiteral("VW_PAYMENT"),
        QStringLiteral("VW_COMMUNICATION"), QStringLiteral("VW_STATISTICS"), QStringLiteral("VW_BACKUP"),
    };
    return names;
}

void createViews(Connection& connection)
{
    for (const QString& name : viewScriptNames())
        ExecSql(connection, resourceText(QStringLiteral("sql/%1.sql").arg(name)));
}

void createViewSchema(Connection& connection)
{
    static const char* const tables[] = {"CONFIG",           "MANDATOR", "ARTIST", "ARTIST_EVENT",
                                         "COMMISSION",       "COMMISSION_EVENT", "QUOTE", "UPLOAD",
                                         "PAYMENT",          "COMMUNICATION",    "STATISTICS", "BACKUP"};
    connection.beginTransaction();
    try {
        for (const char* table : tables)
            ExecSql(connection, resourceText(QStringLiteral("sql/%1.sql").arg(QString::fromLatin1(table))));
        ExecSql(connection, QStringLiteral("ALTER TABLE CONFIG ADD COLUMN READ_ONLY INTEGER NOT NULL DEFAULT 0;"
                                           "ALTER TABLE CONFIG ADD COLUMN HIDDEN INTEGER NOT NULL DEFAULT 0;"));
        for (const char* table : {"ARTIST", "ARTIST_EVENT", "COMMISSION", "QUOTE", "UPLOAD", "COMMUNICATION"}) {
            if (ColumnExists(connection, QString::fromLatin1(table), QStringLiteral("LEGACY_ID")))
                ExecSql(connection, QStringLiteral("ALTER TABLE %1 DROP COLUMN LEGACY_ID").arg(QString::fromLatin1(table)));
        }
        createViews(connection);
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

} // namespace kestrum
