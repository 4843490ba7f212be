#pragma once

#include <cstdio>
#include <iostream>
#include <string>

#include <QStringList>

#include "tools/kestrum2ctl/Command.h"

namespace kestrum::ctl {

// "--password P" of the zip sub-commands. "-" reads the password from the
// first line of standard input, which keeps it out of the process list.
inline QString zipPasswordOption(QStringList& args)
{
    QString password = takeOption(args, QStringLiteral("--password"));
    if (password == u"-") {
        std::string line;
        std::getline(std::cin, line);
        password = QString::fromStdString(line);
    }
    return password;
}

} // namespace kestrum::ctl
