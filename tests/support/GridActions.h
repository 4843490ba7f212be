#pragma once

#include <QString>
#include <QStringList>

class QLineEdit;
class QWidget;

namespace kestrum {
class DataWindow;
class GridPanel;
} // namespace kestrum

namespace kestrum::test {

// What a window test reads from a grid panel and does to it as a user would:
// real clicks and keys on the grid found in the panel, cells named by field.

// The column showing the field (a failure when there is none).
int columnOf(GridPanel& page, const QString& field);
// The fields of the columns, left to right.
QStringList fields(GridPanel& page);
// The text a cell shows, and the texts of a column top to bottom.
QString text(GridPanel& page, int row, const QString& field);
QStringList texts(GridPanel& page, const QString& field);
// The row whose field holds the value (by default its ID), or -1.
int rowOf(GridPanel& page, const QString& field, const QString& value);
int rowOf(GridPanel& page, const QString& id);
QString currentId(GridPanel& page);

// A click on a cell, far enough from the next click to never count as a double-click.
void clickCell(GridPanel& page, int row, const QString& field);
void doubleClickCell(GridPanel& page, int row, const QString& field);
// A click on the middle of a column's title.
void clickTitle(GridPanel& page, const QString& field);
// The open cell editor (closed ones may linger until they are deleted).
QLineEdit* cellEditor(GridPanel& page);
// Types any text, letters outside ASCII included, as key events.
void typeText(QWidget* widget, const QString& typed);
// Types into the current row's cell like a user: F2, everything replaced, Enter.
void typeCurrent(GridPanel& page, const QString& field, const QString& typed);
// The same after a click on the cell.
void typeCell(GridPanel& page, int row, const QString& field, const QString& typed);
// The navigator's Post and Cancel buttons.
void post(GridPanel& page);
void cancel(GridPanel& page);

// A search typed into the window's box (what was there deleted with keys), run
// once the box has been quiet for the search delay.
void search(DataWindow* window, const QString& typed);
// The objectName of the tab shown.
QString currentTab(DataWindow* window);
// A click on the window's "go back" button.
void goBack(DataWindow* window);

} // namespace kestrum::test
