/*
 * Writes the folder plug-in's results into the database. It keeps a view of commissions with short
 * folder texts, a table of commissions whose folder is no directory, and a comparison of a base
 * folder's subfolders against the folders the commissions record. Both tables are created on first
 * use by createTableIfMissing, then emptied and refilled through refill, and the disk is read
 * before that transaction starts. GuessBaseFolder supplies the default that FillFolderComparison
 * passes to the caller's question. FindProblemRow reads one comparison row back by its __ID.
 */
#include "plugins/foldmere/FolderStatistics.h"

#include <vector>

#include <QFileInfo>
#include <QStringList>
#include <QVariantList>

#include "db/ConnHelper.h"
#include "db/Connection.h"
#include "plugins/foldmere/FolderLists.h"
#include "plugins/foldmere/FoldmereNames.h"

namespace kestrum::foldmere {

namespace {

QString objectName(const StatisticDef& statistic)
{
    return SqlObjectName(ObjectName(statistic), QStringLiteral("dbo"));
}

// uniqueidentifier NOT NULL in SQLite's words: the braced upper-case text the
// tables hold, so an empty mandator text is refused as it is there.
QString guidColumn(const QString& name)
{
    // For "__ID" this builds "__ID TEXT NOT NULL CHECK (__ID GLOB '{...}')" with 8-4-4-4-12
    // classes of [0-9A-F]; lower-case hex or missing braces fail the check.
    const QString hex = QStringLiteral("[0-9A-F]");
    const QString pattern = u'{' + hex.repeated(8) + u'-' + hex.repeated(4) + u'-' + hex.repeated(4) + u'-' +
                            hex.repeated(4) + u'-' + hex.repeated(12) + u'}';
    return name + QStringLiteral(" TEXT NOT NULL CHECK (") + name + QStringLiteral(" GLOB '") + pattern +
           QStringLiteral("')");
}

void createTableIfMissing(Connection& connection, const StatisticDef& statistic, const QStringList& columns)
{
    // An existing table is kept as it is, whatever its columns.
    if (TableExists(connection, ObjectName(statistic), QStringLiteral("dbo")))
        return;
    ExecSql(connection, QStringLiteral("create table ") + objectName(statistic) + QStringLiteral(" (\r\n    ") +
                            columns.join(QStringLiteral(",\r\n    ")) + QStringLiteral("\r\n)"));
}

void createNotExistingTable(Connection& connection)
{
    createTableIfMissing(connection, NotExistingStatistic(),
                         {guidColumn(QStringLiteral("__MANDATOR_ID")), guidColumn(QStringLiteral("__ID")),
                          QStringLiteral("ARTIST TEXT COLLATE NOCASE"), QStringLiteral("NAME TEXT COLLATE NOCASE"),
                          QStringLiteral("ART_STATUS TEXT COLLATE NOCASE"),
                          QStringLiteral("FOLDER TEXT COLLATE NOCASE")});
}

void createComparisonTable(Connection& connection)
{
    createTableIfMissing(connection, CompareStatistic(),
                         {guidColumn(QStringLiteral("__ID")), guidColumn(QStringLiteral("__MANDATOR_ID")),
                          QStringLiteral("__PROBLEM_INT INTEGER"), QStringLiteral("PROBLEM TEXT COLLATE NOCASE"),
                          QStringLiteral("COMMISSION TEXT COLLATE NOCASE"),
                          QStringLiteral("FOLDER TEXT COLLATE NOCASE")});
}

// The columns both commission statistics show, over all mandators.
const QString kCommissionColumns = QStringLiteral(
    "select \r\n"
    "    man.ID as __MANDATOR_ID, \r\n"
    "    cm.ID as __ID, \r\n"
    "    art.NAME as ARTIST, \r\n"
    "    cm.NAME, \r\n"
    "    cm.ART_STATUS, \r\n"
    "    cm.FOLDER \r\n"
    "from vw_COMMISSION cm \r\n"
    "left join ARTIST art on art.ID = cm.ARTIST_ID \r\n"
    "left join MANDATOR man on man.ID = art.MANDATOR_ID \r\n");

QString text(const QVariant& value)
{
    // A NULL cell becomes a null QString; every other value, the IDs too, is turned to text.
    return value.isNull() ? QString() : value.toString();
}

// Empties a table and writes the new rows, all or nothing.
void refill(Connection& connection, const StatisticDef& statistic, const QString& insert,
            const std::vector<QVariantList>& rows)
{
    // commit comes only after every row has been stepped, so a throwing step leaves the
    // transaction uncommitted and the old rows stand.
    Transaction transaction(connection);
    ExecSql(connection, QStringLiteral("delete from ") + objectName(statistic));
    Statement statement(connection, insert);
    for (const QVariantList& row : rows) {
        // The one prepared statement is reset before each row so it can be bound and run again.
        statement.reset();
        statement.bindAll(row);
        statement.step();
    }
    transaction.commit();
}

} // namespace

void CreateNoFolderView(Connection& connection)
{
    const QString name = objectName(NoFolderStatistic());
    // "create or alter view": the view is dropped and made anew.
    ExecSql(connection, QStringLiteral("drop view if exists ") + name);
    // kCommissionColumns ends with its joins, so the filter is appended as the where clause.
    ExecSql(connection, QStringLiteral("create view ") + name + QStringLiteral(" as \r\n") + kCommissionColumns +
                            QStringLiteral("where len(cm.FOLDER) < 4"));
}

void FillFoldersNotExisting(Connection& connection)
{
    createNotExistingTable(connection);
    const auto commissions = GetTable(connection, kCommissionColumns + QStringLiteral("where len(cm.FOLDER) >= 4"));
    const int folderColumn = commissions->columnCount() - 1;
    std::vector<QVariantList> missing;
    for (int row = 0; row < commissions->rowCount(); ++row) {
        // Rows whose folder resolves to a directory are skipped. The rest are copied as text,
        // column by column, in the order the insert names them; FOLDER is the last column.
        if (QFileInfo(text(commissions->value(row, folderColumn))).isDir())
            continue;
        QVariantList values;
        for (int column = 0; column < commissions->columnCount(); ++column)
            values.append(text(commissions->value(row, column)));
        missing.push_back(values);
    }
    refill(connection, NotExistingStatistic(),
           QStringLiteral("insert into ") + objectName(NotExistingStatistic()) +
               QStringLiteral(" (__MANDATOR_ID, __ID, ARTIST, NAME, ART_STATUS, FOLDER) values (?, ?, ?, ?, ?, ?)"),
           missing);
}

// For "/data/art/Foo", 13 characters, the reversed text has its first "/" at position 4, so 13 − 4
// = 9 characters, "/data/art", form the group.
QString GuessBaseFolder(Connection& connection)
{
    // The text before the last "/" (the whole text without one), grouped
    // without regard to case; ties go to the first folder in order.
    const QVariant guess = GetScalar(connection, QStringLiteral(
        "WITH tmp_BASEFOLDER AS ( \r\n"
        "    SELECT \r\n"
        "        substr(FOLDER, 1, len(FOLDER) - charindex('/', reverse(FOLDER))) COLLATE NOCASE AS BASEFOLDER \r\n"
        "    FROM \r\n"
        "        COMMISSION \r\n"
        ") \r\n"
        "SELECT \r\n"
        "    BASEFOLDER \r\n"
        "FROM \r\n"
        "    tmp_BASEFOLDER \r\n"
        "GROUP BY \r\n"
        "    BASEFOLDER \r\n"
        "ORDER BY \r\n"
        "    count(*) DESC, BASEFOLDER \r\n"
        "LIMIT 1;"));
    return text(guess);
}

bool FillFolderComparison(Connection& connection, const QUuid& mandator, const AskBaseFolder& ask)
{
    createComparisonTable(connection);
    // The question is asked after the table exists but before anything is deleted or read from
    // disk.
    const std::optional<QString> basePath = ask(GuessBaseFolder(connection));
    if (!basePath) {
        // A cancel empties the table outside any transaction; the table itself stays.
        ExecSql(connection, QStringLiteral("delete from ") + objectName(CompareStatistic()));
        return false;
    }

    // Listing may throw; nothing has been written to the table at that point.
    const FolderList onDisk = ListSubfolders(*basePath);
    const auto commissions = GetTable(connection, CommissionFoldersSql());

    std::vector<QVariantList> rows;
    FolderList inBooks;
    for (int row = 0; row < commissions->rowCount(); ++row) {
        // Column 1 is FOLDER of CommissionFoldersSql; columns 0, 2 and 3 are MANDATOR_ID,
        // PROJECT_NAME and COMMISSION_ID.
        const QString folder = text(commissions->value(row, 1));
        inBooks.add(folder);
        // A recorded folder matches only when its text equals the base path, "/" and a subfolder
        // name, apart from A to Z case. A trailing slash or another spelling of the same path is
        // reported as not on disk.
        if (!onDisk.containsText(folder))
            rows.push_back({text(commissions->value(row, 3)), text(commissions->value(row, 0)), kProblemNotOnDisk,
                            kProblemNotOnDiskText, text(commissions->value(row, 2)), folder});
    }
    // A folder no commission records belongs to no mandator; it is shown to
    // the one who asked, in whose window the comparison opens.
    const QString owner = GuidToSql(mandator);
    // inBooks is complete before this loop, so each disk folder is tested against every
    // commission's folder; each new row gets a fresh random __ID.
    for (const QString& folder : onDisk.entries())
        if (!inBooks.containsText(folder))
            rows.push_back({GuidToSql(QUuid::createUuid()), owner, kProblemNotInDatabase, kProblemNotInDatabaseText,
                            QVariant(), folder});

    refill(connection, CompareStatistic(),
           QStringLiteral("insert into ") + objectName(CompareStatistic()) +
               QStringLiteral(" (__ID, __MANDATOR_ID, __PROBLEM_INT, PROBLEM, COMMISSION, FOLDER) "
                              "values (?, ?, ?, ?, ?, ?)"),
           rows);
    return true;
}

QString CommissionFoldersSql()
{
    // PROJECT_NAME as vw_COMMISSION writes it (a test keeps the two equal).
    return QStringLiteral(
        "select art.MANDATOR_ID, cm.FOLDER, "
        "(cm.NAME || CASE WHEN art.IS_ARTIST = 1 THEN ' by ' ELSE ' for ' END || art.NAME) COLLATE NOCASE "
        "AS PROJECT_NAME, cm.ID as COMMISSION_ID "
        "from COMMISSION cm left join ARTIST art on art.ID = cm.ARTIST_ID");
}

std::optional<ProblemRow> FindProblemRow(Connection& connection, const QUuid& id)
{
    // Before any comparison has run the table does not exist, and the lookup gives no row instead
    // of a failing query.
    if (!TableExists(connection, ObjectName(CompareStatistic()), QStringLiteral("dbo")))
        return std::nullopt;
    const auto rows = GetTable(connection,
                               QStringLiteral("select __PROBLEM_INT, FOLDER from ") + objectName(CompareStatistic()) +
                                   QStringLiteral(" where __ID = ? limit 1"),
                               {GuidToSql(id)});
    if (rows->rowCount() == 0)
        return std::nullopt;
    return ProblemRow{rows->value(0, 0).toInt(), text(rows->value(0, 1))};
}

} // namespace kestrum::foldmere
