#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "support/TestDatabase.h"
#include "windows/core/DataSet.h"
#include "windows/core/DataSetModel.h"

using namespace kestrum;

// Qt's model checker watches the model through open, edit, insert, drop and requery.
TEST(DataSetModel, PassesQtsModelTester)
{
    fixture::TestDatabase db;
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
    QList<GridColumn> columns{QStringLiteral("NAME"), QStringLiteral("STATUS"), QStringLiteral("NOT_THERE"),
                              QStringLiteral("AMOUNT_TOTAL_LOCAL")};
    columns[3].localAmount = true;
    columns[3].displayFormat = QStringLiteral("#,##0.00 EUR");
    DataSetModel model(&set, columns);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    set.open();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("(NULL)"));
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral("0.00 EUR"));
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.data(model.index(0, 1), DataSetModel::ReadOnlyRole).toBool());
    EXPECT_EQ(model.data(model.index(0, 3), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);

    EXPECT_TRUE(model.setData(model.index(1, 0), QStringLiteral("Bobby")));
    EXPECT_EQ(set.currentRow(), 1);
    EXPECT_EQ(set.state(), DataSetState::Edit);
    EXPECT_FALSE(model.setData(model.index(1, 1), QStringLiteral("x")));
    set.append();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ARTIST where NAME = 'Bobby'")).toInt(), 1);
    set.cancel();
    EXPECT_EQ(model.rowCount(), 2);
    set.append();
    EXPECT_TRUE(model.setData(model.index(2, 0), QStringLiteral("Cy")));
    set.first();
    EXPECT_EQ(model.rowCount(), 3);
    set.requery();
    set.close();
    EXPECT_EQ(model.rowCount(), 0);
}
