#pragma once

#include <cstdio>
#include <iostream>
#include <string>

#include <QStringList>

#include "db/zip/ZipErrors.h"
#include "tools/kestrum2ctl/Command.h"

namespace kestrum::ctl {

// "--password P" of the zip sub-commands. "-" reads the password from the
// first line of standard input, which keeps it out of the process list.
// A password asked for but empty (nothing on standard input, an empty
// variable) is refused: it would write the archive unencrypted.
inline QString zipPasswordOption(QStringList& args)
{
    const bool given = args.contains(QStringLiteral("--password"));
    QString password = takeOption(args, QStringLiteral("--password"));
    if (password == u"-") {
        std::string line;
        std::getline(std::cin, line);
        password = QString::fromStdString(line);
    }
    if (given && password.isEmpty())
        throw EZipNoPassword();
    return password;
}

} // namespace kestrum::ctl
