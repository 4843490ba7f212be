/*
 * These tests check DataSetModel, which presents a DataSet as a Qt item model through a list of
 * GridColumns. The model is made before the set opens and has to follow the set's later opens,
 * edits, appends, cancels, requeries and closes, under Qt's model tester. Field kinds, or kinds
 * declared on the column, decide how values show and what typed text becomes. The vertical header
 * carries marks for the current, edited and new row.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "common/Errors.h"
#include "tests/support/TempHome.h"
#include "windows/core/DataSet.h"
#include "windows/core/DataSetModel.h"

using namespace kestrum;

// Qt's model checker watches the model through open, edit, insert, drop and requery.
TEST(DataSetModel, PassesQtsModelTester)
{
    test::TestDatabase db;
    const QString m = db.addMandator(QStringLiteral("M"));
    db.addArtist(m, QStringLiteral("Ann"));
    db.addArtist(m, QStringLiteral("Bob"));
    DataSet set(db.connection(), QStringLiteral("ttArtists"));
    set.setBaseTable(QStringLiteral("ARTIST"));
    set.setSql(QStringLiteral("select * from vw_ARTIST order by NAME"));
    set.newRecord = [&](DataSet& ds) {
        ds.setValue(QStringLiteral("MANDATOR_ID"), m);
        ds.setValue(QStringLiteral("IS_ARTIST"), 1);
    };
    // Each GridColumn is built from a column name; NOT_THERE matches no field of the view.
    QList<GridColumn> columns{QStringLiteral("NAME"), QStringLiteral("STATUS"), QStringLiteral("NOT_THERE"),
                              QStringLiteral("AMOUNT_TOTAL_LOCAL")};
    columns[3].localAmount = true;
    columns[3].displayFormat = QStringLiteral("#,##0.00 EUR");
    DataSetModel model(&set, columns);
    // In Fatal mode the tester stops the test at the first breach of Qt's model rules.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    set.open();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Ann"));
    // A grid column with no matching field shows "(NULL)".
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("(NULL)"));
    // A local-amount column is shown through its displayFormat.
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral("0.00 EUR"));
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // STATUS is read-only, so the model offers no editing, and ReadOnlyRole reports this as well.
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.data(model.index(0, 1), DataSetModel::ReadOnlyRole).toBool());
    EXPECT_EQ(model.data(model.index(0, 3), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);

    // Editing a cell in row 1 first moves the set's cursor to that row and then puts it into Edit.
    EXPECT_TRUE(model.setData(model.index(1, 0), QStringLiteral("Bobby")));
    EXPECT_EQ(set.currentRow(), 1);
    EXPECT_EQ(set.state(), DataSetState::Edit);
    // Writing a read-only cell is refused with false.
    EXPECT_FALSE(model.setData(model.index(1, 1), QStringLiteral("x")));
    // append() posts the pending "Bobby" before adding the new row, so the database has it and the
    // model shows three rows.
    set.append();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ARTIST where NAME = 'Bobby'")).toInt(), 1);
    set.cancel();
    EXPECT_EQ(model.rowCount(), 2);
    set.append();
    // Typing into the new row makes it a changed row, so first() posts it rather than dropping it,
    // and three rows remain.
    EXPECT_TRUE(model.setData(model.index(2, 0), QStringLiteral("Cy")));
    set.first();
    EXPECT_EQ(model.rowCount(), 3);
    set.requery();
    set.close();
    // After close() the model reports no rows.
    EXPECT_EQ(model.rowCount(), 0);
}

// Declared kinds decide how a value shows and what a typed text becomes.
TEST(DataSetModel, DeclaredKindsConvertTypedText)
{
    test::TestDatabase db;
    const QString m = db.addMandator(QStringLiteral("M"));
    const QString a = db.addArtist(m, QStringLiteral("Ann"));
    ExecSql(db.connection(), QStringLiteral("insert into PAYMENT (ARTIST_ID, DATE, AMOUNT, CURRENCY, AMOUNT_VERIFIED) "
                                            "values ('%1', '2024-01-02 10:30:00', 5, 'EUR', 1)").arg(a));
    DataSet set(db.connection(), QStringLiteral("ttPayment"));
    set.setBaseTable(QStringLiteral("PAYMENT"));
    set.setSql(QStringLiteral("select * from vw_PAYMENT"));
    QList<GridColumn> columns{QStringLiteral("AMOUNT_VERIFIED"), QStringLiteral("DATE"), QStringLiteral("AMOUNT")};
    // A kind declared on the column overrides the field's own, so the stored 1 shows as "True".
    columns[0].kind = FieldKind::Boolean;
    DataSetModel model(&set, columns);
    set.open();
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("True"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("2024-01-02 10:30:00"));
    EXPECT_EQ(set.field(set.fieldIndex(QStringLiteral("DATE"))).kind, FieldKind::Date);
    EXPECT_EQ(set.field(set.fieldIndex(QStringLiteral("AMOUNT"))).kind, FieldKind::Money);
    EXPECT_TRUE(model.setData(model.index(0, 0), QStringLiteral("false")));
    // Text with only a date is stored with a zero time of day.
    EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("2024-02-03")));
    // The thousands separator is accepted; the stored result shows the fraction rounded to four
    // places.
    EXPECT_TRUE(model.setData(model.index(0, 2), QStringLiteral("1,000.123456")));
    QString failure;
    QObject::connect(&model, &DataSetModel::editFailed, [&](const QString& message) { failure = message; });
    // Text that cannot be read as a number is refused with false and reported through editFailed.
    EXPECT_FALSE(model.setData(model.index(0, 2), QStringLiteral("lots")));
    EXPECT_EQ(failure, QStringLiteral("'lots' is not a valid floating point value"));
    set.post();
    EXPECT_EQ(db.scalar(QStringLiteral("select AMOUNT_VERIFIED || ' ' || DATE || ' ' || AMOUNT from PAYMENT")).toString(),
              QStringLiteral("0 2024-02-03 00:00:00 1000.1235"));
}

// The row header shows where the cursor is and whether that row is being
// edited or is new; the other rows show nothing (no row numbers).
TEST(DataSetModel, RowHeaderCarriesTheRowStateMarks)
{
    test::TestDatabase db;
    const QString m = db.addMandator(QStringLiteral("M"));
    db.addArtist(m, QStringLiteral("Ann"));
    db.addArtist(m, QStringLiteral("Bob"));
    DataSet set(db.connection(), QStringLiteral("ttArtists"));
    set.setBaseTable(QStringLiteral("ARTIST"));
    set.setSql(QStringLiteral("select * from vw_ARTIST order by NAME"));
    set.newRecord = [&](DataSet& ds) {
        ds.setValue(QStringLiteral("MANDATOR_ID"), m);
        ds.setValue(QStringLiteral("IS_ARTIST"), 1);
    };
    DataSetModel model(&set, {QStringLiteral("NAME"), QStringLiteral("STATUS")});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    using Mark = DataSetModel::RowMark;
    // Reads each row's mark from the vertical header through RowMarkRole.
    const auto marks = [&] {
        QList<Mark> result;
        for (int row = 0; row < model.rowCount(); ++row)
            result.append(Mark(model.headerData(row, Qt::Vertical, DataSetModel::RowMarkRole).toInt()));
        return result;
    };
    const auto texts = [&] {
        QStringList result;
        for (int row = 0; row < model.rowCount(); ++row)
            result.append(model.headerData(row, Qt::Vertical).toString());
        return result;
    };
    // Records each headerDataChanged, to see which rows the model asks the view to repaint.
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);

    set.open();
    // After open() the cursor is on row 0, which alone is marked; header texts stay empty.
    EXPECT_EQ(marks(), (QList<Mark>{Mark::Current, Mark::None}));
    EXPECT_EQ(texts(), (QStringList{QString(), QString()}));

    header.clear();
    // Editing row 1 moves the cursor there: row 0 loses its mark, and row 1 gets Editing with the
    // text "I".
    EXPECT_TRUE(model.setData(model.index(1, 0), QStringLiteral("Bobby")));
    EXPECT_EQ(marks(), (QList<Mark>{Mark::None, Mark::Editing}));
    EXPECT_EQ(texts(), (QStringList{QString(), QStringLiteral("I")}));
    // Both rows whose mark changed are repainted.
    QList<int> repainted;
    // Each signal carries orientation, first row and last row; every row in that range counts as
    // repainted.
    for (const QList<QVariant>& args : header) {
        EXPECT_EQ(args.at(0).value<Qt::Orientation>(), Qt::Vertical);
        for (int row = args.at(1).toInt(); row <= args.at(2).toInt(); ++row)
            repainted.append(row);
    }
    EXPECT_TRUE(repainted.contains(0));
    EXPECT_TRUE(repainted.contains(1));

    set.append(); // posts Bobby, then a new row
    EXPECT_EQ(marks(), (QList<Mark>{Mark::None, Mark::None, Mark::Inserting}));
    // The new row is marked Inserting, and its header text is "*".
    EXPECT_EQ(texts(), (QStringList{QString(), QString(), QStringLiteral("*")}));
    set.cancel();
    // cancel() drops the new row and puts the cursor on row 1, the last one left.
    EXPECT_EQ(marks(), (QList<Mark>{Mark::None, Mark::Current}));

    // MaxLengthRole passes on the field's maxLength: 50 for NAME, 0 for STATUS.
    EXPECT_EQ(model.data(model.index(0, 0), DataSetModel::MaxLengthRole).toInt(), 50);
    EXPECT_EQ(model.data(model.index(0, 1), DataSetModel::MaxLengthRole).toInt(), 0); // computed, never written
}
