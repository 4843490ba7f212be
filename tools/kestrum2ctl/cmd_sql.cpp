/*
 * The sql sub-command opens an existing database, passes the gate, runs one statement and prints
 * the result as CSV: a header row of column names, then one line per row.
 */
#include <cstdio>

#include <QFileInfo>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "platform/UserFolders.h"
#include "tools/kestrum2ctl/Command.h"
#include "tools/kestrum2ctl/DatabaseGate.h"
#include "tools/kestrum2ctl/ExistingDatabase.h"

namespace kestrum::ctl {
namespace {

QString csvField(const QVariant& value)
{
    // NULL and invalid values become empty fields.
    if (!value.isValid() || value.isNull())
        return {};
    // A double keeps 15 significant digits, so 0.1 prints as "0.1" rather than
    // 0.10000000000000001.
    QString text = value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'g', 15) : value.toString();
    // A field with a comma, a quote or a line break is quoted, with its quotes doubled: a"b
    // becomes "a""b".
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')) {
        text.replace(u'"', QStringLiteral("\"\""));
        text = u'"' + text + u'"';
    }
    return text;
}

void printLine(const QStringList& fields)
{
    // Lines end with LF alone, unlike the CR LF of the dump.
    const QByteArray line = fields.join(u',').toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

int runSql(const QStringList& arguments)
{
    QStringList args = arguments;
    const QString file = takeOption(args, QStringLiteral("--db"));
    if (args.size() != 1) {
        std::fputs("usage: kestrum2ctl sql [--db FILE] \"QUERY\"\n", stderr);
        return 2;
    }
    Connection connection;
    openExistingDatabase(connection, file);
    passDatabaseGate(connection);

    const auto table = GetTableOfOneStatement(connection, args.first());
    // A statement that returns no columns prints nothing and exits with 0.
    if (table->columnCount() == 0)
        return 0;
    printLine(table->columns());
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < table->columnCount(); ++column)
            fields.append(csvField(table->value(row, column)));
        printLine(fields);
    }
    return 0;
}

const CommandRegistration registration(QStringLiteral("sql"),
                                       {QStringLiteral("sql [--db FILE] \"QUERY\""), runSql});

} // namespace
} // namespace kestrum::ctl
