#pragma once

#include <exception>
#include <stdexcept>

#include <QString>

namespace kestrum {

// Every failure the user may see is an Error carrying its message text.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Raised by the database engine: the message is the engine's own text.
class DatabaseError : public Error {
public:
    using Error::Error;
};

// Ends the current user action without any message. Deliberately not an Error,
// so a catch of Error never swallows it by accident.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "silent abort"; }
};

// printf-like formatting of the system's message templates ("%s", "%d").
QString formatMessage(const QString& pattern, const QStringList& args);

} // namespace kestrum
