#pragma once

#include <QString>

namespace kestrum {

class MainForm;

// Gives the mandator's commissions artwork folders below `artFolder` (most of
// them made on disk, one folder on disk that no commission records), then
// opens Foldmere's comparison with that folder as the answer to its question
// and saves the main window to `file`.
void ShootFolderComparison(MainForm& main, const QString& mandatorId, const QString& artFolder, const QString& file);

} // namespace kestrum
