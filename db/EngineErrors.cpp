/*
 * Turns a failed engine call into the message a user reads: EngineErrorText starts from the
 * engine's text and replaces it for a busy lock, a file that is no database, or a failed length
 * check, which TextLengthFailureText recognises in the engine's message.
 */
#include "db/EngineErrors.h"

#include <sqlite3.h>

#include <QRegularExpression>

namespace kestrum {

namespace {

QString fileOf(sqlite3* db)
{
    // Without a handle there is no file to name, so the messages fall back to their forms without
    // a path.
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return QString::fromUtf8(name ? name : "");
}

} // namespace

QString TextLengthFailureText(const QString& engineMessage)
{
    // The engine quotes the constraint's own text, as the schema writes it.
    static const QRegularExpression check(
        QStringLiteral(R"(^CHECK constraint failed: length\s*\(\s*[\["`]?(\w+)[\]"`]?\s*\)\s*<=\s*(\d+)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = check.match(engineMessage.trimmed());
    if (!match.hasMatch())
        return {};
    return QStringLiteral("The text for %1 is too long: it may hold at most %2 characters.")
        .arg(match.captured(1), match.captured(2));
}

QString EngineErrorText(sqlite3* db, int rc)
{
    const QString engine = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    const QString file = fileOf(db);
    // The low byte is the primary code, so extended codes land in their family's case:
    // SQLITE_CONSTRAINT_CHECK (275) masks to SQLITE_CONSTRAINT (19).
    switch (rc & 0xff) {
    case SQLITE_BUSY:
        // Another program (or another connection) holds the write lock longer
        // than the busy time-out waits.
        return file.isEmpty() ? QStringLiteral("The database is in use by another program. Please try again later.")
                              : QStringLiteral("The database %1 is in use by another program. Please try again later.")
                                    .arg(file);
    case SQLITE_NOTADB:
        return file.isEmpty() ? engine : QStringLiteral("The file %1 is not a database.").arg(file);
    case SQLITE_CONSTRAINT:
        // Other constraint kinds, such as a unique or foreign key failure, keep the engine's text.
        if (rc == SQLITE_CONSTRAINT_CHECK || rc == SQLITE_CONSTRAINT) {
            const QString text = TextLengthFailureText(engine);
            if (!text.isEmpty())
                return text;
        }
        return engine;
    default:
        return engine;
    }
}

} // namespace kestrum
