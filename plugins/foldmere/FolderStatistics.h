#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QUuid>

// What the folder plug-in does in the database: the view of commissions
// without folders and the two tables it fills from the disk. Every value from
// the books or the disk reaches SQL as a bound parameter.
namespace kestrum {
class Connection;
}

namespace kestrum::foldmere {

// Recreates the view of commissions whose folder text is shorter than four
// characters (a NULL folder is not listed).
void CreateNoFolderView(Connection& connection);

// Refills the table of commissions whose folder (four characters or more) is
// no directory on disk, symbolic links followed. The disk is read first; the
// delete and the inserts then run in one transaction, so a failing row leaves
// the rows of the last fill.
void FillFoldersNotExisting(Connection& connection);

// The most frequent parent folder of all commission folders (text up to the
// last "/"; a folder without "/" whole); empty when there is none.
QString GuessBaseFolder(Connection& connection);

// Asks for the base folder with the guess as default; no value = cancelled.
using AskBaseFolder = std::function<std::optional<QString>(const QString& guess)>;

// Refills the comparison of the folders directly inside the base folder with
// the folders the commissions record. The question comes before anything is
// written; on a cancel the table is emptied and the result is false. A base
// folder that cannot be listed raises an Error and leaves the table as it
// was; so does a failing row (delete and inserts are one transaction).
// Folders on disk that no commission records are given to `mandator`.
bool FillFolderComparison(Connection& connection, const QUuid& mandator, const AskBaseFolder& ask);

// What the comparison reads of every commission: MANDATOR_ID, FOLDER,
// PROJECT_NAME and COMMISSION_ID, the rows and values of vw_COMMISSION, taken
// from the base tables, since the view's payment matching, which the
// comparison does not need, costs seconds on a large book.
QString CommissionFoldersSql();

// The comparison row with the given __ID, when there is one.
struct ProblemRow {
    int problem = 0;
    QString folder;
};
std::optional<ProblemRow> FindProblemRow(Connection& connection, const QUuid& id);

} // namespace kestrum::foldmere
