#pragma once

#include <QList>
#include <QString>

#include "windows/core/GridDecl.h"

namespace kestrum {

class DataSet;

// Writes every column of the grid (hidden ones too) and every row: UTF-8 with
// a byte-order mark, CR LF line ends, ';' between fields, each field in
// double quotes with quotes doubled, values as plain text. Replaces the file;
// raises Error when it cannot be written. The cursor stays where it was.
void ExportGridToCsv(DataSet& dataSet, const QList<GridColumn>& columns, const QString& fileName);

} // namespace kestrum
