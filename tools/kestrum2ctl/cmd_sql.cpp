#include <cstdio>

#include <QFileInfo>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "platform/UserFolders.h"
#include "tools/kestrum2ctl/Command.h"
#include "tools/kestrum2ctl/DatabaseGate.h"

namespace kestrum::ctl {
namespace {

QString csvField(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    QString text = value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'g', 15) : value.toString();
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')) {
        text.replace(u'"', QStringLiteral("\"\""));
        text = u'"' + text + u'"';
    }
    return text;
}

void printLine(const QStringList& fields)
{
    const QByteArray line = fields.join(u',').toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

int runSql(const QStringList& arguments)
{
    QStringList args = arguments;
    QString file = takeOption(args, QStringLiteral("--db"));
    if (args.size() != 1) {
        std::fputs("usage: kestrum2ctl sql [--db FILE] \"QUERY\"\n", stderr);
        return 2;
    }
    // Only reads the path: this command never creates folders or a database.
    if (file.isEmpty())
        file = UserDirectoryPath() + QStringLiteral("/Data/kestrum2.db");
    const QFileInfo info(file);
    if (!info.isFile())
        throw Error(QStringLiteral("The database %1 does not exist.").arg(file));
    // Opening switches the file to WAL, which would turn an empty file into a
    // database of its own.
    if (info.size() == 0)
        throw Error(QStringLiteral("%1 is not a database.").arg(file));

    Connection connection;
    ConnectWithString(connection, QStringLiteral("Provider=SQLite3;Application Name=kestrum2ctl;Data Source=") +
                                      QFileInfo(file).absoluteFilePath());
    passDatabaseGate(connection);

    const auto table = GetTableOfOneStatement(connection, args.first());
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
