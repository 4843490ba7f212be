#pragma once

#include <functional>
#include <map>

#include <QString>
#include <QStringList>

namespace kestrum::ctl {

// One sub-command of kestrum2ctl. Each lives in a file of its own and
// registers itself with a static CommandRegistration.
struct Command {
    QString usage;                                  // "zip [--password P] ARCHIVE FILE..."
    std::function<int(const QStringList& args)> run; // arguments after the command name
};

std::map<QString, Command>& commands();

struct CommandRegistration {
    CommandRegistration(const QString& name, Command command) { commands()[name] = std::move(command); }
};

// Removes "--name VALUE" from args and returns VALUE, or fallback when absent.
QString takeOption(QStringList& args, const QString& name, const QString& fallback = {});

} // namespace kestrum::ctl
