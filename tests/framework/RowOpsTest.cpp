/*
 * These tests cover the row helpers that work on DataSet: the row-count text, requery that returns
 * to a key, cascading delete with its callbacks and struck-out rows, and CSV export of a grid's
 * columns. Mandators wraps a data set over vw_MANDATOR whose owner name enters the deleted-row
 * key. The tests show DeleteRowCascade asking confirm first, reading dependents inside the
 * delete's transaction, and calling closeWindows only after the commit.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "common/Errors.h"
#include "tests/support/TempHome.h"
#include "windows/core/CsvExport.h"
#include "windows/core/DataSet.h"
#include "windows/core/RowOps.h"

using namespace kestrum;

namespace {

struct Mandators {
    // The owner name, "DatabaseForm" unless given, becomes the first part of each struck-out row's
    // key.
    explicit Mandators(test::TestDatabase& db, const QString& owner = QStringLiteral("DatabaseForm"))
        : set(db.connection(), QStringLiteral("ttMandator"))
    {
        set.setOwnerName(owner);
        set.setBaseTable(QStringLiteral("MANDATOR"));
        set.setSql(QStringLiteral("select * from vw_MANDATOR order by NAME"));
    }
    DataSet set;
};

} // namespace

TEST(RowCountText, CountsRows)
{
    test::TestDatabase db;
    Mandators grid(db);
    // Zero rows give an empty text; one row uses the singular.
    const QString expected[] = {QString(), QStringLiteral("1 row"), QStringLiteral("2 rows")};
    for (int count = 0; count < 3; ++count) {
        // Each pass opens again to pick up the mandator added at the end of the pass before.
        grid.set.open();
        EXPECT_EQ(RowCountText(grid.set), expected[count]);
        db.addMandator(QStringLiteral("M%1").arg(count));
    }
}

TEST(RequeryKeepPosition, ReturnsToTheSameKey)
{
    test::TestDatabase db;
    db.addMandator(QStringLiteral("B"));
    const QString c = db.addMandator(QStringLiteral("C"));
    Mandators grid(db);
    grid.set.open();
    grid.set.last();
    db.addMandator(QStringLiteral("A")); // shifts C down by one
    // After the requery the row with the same ID is found again, although it now sits one row
    // lower.
    RequeryKeepPosition(grid.set, QStringLiteral("ID"));
    EXPECT_EQ(grid.set.rowCount(), 3);
    EXPECT_EQ(grid.set.fieldValue(QStringLiteral("ID")).toString(), c);
}

TEST(DeleteRowCascade, AsksDeletesWithDependentsAndStrikesOut)
{
    test::TestDatabase db;
    const QString books = db.addMandator(QStringLiteral("Books"));
    const QString other = db.addMandator(QStringLiteral("Other"));
    const QString last = db.addMandator(QStringLiteral("Zeta"));
    const QString ann = db.addArtist(books, QStringLiteral("Ann"));
    const QString work = db.addCommission(ann, QStringLiteral("Portrait"));
    db.addArtist(other, QStringLiteral("Bob"));
    Mandators grid(db);
    grid.set.open();
    int asked = 0;
    QList<WindowToClose> closed;
    QString dependentsOf;
    bool answer = false;
    DeleteCallbacks callbacks;
    callbacks.confirm = [&] {
        ++asked;
        return answer;
    };
    callbacks.dependents = [&](const QString& id) {
        dependentsOf = id;
        // Read inside the delete's transaction, before the row goes.
        EXPECT_TRUE(db.connection().inTransaction());
        return WindowsClosedByDelete(db.connection(), RecordKind::Mandator, id);
    };
    callbacks.closeWindows = [&](const QList<WindowToClose>& windows) {
        // Only once the delete is committed.
        EXPECT_FALSE(db.connection().inTransaction());
        EXPECT_EQ(db.scalar(u"select count(*) from MANDATOR where ID = '%1'"_qs.arg(books)).toInt(), 0);
        closed = windows;
    };
    const auto deleteCurrent = [&] {
        // The arguments are the key field in the data set, the table to delete from, and that
        // table's key column.
        return DeleteRowCascade(grid.set, QStringLiteral("ID"), QStringLiteral("MANDATOR"), QStringLiteral("ID"), callbacks);
    };

    // "No" changes nothing.
    EXPECT_FALSE(deleteCurrent());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from MANDATOR")).toInt(), 3);
    EXPECT_FALSE(grid.set.deletedRows().contains(DeletedRowKey(grid.set, QStringLiteral("ID"))));
    // With "No" the dependents callback never runs, and no row is struck out.
    EXPECT_TRUE(dependentsOf.isEmpty());

    answer = true;
    EXPECT_TRUE(deleteCurrent());
    EXPECT_EQ(dependentsOf, books);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from MANDATOR")).toInt(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ARTIST")).toInt(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from COMMISSION")).toInt(), 0);
    // The deleted row stays loaded, and only a mark strikes it out.
    EXPECT_EQ(grid.set.rowCount(), 3); // the row stays until the next requery
    EXPECT_EQ(grid.set.currentRow(), 1); // on to the next row
    const QString key = QStringLiteral("DatabaseForm.ttMandator:ID:") + books;
    // The key is owner, data set name, key column and value joined, and is compared in upper case.
    EXPECT_TRUE(grid.set.deletedRows().contains(key.toUpper())); // without regard to case
    // Windows are listed in this order: the mandator, its artist, that artist's commission, then
    // the mandator's statistics.
    EXPECT_EQ(closed, (QList<WindowToClose>{{WindowKind::Mandator, books},
                                            {WindowKind::Artist, ann},
                                            {WindowKind::Commission, work},
                                            {WindowKind::Statistics, books}}));

    // A struck-out row is neither asked about again nor edited.
    grid.set.first();
    // The struck-out Books row gives false at once: asked stays at 2.
    EXPECT_FALSE(deleteCurrent());
    EXPECT_EQ(asked, 2);
    // CheckRowNotDeleted refuses a struck-out row with SilentAbort, so nothing gets edited.
    EXPECT_THROW(CheckRowNotDeleted(grid.set, QStringLiteral("ID")), SilentAbort);

    // Deleting the last row moves back to the previous one.
    grid.set.last();
    EXPECT_EQ(grid.set.fieldValue(QStringLiteral("ID")).toString(), last);
    // Zeta is the last row; after its delete the cursor moves back to row 1.
    EXPECT_TRUE(deleteCurrent());
    EXPECT_EQ(grid.set.currentRow(), 1);
    // Row 1 is Other, which was never deleted.
    EXPECT_NO_THROW(CheckRowNotDeleted(grid.set, QStringLiteral("ID")));

    // The marks belong to this data set: another one over the same rows has none.
    Mandators elsewhere(db);
    // Owner and data set name are the same as the first grid's, yet no mark is found: the marks
    // are held by each data set object.
    elsewhere.set.setSql(QStringLiteral("select '%1' as ID").arg(books));
    elsewhere.set.open();
    EXPECT_NO_THROW(CheckRowNotDeleted(elsewhere.set, QStringLiteral("ID")));
}

TEST(DeleteRowCascade, AFailingDeleteLeavesEveryRowAndNoMark)
{
    test::TestDatabase db;
    const QString books = db.addMandator(QStringLiteral("Books"));
    db.addCommission(db.addArtist(books, QStringLiteral("Ann")), QStringLiteral("Portrait"));
    // The trigger aborts the delete of the commission, so the cascade fails partway through.
    ExecSql(db.connection(), u"create trigger KEEP before delete on COMMISSION begin select raise(abort, 'kept'); end"_qs);
    Mandators grid(db);
    grid.set.open();
    bool closedWindows = false;
    DeleteCallbacks callbacks;
    callbacks.confirm = [] { return true; };
    callbacks.closeWindows = [&](const QList<WindowToClose>&) { closedWindows = true; };
    EXPECT_THROW(DeleteRowCascade(grid.set, QStringLiteral("ID"), QStringLiteral("MANDATOR"), QStringLiteral("ID"), callbacks),
                 DatabaseError);
    // The transaction was rolled back: all three rows remain, no windows were closed, and no row
    // is struck out.
    EXPECT_FALSE(closedWindows);
    EXPECT_FALSE(db.connection().inTransaction());
    EXPECT_EQ(db.scalar(u"select count(*) from MANDATOR"_qs).toInt(), 1);
    EXPECT_EQ(db.scalar(u"select count(*) from ARTIST"_qs).toInt(), 1);
    EXPECT_EQ(db.scalar(u"select count(*) from COMMISSION"_qs).toInt(), 1);
    EXPECT_TRUE(grid.set.deletedRows().isEmpty());
    EXPECT_EQ(grid.set.currentRow(), 0);
}

TEST(ExportGridToCsv, WritesTheExactBytes)
{
    test::TestDatabase db;
    // The quotes and semicolon test the escaping, since the export uses semicolons between fields.
    const QString m = db.addMandator(QStringLiteral("Say \"hi\"; ok"));
    const QString a = db.addArtist(m, QStringLiteral("Ann"));
    ExecSql(db.connection(), QStringLiteral("insert into PAYMENT (ARTIST_ID, DATE, AMOUNT, CURRENCY, PAYPROV) values "
                                            "('%1', '2024-05-01 00:00:00', 1234.5, 'EUR', NULL)").arg(a));
    DataSet set(db.connection(), QStringLiteral("ttPayment"));
    // No base table is set; the export only reads the loaded rows.
    set.setSql(QStringLiteral("select p.*, m.NAME as MNAME from vw_PAYMENT p join MANDATOR m on m.ID = p.MANDATOR_ID"));
    set.open();
    QList<GridColumn> columns{QStringLiteral("DATE"), QStringLiteral("AMOUNT"), QStringLiteral("PAYPROV"),
                              QStringLiteral("MNAME")};
    columns[3].title = QStringLiteral("Mandator \"name\"");
    // Hidden columns are still written.
    columns[2].visible = false; // hidden columns are written too
    const QString file = db.file(QStringLiteral("out.csv"));
    ExportGridToCsv(set, columns, file);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Every field is quoted, embedded quotes are doubled, fields are separated by semicolons and
    // lines end with CR LF. The NULL PAYPROV becomes an empty quoted field, and a column's title
    // replaces its name in the header.
    EXPECT_EQ(in.readAll(), QByteArray("\xEF\xBB\xBF\"DATE\";\"AMOUNT\";\"PAYPROV\";\"Mandator \"\"name\"\"\"\r\n"
                                       "\"2024-05-01 00:00:00\";\"1234.5\";\"\";\"Say \"\"hi\"\"; ok\"\r\n"));

    // No rows: the header line only.
    set.setSql(QStringLiteral("select * from vw_PAYMENT where 1=0"));
    set.open();
    // With no rows only the header line is written, and a column with no matching field still gets
    // its header.
    ExportGridToCsv(set, {QStringLiteral("DATE"), QStringLiteral("MÜNZE")}, file);
    in.close();
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("\xEF\xBB\xBF\"DATE\";\"M\xC3\x9CNZE\"\r\n"));

    // A path whose folder does not exist makes the export throw.
    EXPECT_THROW(ExportGridToCsv(set, columns, db.file(QStringLiteral("no/such/dir/x.csv"))), Error);
}
