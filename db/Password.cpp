/*
 * Keeps the program's password gate. A hash is SHA-256 over INSTALL_ID followed by the password,
 * stored in CONFIG under PASSWORD_HASHED, and an empty value means the database is not protected.
 * CheckPassword tries the in-memory password before it loops over the prompt. StoreNewPassword and
 * RemovePasswordHash only update an existing CONFIG row.
 */
#include "db/Password.h"

#include <QCryptographicHash>

#include "db/ConnHelper.h"

namespace kestrum {

namespace {

QString configValue(Connection& connection, const QString& name)
{
    // A missing row and NULL both read as empty, as the callers expect.
    return GetScalar(connection, QStringLiteral("select VALUE from CONFIG where NAME = %1;").arg(SqlQuote(name)))
        .toString();
}

bool hashesEqual(const QString& a, const QString& b)
{
    // Ignoring case lets the lower-case hex from PasswordHash match a stored hash in any letter
    // case.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString PasswordHash(Connection& connection, const QString& password)
{
    const QString salt = configValue(connection, QStringLiteral("INSTALL_ID"));
    const QByteArray digest = QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

QString StoredPasswordHash(Connection& connection)
{
    return configValue(connection, QStringLiteral("PASSWORD_HASHED"));
}

bool IsPasswordProtected(Connection& connection)
{
    return !StoredPasswordHash(connection).isEmpty();
}

bool CheckPassword(Connection& connection, QString& kestrumZipPassword, const PasswordPrompt& prompt)
{
    const QString stored = StoredPasswordHash(connection);
    if (stored.isEmpty())
        return true;
    // The password held for this run is tried first, so a matching one never brings up the prompt.
    if (hashesEqual(PasswordHash(connection, kestrumZipPassword), stored))
        return true;
    // No message and no limit: a wrong password only asks again.
    for (;;) {
        const std::optional<QString> entered = prompt();
        if (!entered)
            return false;
        if (hashesEqual(PasswordHash(connection, *entered), stored)) {
            // A password already held is kept, and only an empty one takes the accepted text.
            if (kestrumZipPassword.isEmpty())
                kestrumZipPassword = *entered;
            return true;
        }
    }
}

bool StoreNewPassword(Connection& connection, const QString& newPassword)
{
    // This is read before the update, because the update writes a nonempty 64-digit hash.
    const bool existed = IsPasswordProtected(connection);
    ExecSql(connection, QStringLiteral("update CONFIG set VALUE = %1 where NAME = 'PASSWORD_HASHED';")
                            .arg(SqlQuote(PasswordHash(connection, newPassword))));
    return existed;
}

void RemovePasswordHash(Connection& connection)
{
    ExecSql(connection, QStringLiteral("update CONFIG set VALUE = '' where NAME = 'PASSWORD_HASHED';"));
}

} // namespace kestrum
