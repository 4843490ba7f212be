/*
 * Provides a gtest fixture for widget tests: SetUp fills a fresh test database with one mandator,
 * three artists and two payments, opens a TestMandatorWindow for that mandator in a FakeHost and
 * waits until the Artists grid is enabled. The helpers then drive that grid with QTest key and
 * mouse events sent to the focused widget, the header or the viewport. They read results back from
 * the grid's DataSet, the database or grabbed pixels. A QAbstractItemModelTester with fatal
 * reporting watches the Artists model for the whole test. Fields are constructed in declaration
 * order, so db exists before host reads its connection string.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "tests/support/FakeDialogs.h"
#include "tests/support/TempHome.h"
#include "widgets/TestWindows.h"
#include "windows/DataGrid.h"

namespace kestrum::fixture {

// A mandator's window with three artists and two payments, opened in a fake
// main window on a fresh database; helpers press real keys and clicks.
class DataWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The artists hang off the returned mandator id, and Ann's and Bob's ids are spliced into
        // the payment insert below.
        mandator = db.addMandator(QStringLiteral("Books & more"));
        ann = db.addArtist(mandator, QStringLiteral("Ann"));
        bob = db.addArtist(mandator, QStringLiteral("Bob"));
        cy = db.addArtist(mandator, QStringLiteral("Cy"));
        db.setConfig(QStringLiteral("LOCAL_CURRENCY"), QStringLiteral("EUR"));
        db.setConfig(QStringLiteral("PICKLIST_PAYPROVIDER"), QStringLiteral("Pay Pal;Bank"));
        // The two payments differ in currency: one in USD with a local EUR amount of 9.5, one in
        // EUR where AMOUNT equals AMOUNT_LOCAL; %1 and %2 take Ann's and Bob's ids.
        ExecSql(db.connection(),
                QStringLiteral("insert into PAYMENT (ARTIST_ID, DATE, AMOUNT, CURRENCY, AMOUNT_LOCAL) values "
                               "('%1', '2024-01-02 00:00:00', 10, 'USD', 9.5), ('%2', '2024-03-04 00:00:00', 1234.5, 'EUR', 1234.5)")
                    .arg(ann, bob));
        window = host.open(std::make_unique<TestMandatorWindow>(host, mandator));
        // Activating the host area lets focus, and with it QApplication::focusWidget as used by
        // type and press, land in the fake window.
        QApplication::setActiveWindow(&host.area);
        artists = &window->panel(QStringLiteral("Artists"));
        grid = artists->grid();
        // The first grid is enabled a moment after start-up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->isEnabled(); }, 1000));
        // Qt's checker watches the model through everything the test does with real keys.
        tester = std::make_unique<QAbstractItemModelTester>(artists->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        set = artists->dataSet();
        // With the grid focused, keys from type and press go to it until a helper such as search
        // moves the focus.
        grid->setFocus();
    }

    // Reads names in the data set's row order, so the result reflects sorting or searching in the
    // window rather than the database.
    QStringList artistNames()
    {
        QStringList names;
        for (int row = 0; row < set->rowCount(); ++row)
            names.append(set->value(row, QStringLiteral("NAME")).toString());
        return names;
    }
    QString nameInDb(const QString& id)
    {
        // Reads the stored value directly, so a test can tell an edit held in the grid from one
        // written to the database.
        return db.scalar(QStringLiteral("select NAME from ARTIST where ID = '%1'").arg(id)).toString();
    }
    // Keys go where the focus is, as they do for a person at the keyboard.
    void type(const QString& text)
    {
        // The focus widget is looked up again for each character, so a focus change caused by one
        // key takes effect for the next.
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents(); // as between two presses of a person
    }
    void clickCell(int row, int column)
    {
        // visualRect is in viewport coordinates, which matches the widget the click is sent to.
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void clickTitle(int column)
    {
        QHeaderView* header = grid->horizontalHeader();
        // Five pixels in from the section's left edge, at half the header height, keeps the click
        // on the title and off the boundary with the previous section.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    void search(const QString& text)
    {
        QLineEdit* edit = window->findChild<QLineEdit*>(QStringLiteral("SearchEdit"));
        edit->setFocus();
        // selectAll makes typed text replace the old search; for empty text a single Backspace
        // deletes the selection.
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
        // Waits up to 2 s for the window's search timer to stop, i.e. for the delayed search to
        // have run; an ASSERT in a void helper only leaves this helper.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->searchTimer()->isActive(); }, 2000));
    }
    QColor pixelOf(int row, int column, QPoint offset = {3, 3})
    {
        // Grabs the whole viewport, then samples one pixel offset by 3,3 from the cell's top-left
        // by default, inside the cell rather than on its edge.
        const QImage image = grid->viewport()->grab().toImage();
        return image.pixelColor(grid->visualRect(grid->model()->index(row, column)).topLeft() + offset);
    }
    bool hasGrayText(int row, int column)
    {
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                // Only an exact RGB 128,128,128 counts; any other shade, such as anti-aliased text
                // edges, is ignored.
                if (image.pixelColor(x, y) == QColor(128, 128, 128))
                    return true;
            }
        }
        return false;
    }

    FakeDialogs dialogs;
    test::TestDatabase db;
    FakeHost host{db.connectionString()};
    QString mandator, ann, bob, cy;
    TestMandatorWindow* window = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
    GridPanel* artists = nullptr;
    DataGrid* grid = nullptr;
    DataSet* set = nullptr;
};


} // namespace kestrum::fixture
