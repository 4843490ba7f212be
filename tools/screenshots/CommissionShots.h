#pragma once

#include <QString>

namespace kestrum {

class MainForm;

// Gives one sample commission a full history (events, quote lines, uploads
// with their addresses, a folder of files), opens its Commission window and
// saves the main window with the quotes, the uploads and the Files tab to
// commission-quotes.png, commission-uploads.png and commission-files.png in
// `outDir`. `folderRoot` holds the commission's folder when it has none yet.
void ShootCommissionWindow(MainForm& main, const QString& folderRoot, const QString& outDir);

} // namespace kestrum
