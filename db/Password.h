#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "db/Connection.h"

// Password protection is a gate in the program, not an encryption of the
// database: CONFIG keeps a salted hash, the clear password of the run lives in
// memory only (the main window's KestrumZipPassword).
namespace kestrum {

// SHA-256 of INSTALL_ID followed by the password, as 64 lower-case hex digits.
QString PasswordHash(Connection& connection, const QString& password);

// The stored hash, empty when the database is not protected.
QString StoredPasswordHash(Connection& connection);
bool IsPasswordProtected(Connection& connection);

// Asks for the password; std::nullopt means the user cancelled.
using PasswordPrompt = std::function<std::optional<QString>()>;

// True when the data may be shown. Asks through prompt until the right
// password is typed or the user cancels; the entered text is used exactly as
// typed. An empty kestrumZipPassword takes the accepted password.
bool CheckPassword(Connection& connection, QString& kestrumZipPassword, const PasswordPrompt& prompt);

// Stores the hash of newPassword at once. Returns true when a password
// existed before (so the caller reports a change rather than a new protection).
bool StoreNewPassword(Connection& connection, const QString& newPassword);

void RemovePasswordHash(Connection& connection);

} // namespace kestrum
