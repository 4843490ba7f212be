#include <cstdio>

#include <QDir>
#include <QFileInfo>

#include "common/Errors.h"
#include "db/Connection.h"
#include "tools/kestrum2ctl/Command.h"

namespace kestrum::ctl {

namespace {

// Runs one query on a database through the program's own connection set-up
// (SQL functions, pragmas), so that what it prints is what the windows see.
// Rows are printed one a line, fields separated by a tab, NULL as empty.
int runSql(const QStringList& arguments)
{
    QStringList args = arguments;
    const QString file = takeOption(args, QStringLiteral("--db"),
                                    QDir::homePath() + QStringLiteral("/KESTRUM2/Data/kestrum2.db"));
    const bool header = args.removeAll(QStringLiteral("--header")) > 0;
    if (args.size() != 1)
        throw Error(QStringLiteral("sql: give exactly one query"));

    Connection connection;
    connection.open(QStringLiteral("Provider=SQLite3;Data Source=") + QFileInfo(file).absoluteFilePath());
    Statement statement(connection, args.first());
    const auto printRow = [](const QStringList& fields) {
        std::fputs(fields.join(u'\t').toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
    };
    if (header) {
        QStringList names;
        for (int c = 0; c < statement.columnCount(); ++c)
            names << statement.columnName(c);
        printRow(names);
    }
    while (statement.step()) {
        QStringList fields;
        for (int c = 0; c < statement.columnCount(); ++c)
            fields << statement.value(c).toString();
        printRow(fields);
    }
    return 0;
}

const CommandRegistration registration(QStringLiteral("sql"),
                                       {QStringLiteral("sql [--db FILE] [--header] QUERY"), runSql});

} // namespace

} // namespace kestrum::ctl
