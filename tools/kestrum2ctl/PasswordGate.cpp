/*
 * Reads a password from the environment or one line of standard input, and uses it for a single
 * CheckPassword attempt. At static initialization it installs RequireDatabasePassword as the
 * database gate, so passDatabaseGate asks for the password instead of refusing a protected
 * database.
 */
#include "tools/kestrum2ctl/PasswordGate.h"

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Password.h"
#include "tools/kestrum2ctl/DatabaseGate.h"

namespace kestrum::ctl {

namespace {

// Turns terminal echo off for the length of the scope.
class EchoOff {
public:
    EchoOff()
    {
        // Only a terminal whose attributes could be read is changed; for piped input both the
        // constructor and the destructor do nothing.
        m_active = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (!m_active)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= tcflag_t(~ECHO);
        // TCSAFLUSH also discards input typed ahead but not yet read.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        if (!m_active)
            return;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
        // Stands in for the newline of the Enter key, which was not echoed, so the next output
        // starts on a fresh line.
        std::fputc('\n', stderr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};

} // namespace

std::optional<QString> readPassword(const QStringList& variables, const char* prompt)
{
    // The first variable that is set wins, even when its value is empty, which then counts as the
    // password.
    for (const QString& variable : variables)
        if (qEnvironmentVariableIsSet(qPrintable(variable)))
            return qEnvironmentVariable(qPrintable(variable));
    if (isatty(STDIN_FILENO))
        std::fprintf(stderr, "%s: ", prompt);
    // Echo goes off after the prompt is printed and comes back when the function returns.
    EchoOff quiet;
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    // Drops the CR of a CR LF line ending, so it is not taken as part of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

void RequireDatabasePassword(Connection& connection)
{
    DatabasePassword(connection);
}

QString DatabasePassword(Connection& connection)
{
    // A file without the settings table is no protected Kestrum2 database.
    if (!ColumnExists(connection, QStringLiteral("CONFIG"), QStringLiteral("VALUE")))
        return {};
    QString known;
    bool asked = false;
    // The callback supplies at most one password; any further request gets std::nullopt.
    const bool accepted = CheckPassword(connection, known, [&]() -> std::optional<QString> {
        if (asked)
            return std::nullopt; // one attempt: a script must not loop on a wrong password
        asked = true;
        return readPassword({QStringLiteral("KESTRUM2_PASSWORD")}, "Enter password");
    });
    if (!accepted)
        throw Error(QStringLiteral("The database is password protected: wrong or missing password."));
    return known;
}

namespace {
// databaseGate() returns a function-local static, so this assignment works whatever order the
// static initializers of the files run in.
const bool g_gateInstalled = [] {
    databaseGate() = RequireDatabasePassword;
    return true;
}();
} // namespace

} // namespace kestrum::ctl
