/*
 * These tests drive DataSet against a fresh TestDatabase per test: which fields may be written,
 * how inserts and edits reach the base table and reread the view's computed columns, how refusals
 * from hooks or the engine leave the row as it was, and how moves, refreshes and column lengths
 * behave. Most tests use ArtistGrid, which fixes owner, base table, SQL and a newRecord filler
 * before open(). Field metadata such as readOnly, kind and maxLength is read only after open().
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/EditableRow.h"
#include "common/Errors.h"
#include "tests/support/TempHome.h"
#include "currency/LocalAmount.h"
#include "windows/core/DataSet.h"

using namespace kestrum;

namespace {

// A view with a computed column, to see that a post refreshes it.
void createArtistView(test::TestDatabase& db)
{
    // The join makes MANDATOR_NAME a column of another table, and SHOUT is computed, so a data set
    // based on ARTIST must treat both as read-only. SHOUT only shows a new value after a post if
    // the row is reread. The statement starts with DROP VIEW, so it needs vw_ARTIST to exist in
    // the test database already.
    ExecSql(db.connection(), QStringLiteral("DROP VIEW vw_ARTIST; CREATE VIEW vw_ARTIST AS SELECT a.*, "
                                            "upper(a.NAME) || '!' AS SHOUT, m.NAME AS MANDATOR_NAME "
                                            "FROM ARTIST a JOIN MANDATOR m ON m.ID = a.MANDATOR_ID"));
}

// What a save rule sees: only the editable-row interface.
void trimName(EditableRow& row)
{
    // The rule sees only EditableRow, so DataSet is used here through that interface alone; as
    // beforePost it turns "  Ann  " into "Ann" before the insert.
    row.setValue(QStringLiteral("NAME"), row.value(QStringLiteral("NAME")).toString().trimmed());
}

// A data set over vw_ARTIST limited to one new mandator, with newRecord filling the mandator and
// IS_ARTIST into each appended row.
struct ArtistGrid {
    explicit ArtistGrid(test::TestDatabase& db) : set(db.connection(), QStringLiteral("ttArtist"))
    {
        // The view is rebuilt before the data set is opened, so open() sees SHOUT and
        // MANDATOR_NAME.
        createArtistView(db);
        mandator = db.addMandator(QStringLiteral("Books"));
        set.setOwnerName(QStringLiteral("ArtistForm"));
        set.setBaseTable(QStringLiteral("ARTIST"));
        // mandator was set on the line above; arg() puts its ID inside the quoted literal of the
        // WHERE clause.
        set.setSql(QStringLiteral("select * from vw_ARTIST where MANDATOR_ID = '%1' order by NAME").arg(mandator));
        // The lambda reads mandator through this at each append, so it always uses the value held
        // by the grid that built it.
        set.newRecord = [this](DataSet& ds) {
            ds.setValue(QStringLiteral("MANDATOR_ID"), mandator);
            ds.setValue(QStringLiteral("IS_ARTIST"), 1);
        };
    }
    QString mandator;
    DataSet set;
};

} // namespace

TEST(DataSet, FieldsOfOtherTablesAndComputedColumnsAreReadOnly)
{
    test::TestDatabase db;
    ArtistGrid grid(db);
    grid.set.open();
    const auto readOnly = [&](const char* name) {
        return grid.set.field(grid.set.fieldIndex(QLatin1String(name))).readOnly;
    };
    EXPECT_FALSE(readOnly("NAME"));
    EXPECT_FALSE(readOnly("IS_ARTIST"));
    EXPECT_TRUE(readOnly("SHOUT"));
    EXPECT_TRUE(readOnly("MANDATOR_NAME")); // a column of MANDATOR, not of ARTIST
    // An own column can also be made read-only by hand; its kind stays Integer.
    grid.set.setFieldReadOnly(QStringLiteral("IS_ARTIST"));
    EXPECT_TRUE(readOnly("IS_ARTIST"));
    EXPECT_EQ(grid.set.field(grid.set.fieldIndex(QStringLiteral("IS_ARTIST"))).kind, FieldKind::Integer);
}

TEST(DataSet, InsertPostsOwnColumnsAndRereadsComputedOnes)
{
    test::TestDatabase db;
    ArtistGrid grid(db);
    // beforePost runs inside post(), before the insert, so the database receives the trimmed name.
    grid.set.beforePost = [](DataSet& ds) { trimName(ds); };
    grid.set.open();
    EXPECT_EQ(grid.set.rowCount(), 0);

    grid.set.append();
    EXPECT_EQ(grid.set.state(), DataSetState::Insert);
    // Values written by newRecord leave isModified() false; only the user's typing below counts as
    // a change.
    EXPECT_FALSE(grid.set.isModified()); // defaults from NewRecord do not count
    grid.set.setFieldByUser(grid.set.fieldIndex(QStringLiteral("NAME")), QStringLiteral("  Ann  "));
    grid.set.post();

    EXPECT_EQ(grid.set.state(), DataSetState::Browse);
    EXPECT_EQ(grid.set.fieldValue(QStringLiteral("NAME")).toString(), QStringLiteral("Ann"));
    // "ANN!" can only come from the view, so this shows that post() reread the inserted row.
    EXPECT_EQ(grid.set.fieldValue(QStringLiteral("SHOUT")).toString(), QStringLiteral("ANN!"));
    EXPECT_EQ(grid.set.fieldValue(QStringLiteral("MANDATOR_NAME")).toString(), QStringLiteral("Books"));
    const QString id = grid.set.fieldValue(QStringLiteral("ID")).toString();
    // newRecord sets no ID, so the key was made by the column's default in the database and read
    // back after the insert.
    EXPECT_TRUE(id.startsWith(u'{')); // the column default made the key
    EXPECT_EQ(db.scalar(QStringLiteral("select NAME from ARTIST where ID = '%1'").arg(id)).toString(), QStringLiteral("Ann"));
}

TEST(DataSet, EditWritesOnlyChangedColumnsByKey)
{
    test::TestDatabase db;
    ArtistGrid grid(db);
    const QString ann = db.addArtist(grid.mandator, QStringLiteral("Ann"));
    db.addArtist(grid.mandator, QStringLiteral("Bob"));
    grid.set.open();
    // Someone else changes IS_ARTIST meanwhile; our edit of NAME must not undo it.
    ExecSql(db.connection(), QStringLiteral("update ARTIST set IS_ARTIST = 0 where ID = '%1'").arg(ann));
    // Typing in Browse state puts the current row, row 0 ("Ann" in NAME order), into Edit.
    grid.set.setFieldByUser(grid.set.fieldIndex(QStringLiteral("NAME")), QStringLiteral("Anna"));
    EXPECT_EQ(grid.set.state(), DataSetState::Edit);
    EXPECT_EQ(grid.set.valueBeforeEdit(QStringLiteral("NAME")).toString(), QStringLiteral("Ann"));
    grid.set.next(); // leaving a changed row saves it
    EXPECT_EQ(grid.set.currentRow(), 1);
    // "Anna0": the outside update's 0 survived, so the UPDATE named only NAME and found the row by
    // its key.
    EXPECT_EQ(db.scalar(QStringLiteral("select NAME || IS_ARTIST from ARTIST where ID = '%1'").arg(ann)).toString(),
              QStringLiteral("Anna0"));
    // Row 0 was reread after the save, so the view's SHOUT follows the new name.
    EXPECT_EQ(grid.set.value(0, QStringLiteral("SHOUT")).toString(), QStringLiteral("ANNA!"));
}

TEST(DataSet, FailedPostKeepsTheRowInItsState)
{
    test::TestDatabase db;
    ArtistGrid grid(db);
    db.addArtist(grid.mandator, QStringLiteral("Ann"));
    db.addArtist(grid.mandator, QStringLiteral("Bob"));
    grid.set.beforePost = [](DataSet& ds) {
        if (ds.fieldValue(QStringLiteral("NAME")).toString().isEmpty())
            throw Error(QStringLiteral("Name missing"));
    };
    grid.set.open();
    // An empty name makes beforePost throw when the row is posted.
    grid.set.setFieldByUser(grid.set.fieldIndex(QStringLiteral("NAME")), QString());
    // next() must post before it moves; the hook's Error stops both, so the cursor stays on row 0
    // in Edit.
    EXPECT_THROW(grid.set.next(), Error);
    EXPECT_EQ(grid.set.currentRow(), 0);
    EXPECT_EQ(grid.set.state(), DataSetState::Edit);
    // The engine's own refusal (a CHECK) also keeps the row.
    grid.set.beforePost = nullptr;
    // Sixty characters pass the hook, which is now gone, but the database refuses them; the row
    // still stays in Edit.
    grid.set.setFieldByUser(grid.set.fieldIndex(QStringLiteral("NAME")), QString(60, u'x'));
    EXPECT_THROW(grid.set.post(), DatabaseError);
    EXPECT_EQ(grid.set.state(), DataSetState::Edit);
    // cancel() throws the edit away and brings back the loaded value "Ann".
    grid.set.cancel();
    EXPECT_EQ(grid.set.fieldValue(QStringLiteral("NAME")).toString(), QStringLiteral("Ann"));
}

TEST(DataSet, UnchangedNewRowIsDroppedWhenLeft)
{
    test::TestDatabase db;
    ArtistGrid grid(db);
    db.addArtist(grid.mandator, QStringLiteral("Ann"));
    db.addArtist(grid.mandator, QStringLiteral("Bob"));
    grid.set.open();
    // append() adds the new row after Ann and Bob and puts the cursor on it, so three rows show.
    grid.set.append();
    EXPECT_EQ(grid.set.rowCount(), 3);
    // Leaving a new row that was never typed in drops it: two rows, cursor on Bob, and nothing
    // written to ARTIST.
    grid.set.prior();
    EXPECT_EQ(grid.set.rowCount(), 2);
    EXPECT_EQ(grid.set.currentRow(), 1);
    EXPECT_EQ(grid.set.state(), DataSetState::Browse);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ARTIST")).toInt(), 2);

    grid.set.first();
    // insert() puts the new row at the cursor, index 0, and pushes Ann down; cancel() removes it
    // and the cursor is back on Ann.
    grid.set.insert(); // at the cursor
    EXPECT_EQ(grid.set.currentRow(), 0);
    grid.set.cancel();
    EXPECT_EQ(grid.set.rowCount(), 2);
    EXPECT_EQ(grid.set.fieldValue(QStringLiteral("NAME")).toString(), QStringLiteral("Ann"));
}

TEST(DataSet, HooksRunInOrderAndMayRefuse)
{
    test::TestDatabase db;
    ArtistGrid grid(db);
    db.addArtist(grid.mandator, QStringLiteral("Ann"));
    db.addArtist(grid.mandator, QStringLiteral("Bob"));
    QStringList calls;
    grid.set.beforeScroll = [&](DataSet&) { calls.append(QStringLiteral("beforeScroll")); };
    grid.set.afterScroll = [&](DataSet& ds) { calls.append(QStringLiteral("afterScroll %1").arg(ds.currentRow())); };
    grid.set.beforeEdit = [&](DataSet&) {
        calls.append(QStringLiteral("beforeEdit"));
        throw SilentAbort();
    };
    grid.set.beforeInsert = [&](DataSet&) { throw SilentAbort(); };
    // open() reports afterScroll for row 0 without a beforeScroll, as the expected list shows.
    grid.set.open();
    grid.set.next();
    // beforeEdit is logged, then refuses with SilentAbort, so the row never enters Edit.
    EXPECT_THROW(grid.set.edit(), SilentAbort);
    // beforeInsert refuses before any row is added or any scroll hook runs; rowCount stays 2.
    EXPECT_THROW(grid.set.append(), SilentAbort);
    grid.set.deleteRow(); // no delete hook: nothing is deleted
    EXPECT_EQ(grid.set.state(), DataSetState::Browse);
    EXPECT_EQ(grid.set.rowCount(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ARTIST")).toInt(), 2);
    // The hook deletes; the data set itself never removes the row.
    int deletes = 0;
    grid.set.beforeDelete = [&](DataSet&) { ++deletes; };
    grid.set.deleteRow();
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(grid.set.rowCount(), 2);
    // The exact list shows the order: open's afterScroll, then the before/after pair of next(),
    // then the refused beforeEdit.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("afterScroll 0"), QStringLiteral("beforeScroll"),
                                  QStringLiteral("afterScroll 1"), QStringLiteral("beforeEdit")}));
}

TEST(DataSet, UpdateOfARowDeletedElsewhereFails)
{
    test::TestDatabase db;
    ArtistGrid grid(db);
    const QString ann = db.addArtist(grid.mandator, QStringLiteral("Ann"));
    grid.set.open();
    ExecSql(db.connection(), QStringLiteral("delete from ARTIST where ID = '%1'").arg(ann));
    grid.set.setFieldByUser(grid.set.fieldIndex(QStringLiteral("NAME")), QStringLiteral("Anna"));
    // The UPDATE by key finds no row any more, so post() throws and the row stays in Edit.
    EXPECT_THROW(grid.set.post(), Error);
    EXPECT_EQ(grid.set.state(), DataSetState::Edit);
}

TEST(DataSet, CalculatedFieldsAndLocate)
{
    test::TestDatabase db;
    ArtistGrid grid(db);
    db.addArtist(grid.mandator, QStringLiteral("Ann"));
    db.addArtist(grid.mandator, QStringLiteral("Bob"));
    // The field is declared before open(); its callback gets a row index, so it can compute any
    // row and not just the current one.
    grid.set.addCalculatedField(QStringLiteral("INITIAL"), FieldKind::Text, [](const DataSet& ds, int row) {
        return QVariant(ds.value(row, QStringLiteral("NAME")).toString().left(1));
    });
    grid.set.open();
    const int initial = grid.set.fieldIndex(QStringLiteral("INITIAL"));
    ASSERT_GE(initial, 0);
    EXPECT_TRUE(grid.set.field(initial).readOnly);
    // Row 1 is Bob, so its initial is "B".
    EXPECT_EQ(grid.set.value(1, initial).toString(), QStringLiteral("B"));
    // Calculated fields are read-only, and typing into one throws.
    EXPECT_THROW(grid.set.setFieldByUser(initial, QStringLiteral("x")), Error);
    EXPECT_TRUE(grid.set.locate(QStringLiteral("NAME"), QStringLiteral("Bob")));
    EXPECT_EQ(grid.set.currentRow(), 1);
    // The match is case-sensitive: "bob" finds no row.
    EXPECT_FALSE(grid.set.locate(QStringLiteral("NAME"), QStringLiteral("bob")));
}

TEST(DataSet, KeyOtherThanIdAndFailingQueryLeavesRowsAlone)
{
    test::TestDatabase db;
    db.setConfig(QStringLiteral("A"), QStringLiteral("1"));
    db.setConfig(QStringLiteral("B"), QStringLiteral("2"));
    DataSet set(db.connection(), QStringLiteral("ttConfig"));
    set.setBaseTable(QStringLiteral("CONFIG"));
    // With NAME as the key, the UPDATE finds the row by NAME instead of ID.
    set.setKeyColumn(QStringLiteral("NAME"));
    set.setSql(QStringLiteral("select NAME, VALUE from CONFIG where NAME in ('A', 'B') order by NAME"));
    set.open();
    // Making the key read-only keeps the user from changing the value the UPDATE searches by.
    set.setFieldReadOnly(QStringLiteral("NAME"));
    set.last();
    set.setFieldByUser(set.fieldIndex(QStringLiteral("VALUE")), QStringLiteral("two"));
    set.post();
    EXPECT_EQ(db.scalar(QStringLiteral("select VALUE from CONFIG where NAME = 'B'")).toString(), QStringLiteral("two"));

    set.setSql(QStringLiteral("select nonsense from CONFIG"));
    // A failing requery throws and leaves the two rows already loaded in place.
    EXPECT_THROW(set.requery(), DatabaseError);
    EXPECT_EQ(set.rowCount(), 2);
}

// The save rule of another subsystem works on the data set through EditableRow alone.
TEST(DataSet, LocalAmountRuleRunsInBeforePost)
{
    test::TestDatabase db;
    // With EUR as the local currency, an EUR payment's local amount equals its amount.
    db.setConfig(QStringLiteral("LOCAL_CURRENCY"), QStringLiteral("EUR"));
    const QString m = db.addMandator(QStringLiteral("M"));
    const QString a = db.addArtist(m, QStringLiteral("Ann"));
    DataSet set(db.connection(), QStringLiteral("ttPayment"));
    set.setBaseTable(QStringLiteral("PAYMENT"));
    set.setSql(QStringLiteral("select * from vw_PAYMENT where ARTIST_ID = '%1' order by DATE").arg(a));
    set.newRecord = [&](DataSet& row) {
        row.setValue(QStringLiteral("ARTIST_ID"), a);
        row.setValue(QStringLiteral("DATE"), QStringLiteral("2024-05-01 00:00:00"));
    };
    set.beforePost = [&](DataSet& row) {
        // Upper-casing comes first, so UpdateLocalAmount sees "EUR" and not the typed "eur".
        row.setValue(QStringLiteral("CURRENCY"), row.value(QStringLiteral("CURRENCY")).toString().toUpper());
        // The data set is passed as an EditableRow, which is all that this rule of another
        // subsystem sees.
        UpdateLocalAmount(db.connection(), row, QDateTime(QDate(2024, 5, 1), QTime()));
    };
    set.open();
    set.append();
    // valueFromText turns the text into the value stored for a Money field.
    set.setFieldByUser(set.fieldIndex(QStringLiteral("AMOUNT")), valueFromText(QStringLiteral("12.5"), FieldKind::Money));
    set.setFieldByUser(set.fieldIndex(QStringLiteral("CURRENCY")), QStringLiteral("eur"));
    set.post();
    // "EUR 12.5 0": the currency was upper-cased, the local amount equals the amount, and
    // AMOUNT_VERIFIED is 0.
    EXPECT_EQ(db.scalar(QStringLiteral("select CURRENCY || ' ' || AMOUNT_LOCAL || ' ' || AMOUNT_VERIFIED from PAYMENT"))
                  .toString(),
              QStringLiteral("EUR 12.5 0"));
    // ARTIST_OR_CLIENT_NAME exists only in the view, so this shows that the inserted row was
    // reread; only its start is compared.
    EXPECT_EQ(set.fieldValue(QStringLiteral("ARTIST_OR_CLIENT_NAME")).toString().left(3), QStringLiteral("Ann"));
}

// A move key that finds no further row (Up or Home on the first row, Down or
// End on the last) leaves the row as far as saving goes: the edit is posted.
TEST(DataSet, MoveThatStaysOnTheRowStillPostsIt)
{
    test::TestDatabase db;
    ArtistGrid grid(db);
    const QStringList ids{db.addArtist(grid.mandator, QStringLiteral("Ann")),
                          db.addArtist(grid.mandator, QStringLiteral("Bob"))};
    grid.set.open();
    struct Case {
        const char* move;
        int row;
        std::function<void(DataSet&)> run;
    };
    // Each case starts where the move can go no further: row 0 for backward moves and row 1, the
    // last of two, for forward ones. moveBy(±10) overshoots both ends.
    const Case cases[] = {
        {"prior", 0, [](DataSet& s) { s.prior(); }},
        {"first", 0, [](DataSet& s) { s.first(); }},
        {"page up", 0, [](DataSet& s) { s.moveBy(-10); }},
        {"next", 1, [](DataSet& s) { s.next(); }},
        {"last", 1, [](DataSet& s) { s.last(); }},
        {"page down", 1, [](DataSet& s) { s.moveBy(10); }},
    };
    const int name = grid.set.fieldIndex(QStringLiteral("NAME"));
    // Going to the row it is on (a click into another cell) is no move at all.
    grid.set.setFieldByUser(name, QStringLiteral("Still typing"));
    // Going to the row already current is no move: the row stays in Edit and nothing is posted.
    grid.set.setCurrentRow(0);
    EXPECT_EQ(grid.set.state(), DataSetState::Edit);
    // Cancel so that each case below starts from Browse.
    grid.set.cancel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        grid.set.setCurrentRow(c.row);
        const QString text = QStringLiteral("After %1").arg(QLatin1String(c.move));
        grid.set.setFieldByUser(name, text);
        c.run(grid.set);
        EXPECT_EQ(grid.set.state(), DataSetState::Browse);
        EXPECT_EQ(grid.set.currentRow(), c.row);
        // The two rows keep their loaded positions, so ids.at(c.row) is the key of the row that
        // was just edited.
        EXPECT_EQ(db.scalar(QStringLiteral("select NAME from ARTIST where ID = '%1'").arg(ids.at(c.row))).toString(), text);
    }
    // An untouched new row is dropped the same way.
    grid.set.append();
    grid.set.last();
    EXPECT_EQ(grid.set.rowCount(), 2);
    EXPECT_EQ(grid.set.currentRow(), 1);
    EXPECT_EQ(grid.set.state(), DataSetState::Browse);
}

// A refresh must not stumble over a changed row that another window deleted:
// the changes cannot be saved, so they are dropped and the user told once.
TEST(DataSet, RefreshDropsTheEditOfARowDeletedElsewhere)
{
    // One pass lets next() fail to save first; the other leaves the first save attempt to
    // requery().
    for (const bool savedFirst : {true, false}) {
        SCOPED_TRACE(savedFirst ? "the save failed before the refresh" : "the refresh is the first save");
        test::TestDatabase db;
        ArtistGrid grid(db);
        const QString ann = db.addArtist(grid.mandator, QStringLiteral("Ann"));
        db.addArtist(grid.mandator, QStringLiteral("Bob"));
        grid.set.open();
        // Row 0 (Ann) is put in Edit and then deleted outside, so its changes can never be saved.
        grid.set.setFieldByUser(grid.set.fieldIndex(QStringLiteral("NAME")), QStringLiteral("Anna"));
        ExecSql(db.connection(), QStringLiteral("delete from ARTIST where ID = '%1'").arg(ann));
        QStringList messages;
        // run() collects each Error's message, so the test can count how often the user would be
        // told.
        const auto run = [&](const std::function<void()>& action) {
            try {
                action();
            } catch (const Error& error) {
                messages.append(error.message());
            }
        };
        // next() tries to post, the UPDATE finds no row, and this failure is the one message,
        // asking for a refresh.
        if (savedFirst)
            run([&] { grid.set.next(); });
        // The first requery drops the edit; when no save has failed before, its message says the
        // changes were not saved. The second requery must add no message.
        run([&] { grid.set.requery(); });
        run([&] { grid.set.requery(); });
        ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
        EXPECT_TRUE(messages.first().startsWith(QStringLiteral("The row"))) << messages.first().toStdString();
        EXPECT_TRUE(messages.first().contains(savedFirst ? QStringLiteral("Refresh the grid")
                                                         : QStringLiteral("Its changes were not saved")))
            << messages.first().toStdString();
        EXPECT_EQ(grid.set.state(), DataSetState::Browse);
        // After the refresh only Bob is loaded, and the typed "Anna" never reached the database.
        ASSERT_EQ(grid.set.rowCount(), 1);
        EXPECT_EQ(grid.set.value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Bob"));
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ARTIST where NAME = 'Anna'")).toInt(), 0);
    }
}

// Fields know how many characters their column holds; a text that is still
// too long when it reaches the database is refused naming the column and size.
TEST(DataSet, TextLongerThanItsColumnIsRefusedNamingColumnAndSize)
{
    test::TestDatabase db;
    ArtistGrid grid(db);
    db.addArtist(grid.mandator, QStringLiteral("Ann"));
    grid.set.open();
    const auto maxLength = [&](const char* field) {
        return grid.set.field(grid.set.fieldIndex(QLatin1String(field))).maxLength;
    };
    // 50 is the length of ARTIST.NAME; computed columns and another table's columns get 0.
    EXPECT_EQ(maxLength("NAME"), 50);
    EXPECT_EQ(maxLength("ID"), 0);          // checked, but not by length
    EXPECT_EQ(maxLength("MANDATOR_NAME"), 0); // another table's column: never written
    EXPECT_EQ(maxLength("SHOUT"), 0);

    // Sixty-two characters exceed the 50 allowed, so post() must throw the message that names the
    // column and its size.
    grid.set.setFieldByUser(grid.set.fieldIndex(QStringLiteral("NAME")), QString(62, u'x'));
    try {
        grid.set.post();
        ADD_FAILURE() << "a 62-character name was saved";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The text for NAME is too long: it may hold at most 50 characters."));
    }
    // The refused post leaves the row in Edit, so the user can shorten the text.
    EXPECT_EQ(grid.set.state(), DataSetState::Edit);
}
