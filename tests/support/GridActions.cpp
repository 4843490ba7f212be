/*
 * Drives a GridPanel and its DataWindow as a user would, through mouse and key events sent with
 * QTest, and reads back what the grid shows. Columns are found by field name in the panel's model
 * and rows by the data set's values, so callers never rely on column or row positions. A single
 * click waits past the double-click interval so that the next click is not merged with it, and the
 * other actions pause briefly so that queued events run before the test reads results. Editing
 * opens the cell's QLineEdit with F2 and finds it among the viewport's children.
 */
#include "tests/support/GridActions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "windows/DataGrid.h"
#include "windows/DataWindow.h"
#include "windows/GridPanel.h"
#include "windows/Navigator.h"
#include "windows/core/DataSet.h"
#include "windows/core/DataSetModel.h"

namespace kestrum::test {

// A missing field is a non-fatal test failure and returns -1, which makes any model index built
// from it invalid.
int columnOf(GridPanel& page, const QString& field)
{
    const auto& columns = page.model()->columns();
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).field == field)
            return c;
    ADD_FAILURE() << "no column " << field.toStdString();
    return -1;
}

QStringList fields(GridPanel& page)
{
    QStringList out;
    for (const GridColumn& c : page.model()->columns())
        out << c.field;
    return out;
}

// Reads the model's display text, so values come as the grid formats them, e.g. "90.00 EUR", not
// raw data-set values.
QString text(GridPanel& page, int row, const QString& field)
{
    return page.model()->data(page.model()->index(row, columnOf(page, field))).toString();
}

QStringList texts(GridPanel& page, const QString& field)
{
    QStringList out;
    for (int row = 0; row < page.dataSet()->rowCount(); ++row)
        out << text(page, row, field);
    return out;
}

// Compares the raw data-set value as text, not the grid text; returns the first matching row, or
// -1 when none matches.
int rowOf(GridPanel& page, const QString& field, const QString& value)
{
    for (int row = 0; row < page.dataSet()->rowCount(); ++row)
        if (page.dataSet()->value(row, field).toString() == value)
            return row;
    return -1;
}

int rowOf(GridPanel& page, const QString& id)
{
    return rowOf(page, QStringLiteral("ID"), id);
}

QString currentId(GridPanel& page)
{
    return page.dataSet()->fieldValue(QStringLiteral("ID")).toString();
}

// Scrolls first so the cell has an on-screen rectangle to click, then waits the double-click
// interval plus 20 ms so a following click counts as a new single click.
void clickCell(GridPanel& page, int row, const QString& field)
{
    const QModelIndex cell = page.model()->index(row, columnOf(page, field));
    page.grid()->scrollTo(cell);
    QTest::mouseClick(page.grid()->viewport(), Qt::LeftButton, {}, page.grid()->visualRect(cell).center());
    QTest::qWait(QApplication::doubleClickInterval() + 20);
}

// A plain click precedes the double click at the same point, so the cell is selected before the
// double click acts on it.
void doubleClickCell(GridPanel& page, int row, const QString& field)
{
    const QModelIndex cell = page.model()->index(row, columnOf(page, field));
    page.grid()->scrollTo(cell);
    const QPoint at = page.grid()->visualRect(cell).center();
    QTest::mouseClick(page.grid()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(page.grid()->viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(20);
}

// Clicks the middle of the column's header section, in the header viewport's coordinates.
void clickTitle(GridPanel& page, const QString& field)
{
    QHeaderView* header = page.grid()->horizontalHeader();
    const int column = columnOf(page, field);
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(20);
}

// Takes the first visible QLineEdit under the viewport as the open cell editor; returns nullptr
// when none is shown.
QLineEdit* cellEditor(GridPanel& page)
{
    for (QLineEdit* editor : page.grid()->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

// Sends a press and a release per character, with Key_unknown and the character as text, so
// widgets take the text rather than a key code.
void typeText(QWidget* widget, const QString& typed)
{
    for (const QChar ch : typed) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// Puts the grid on the field's column in the data set's current row, opens the editor with F2,
// selects all with Ctrl+A so that the typed text replaces the old value, and commits with Return.
void typeCurrent(GridPanel& page, const QString& field, const QString& typed)
{
    page.grid()->setCurrentIndex(page.model()->index(page.dataSet()->currentRow(), columnOf(page, field)));
    page.grid()->setFocus();
    QTest::keyClick(page.grid(), Qt::Key_F2);
    QLineEdit* editor = cellEditor(page);
    // ASSERT_TRUE returns from this function only; the caller carries on.
    ASSERT_TRUE(editor) << "no editor on " << field.toStdString();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    typeText(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(20);
}

// clickCell makes the row current, so typeCurrent then edits that cell.
void typeCell(GridPanel& page, int row, const QString& field, const QString& typed)
{
    clickCell(page, row, field);
    typeCurrent(page, field, typed);
}

void post(GridPanel& page)
{
    QTest::mouseClick(page.navigator()->button(NavPost), Qt::LeftButton);
}

void cancel(GridPanel& page)
{
    QTest::mouseClick(page.navigator()->button(NavCancel), Qt::LeftButton);
}

// Clears the box with select-all and Backspace, types, then waits the search timer's interval plus
// 100 ms so that the delayed search has run before the test reads results.
void search(DataWindow* window, const QString& typed)
{
    QLineEdit* box = window->searchEdit();
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    typeText(box, typed);
    QTest::qWait(window->searchTimer()->interval() + 100);
}

// Returns the object name of the page shown in the window's page control.
QString currentTab(DataWindow* window)
{
    return window->pageControl()->currentWidget()->objectName();
}

// Finds the back button by its object name, GoBackBtn, and waits 20 ms after the click.
void goBack(DataWindow* window)
{
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("GoBackBtn")), Qt::LeftButton);
    QTest::qWait(20);
}

} // namespace kestrum::test
