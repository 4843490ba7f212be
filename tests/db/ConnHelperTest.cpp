/*
 * Tests the database helper layer over SQLite: quoting of text and names, existence checks, scalar
 * and table queries with bound parameters, the one-statement guard, sequential GUIDs, connection
 * strings, busy time-outs, readable engine error messages, text length limits read from CHECK
 * constraints, and the connection's kept statements and page cache. Most tests use the
 * ConnHelperTest fixture, which gives each test a fresh database file in a temporary home with a
 * table T and a view V over it. Several tests open a second connection from the first one's
 * connection string so the two can contend for the write lock. StatementTrace records what a
 * connection sends, so a test can assert that a call wrote nothing.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUuid>
#include <QRegularExpression>

#include "common/Errors.h"
#include "db/ColumnLimits.h"
#include "db/ConnHelper.h"
#include "db/Installer.h"
#include "tests/support/StatementTrace.h"
#include "tests/support/TempHome.h"

using namespace kestrum;

namespace {

// T has an integer primary key, so an insert without ID gets one assigned. V selects all of T,
// which lets the checks tell tables from views.
class ConnHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opens m_db on helper.db with the catalog name helper. Both statements on the next line
        // go in one ExecSql call, which the later tests show is accepted only when no values are
        // bound.
        CreateDatabaseFile(m_db, m_home.file(QStringLiteral("helper.db")), QStringLiteral("helper"));
        ExecSql(m_db, QStringLiteral("create table T (ID integer primary key, NAME text);"
                                     "create view V as select * from T;"));
    }

    // Declared before m_db, so the connection is destroyed first and the temporary home, with the
    // file, outlives it.
    test::TempHome m_home;
    Connection m_db;
};

TEST(SqlQuoting, QuotesDoublingApostrophesAndBracketsDoublingClosingBrackets)
{
    // SqlQuote wraps text in apostrophes and doubles each inner one. So O'Hara becomes 'O''Hara',
    // a single apostrophe becomes four, and a null QString gives the empty literal.
    EXPECT_EQ(SqlQuote(QStringLiteral("O'Hara")), QStringLiteral("'O''Hara'"));
    EXPECT_EQ(SqlQuote(QStringLiteral("'")), QStringLiteral("''''"));
    EXPECT_EQ(SqlQuote(QString()), QStringLiteral("''"));
    EXPECT_EQ(SqlQuote(QStringLiteral("a''b")), QStringLiteral("'a''''b'"));
    // SqlBracket brackets a plain name. A name holding ']' is put in double quotes instead, and
    // each double quote inside it is doubled.
    EXPECT_EQ(SqlBracket(QStringLiteral("NAME")), QStringLiteral("[NAME]"));
    EXPECT_EQ(SqlBracket(QStringLiteral("a]b")), QStringLiteral("\"a]b\""));
    EXPECT_EQ(SqlBracket(QStringLiteral("a]\"b")), QStringLiteral("\"a]\"\"b\""));
    // The schema dbo is written as SQLite's main schema.
    EXPECT_EQ(SqlObjectName(QStringLiteral("X"), QStringLiteral("dbo")), QStringLiteral("[main].[X]"));
}

TEST_F(ConnHelperTest, QuotedTextAndBracketedNamesSurviveTheEngine)
{
    // Quoting must round-trip through the engine: a text full of SQL punctuation comes back
    // unchanged from a select.
    const QString text = QStringLiteral("it's ]]; drop table T; --");
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select ") + SqlQuote(text)).toString(), text);

    // The names hold a closing bracket, an attempt to end the statement, a double quote after a
    // bracket, an opening bracket and an apostrophe. Each must be created, found, given column A
    // and dropped as one table.
    for (const QString& odd : {QStringLiteral("we]ird name"), QStringLiteral("x]; drop table T; --"),
                               QStringLiteral("q\"]\""), QStringLiteral("[a"), QStringLiteral("it's")}) {
        ExecSql(m_db, QStringLiteral("create table ") + SqlBracket(odd) + QStringLiteral(" (A integer)"));
        EXPECT_TRUE(TableExists(m_db, odd)) << odd.toStdString();
        EXPECT_TRUE(ColumnExists(m_db, odd, QStringLiteral("A"))) << odd.toStdString();
        DropTableOrView(m_db, odd);
        EXPECT_FALSE(TableExists(m_db, odd)) << odd.toStdString();
        EXPECT_TRUE(TableExists(m_db, QStringLiteral("T"))); // nothing else went with it
    }
}

TEST_F(ConnHelperTest, ExistenceChecks)
{
    // A temp table lives in the temp schema, which the cases below reach through names starting
    // with '#'.
    ExecSql(m_db, QStringLiteral("create temp table TMPT (A integer)"));
    struct Case {
        const char* what;
        bool actual;
        bool expected;
    };
    // All checks run while the array is built, after TMPT exists. Name matching ignores letter
    // case and views count as tables. An unknown schema gives false, except for '#' names, which
    // look in temp whatever the schema. A plain name never finds the temp table.
    const Case cases[] = {
        {"table", TableExists(m_db, QStringLiteral("T")), true},
        {"table in other letter case", TableExists(m_db, QStringLiteral("t")), true},
        {"view counts as table", TableExists(m_db, QStringLiteral("V")), true},
        {"missing table", TableExists(m_db, QStringLiteral("NOPE")), false},
        {"unknown schema", TableExists(m_db, QStringLiteral("T"), QStringLiteral("nosuch")), false},
        {"# looks in temp", TableExists(m_db, QStringLiteral("#TMPT")), true},
        {"# ignores the schema", TableExists(m_db, QStringLiteral("#TMPT"), QStringLiteral("nosuch")), true},
        {"# does not find main tables", TableExists(m_db, QStringLiteral("#T")), false},
        {"temp table is not in dbo", TableExists(m_db, QStringLiteral("TMPT")), false},
        {"view", ViewExists(m_db, QStringLiteral("V")), true},
        {"table is no view", ViewExists(m_db, QStringLiteral("T")), false},
        {"missing view", ViewExists(m_db, QStringLiteral("NOPE")), false},
        {"column", ColumnExists(m_db, QStringLiteral("T"), QStringLiteral("NAME")), true},
        {"column in other letter case", ColumnExists(m_db, QStringLiteral("T"), QStringLiteral("name")), true},
        {"column of a view", ColumnExists(m_db, QStringLiteral("V"), QStringLiteral("NAME")), true},
        {"missing column", ColumnExists(m_db, QStringLiteral("T"), QStringLiteral("NOPE")), false},
        {"column of missing table", ColumnExists(m_db, QStringLiteral("NOPE"), QStringLiteral("NAME")), false},
        {"column in unknown schema",
         ColumnExists(m_db, QStringLiteral("T"), QStringLiteral("NAME"), QStringLiteral("nosuch")), false},
    };
    // One loop over labelled cases, so every wrong result is reported with its label.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST_F(ConnHelperTest, DropTableOrViewDropsEitherAndSendsNothingForUnknownNames)
{
    {
        // The trace covers only the unknown name, so a missing table or view must not cause even
        // one write. The scope ends the trace before the real drops.
        test::StatementTrace trace(m_db);
        DropTableOrView(m_db, QStringLiteral("NOT_THERE"));
        EXPECT_TRUE(trace.writes().isEmpty()) << trace.writes().join(u'\n').toStdString();
    }
    // Dropping the view first must leave T in place; T itself goes next.
    DropTableOrView(m_db, QStringLiteral("V"));
    EXPECT_FALSE(ViewExists(m_db, QStringLiteral("V")));
    EXPECT_TRUE(TableExists(m_db, QStringLiteral("T")));
    DropTableOrView(m_db, QStringLiteral("T"));
    EXPECT_FALSE(TableExists(m_db, QStringLiteral("T")));
}

// GetScalar gives the first column of the first row. A SQL NULL and an empty result both give a
// null QVariant, so the value alone does not tell them apart.
TEST_F(ConnHelperTest, GetScalarGivesNullForNullAndForNoRows)
{
    ExecSql(m_db, QStringLiteral("insert into T (ID, NAME) values (1, NULL), (2, 'two')"));
    const QVariant nullValue = GetScalar(m_db, QStringLiteral("select NAME from T where ID = 1"));
    const QVariant noRow = GetScalar(m_db, QStringLiteral("select NAME from T where ID = 99"));
    EXPECT_TRUE(nullValue.isNull());
    EXPECT_TRUE(noRow.isNull());
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select NAME from T where ID = 2")).toString(), QStringLiteral("two"));
    // count(*) comes back as an integer, read here with toLongLong: two rows were inserted.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from T")).toLongLong(), 2);
}

TEST_F(ConnHelperTest, BoundParametersCarryValuesAsTheyAre)
{
    // Values in the list are bound to the ? markers in order, so apostrophes and semicolons inside
    // them stay data. An invalid QVariant binds as NULL.
    const QString odd = QStringLiteral("O'Hara'); drop table T; --");
    ExecSql(m_db, QStringLiteral("insert into T (ID, NAME) values (?, ?)"), {1, odd});
    ExecSql(m_db, QStringLiteral("insert into T (ID, NAME) values (?, ?)"), {2, QVariant()});
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select NAME from T where ID = ?"), {1}).toString(), odd);
    EXPECT_TRUE(GetScalar(m_db, QStringLiteral("select NAME from T where ID = ?"), {2}).isNull());
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select ID from T where NAME = ?"), {odd}).toLongLong(), 1);

    // GetTable takes parameters too, and value() finds a column by its name. Row 1 is the NULL
    // stored for ID 2.
    const auto rows = GetTable(m_db, QStringLiteral("select ID, NAME from T where ID >= ? order by ID"), {1});
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->value(0, QStringLiteral("NAME")).toString(), odd);
    EXPECT_TRUE(rows->value(1, QStringLiteral("NAME")).isNull());

    // A one-element list is a parameter, never a time-out; an empty list is no parameter.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select ?"), {5}).toLongLong(), 5);
    // The busy time-out is the connection's own handler (PRAGMA busy_timeout reads 0), so the
    // time-out shows in a wait: another connection holds the lock and lets go once waited for.
    Connection holder;
    // holder opens the same file. Its transaction holds the write lock, so m_db's insert must wait
    // for it.
    ConnectWithString(holder, m_db.connectionString());
    holder.beginTransaction();
    // The notice runs once m_db starts to wait. Committing holder there frees the lock, so the
    // insert succeeds only if the call really waits rather than failing at once with a zero
    // time-out.
    m_db.setBusyWaitNotice([&] { holder.commit(); });
    EXPECT_NO_THROW(GetScalar(m_db, QStringLiteral("insert into T (NAME) values ('waited') returning ID"), {}))
        << "an empty list must not turn into a time-out of 0";
    // Cleared because the callback captures holder by reference, and holder is destroyed at the
    // end of the test while m_db lives on.
    m_db.setBusyWaitNotice({});
}

TEST_F(ConnHelperTest, IdsAndDatesBindInTheFormsTheTablesHold)
{
    const QUuid id = QUuid::createUuid();
    // A QUuid binds as exactly the text GuidToSql makes of it.
    const QVariant text = GetScalar(m_db, QStringLiteral("select ?"), {id});
    EXPECT_EQ(text.toString(), GuidToSql(id));
    // A QDate binds as 'yyyy-MM-dd HH:mm:ss' text with midnight as its time. A QDateTime uses the
    // same form with its own time.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select ?"), {QDate(2024, 2, 29)}).toString(),
              QStringLiteral("2024-02-29 00:00:00"));
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select ?"), {QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9))}).toString(),
              QStringLiteral("2024-02-29 13:05:09"));
    // typeof shows the storage class of each bound value: bool as integer, double as real,
    // QByteArray as blob.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select typeof(?) || typeof(?) || typeof(?)"), {true, 1.5, QByteArray("x")})
                  .toString(),
              QStringLiteral("integerrealblob"));
}

TEST_F(ConnHelperTest, BoundParametersNeedOneStatementAndTheRightCount)
{
    // Refused before anything runs: the first insert must not have happened.
    EXPECT_THROW(ExecSql(m_db, QStringLiteral("insert into T (ID) values (?); insert into T (ID) values (2)"), {1}),
                 Error);
    EXPECT_THROW(ExecSql(m_db, QStringLiteral("insert into T (ID, NAME) values (?, ?)"), {1}), Error);
    EXPECT_THROW(ExecSql(m_db, QStringLiteral("insert into T (ID) values (?)"), {1, 2}), Error);
    EXPECT_THROW(ExecSql(m_db, QStringLiteral("  -- nothing\n"), {1}), Error);
    // A count of zero proves that the first insert of the two-statement text never ran.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from T")).toLongLong(), 0);
    // A trailing semicolon or comment is still one statement.
    ExecSql(m_db, QStringLiteral("insert into T (ID) values (?); -- done"), {3});
    // The single insert ran despite its trailing semicolon and comment.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from T where ID = ?"), {3}).toLongLong(), 1);
}

TEST_F(ConnHelperTest, EngineErrorsPassThroughWithTheirMessage)
{
    try {
        // The DatabaseError keeps the engine's own message, so the missing table's name reaches
        // the user.
        ExecSql(m_db, QStringLiteral("select * from NOPE"));
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no such table: NOPE"))) << e.message().toStdString();
    }
}

TEST_F(ConnHelperTest, OneStatementRunsAloneAndAnythingAfterItIsRefusedBeforeItRuns)
{
    // Two rows, so each accepted text below must count 2 and each refused one must leave 2.
    ExecSql(m_db, QStringLiteral("insert into T (ID, NAME) values (1, 'one'), (2, 'two')"));
    // Empty statements, semicolons, line comments and block comments may surround the one
    // statement. This includes a block comment left open at the end. Semicolons inside quotes or
    // comments do not split it.
    const char* accepted[] = {
        "select count(*) from T",
        "select count(*) from T;",
        " ; select count(*) from T ;; \n\t-- the end\n/* really */ ;",
        "select count(*) from T -- no line end",
        "select count(*) from T; /* an open comment runs to the end",
        "select count(*) /* ; delete from T; */ from T",
        "select count(*) from T where NAME <> '; delete from T'",
    };
    for (const char* sql : accepted) {
        const auto table = GetTableOfOneStatement(m_db, QString::fromUtf8(sql));
        ASSERT_EQ(table->rowCount(), 1) << sql;
        EXPECT_EQ(table->value(0, 0).toLongLong(), 2) << sql;
    }
    // Each text has a real statement followed by something more, even garbage or a '- -' that is
    // no comment. Each is refused whole, with a message starting 'Only one SQL statement'.
    const char* refused[] = {
        "select count(*) from T; delete from T",
        "delete from T; select 1",
        "delete from T; garbage",
        "delete from T -- note\n; delete from T",
        "delete from T; /* c */ x",
        "delete from T; - -",
    };
    for (const char* sql : refused) {
        try {
            GetTableOfOneStatement(m_db, QString::fromUtf8(sql));
            ADD_FAILURE() << "ran " << sql;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Only one SQL statement"))) << e.message().toStdString();
        }
        // Still two rows, so the leading delete of a refused text never ran.
        EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from T")).toLongLong(), 2) << sql;
    }
    // Text with no statement gives an empty table without columns rather than an error.
    for (const char* nothing : {"", " ;; ", "-- only a comment"}) {
        const auto table = GetTableOfOneStatement(m_db, QString::fromUtf8(nothing));
        EXPECT_EQ(table->columnCount(), 0) << nothing;
    }
    // A statement that changes something runs once.
    EXPECT_EQ(GetTableOfOneStatement(m_db, QStringLiteral("delete from T where ID = 1;"))->columnCount(), 0);
    // The count falls from 2 to 1, so a statement that changes rows also runs through this call
    // and gives a table without columns.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from T")).toLongLong(), 1);
}

TEST_F(ConnHelperTest, NewSequentialGuidIsBracedUpperCaseAndTimeOrdered)
{
    // Braced upper-case hex in 8-4-4-4-12 groups, the form GuidToSql gives.
    static const QRegularExpression form(QStringLiteral(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    QString previous;
    // 2000 IDs in a row must compare strictly ascending as strings, so IDs made one after another
    // sort in the order they were made.
    for (int i = 0; i < 2000; ++i) {
        const QString id = GuidToSql(NewSequentialGuid(m_db));
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        ASSERT_LT(previous, id) << "not ascending at " << i;
        previous = id;
    }
    // The SQL function gives the same form, so IDs made in SQL sort alike.
    const QString sqlId = GetScalar(m_db, QStringLiteral("select newid()")).toString();
    EXPECT_TRUE(form.match(sqlId).hasMatch());
    EXPECT_LT(previous, sqlId);
}

TEST_F(ConnHelperTest, ConnectionStringPartsAndPathWithSemicolon)
{
    // The folder name itself contains ';Data Source='. The path must come back whole from the
    // connection string.
    const QString dir = m_home.file(QStringLiteral("a;Data Source=b"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/x.db");
    Connection other;
    CreateDatabaseFile(other, file, QStringLiteral("kestrum2"));
    const QString cs = other.connectionString();
    // Provider, Application Name and Initial Catalog come first and Data Source last. Its value is
    // read to the end of the string, semicolons included, as the equality with file shows.
    EXPECT_TRUE(cs.startsWith(QStringLiteral("Provider=SQLite3;Application Name="))) << cs.toStdString();
    EXPECT_TRUE(cs.contains(QStringLiteral(";Initial Catalog=kestrum2;Data Source="))) << cs.toStdString();
    EXPECT_TRUE(cs.endsWith(QStringLiteral("Data Source=") + file)) << cs.toStdString();
    EXPECT_EQ(connectionStringValue(cs, QStringLiteral("Data Source")), file);
    EXPECT_EQ(connectionStringValue(cs, QStringLiteral("Initial Catalog")), QStringLiteral("kestrum2"));
    EXPECT_EQ(connectionStringValue(cs, QStringLiteral("Provider")), QStringLiteral("SQLite3"));
    // CurrentDatabaseName gives the catalog name passed at creation.
    EXPECT_EQ(CurrentDatabaseName(other), QStringLiteral("kestrum2"));

    // A copy of the string reaches the same file, as every window's connection does.
    Connection copy;
    // A connection made from the copied string opens the same file.
    ConnectWithString(copy, cs);
    EXPECT_EQ(copy.databaseFile(), file);
}

TEST_F(ConnHelperTest, ANameCannotRedirectTheConnection)
{
    const QString file = m_home.file(QStringLiteral("real.db"));
    Connection other;
    // Here the catalog name holds a forged Data Source. Both the string and the connection must
    // still point to the real file.
    CreateDatabaseFile(other, file, QStringLiteral("x;Data Source=/tmp/elsewhere.db"));
    EXPECT_EQ(connectionStringValue(other.connectionString(), QStringLiteral("Data Source")), file);
    EXPECT_EQ(other.databaseFile(), file);
}

TEST_F(ConnHelperTest, ConnectingNeverCreatesAFile)
{
    const QString missing = m_home.file(QStringLiteral("missing.db"));
    Connection other;
    // Connecting to a missing path throws DatabaseError, creates no file and leaves the connection
    // closed.
    EXPECT_THROW(ConnectWithString(other, QStringLiteral("Data Source=") + missing), DatabaseError);
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(other.isOpen());
}

TEST_F(ConnHelperTest, EveryConnectionHasForeignKeysWalBusyTimeoutAndTheFunctions)
{
    // One connection was made by creating the file and the other by connecting with a string; both
    // must get the same setup.
    Connection second;
    ConnectWithString(second, m_db.connectionString());
    for (Connection* c : {&m_db, &second}) {
        // Each needs foreign keys on, the WAL journal, the class's default busy time-out and
        // format_n2. format_n2 writes 1234.5 as 1,234.50, with a thousands separator and two
        // decimals.
        EXPECT_EQ(GetScalar(*c, QStringLiteral("pragma foreign_keys")).toInt(), 1);
        EXPECT_EQ(GetScalar(*c, QStringLiteral("pragma journal_mode")).toString(), QStringLiteral("wal"));
        EXPECT_EQ(c->busyTimeoutMs(), Connection::kBusyTimeoutMs); // the connection's own busy handler waits
        EXPECT_EQ(GetScalar(*c, QStringLiteral("select format_n2(1234.5)")).toString(), QStringLiteral("1,234.50"));
    }
}

TEST_F(ConnHelperTest, ACallersTimeOutLastsOneCallAndTheConnectionsOwnComesBack)
{
    Connection other;
    // The third argument is a time-out in seconds: 2 gives 2000 ms.
    ConnectWithString(other, m_db.connectionString(), 2);
    EXPECT_EQ(other.busyTimeoutMs(), 2000);
    // The wait inside a call with its own time-out: m_db holds the write lock
    // and lets go as soon as the other connection starts waiting for it.
    int timeoutDuringWait = -1;
    // The notice runs while other waits. It records the time-out in force at that moment, then
    // commits m_db to free the lock.
    other.setBusyWaitNotice([&] {
        timeoutDuringWait = other.busyTimeoutMs();
        m_db.commit();
    });
    m_db.beginTransaction();
    // The 7 passed here holds only for this call: the wait sees 7000 ms, and afterwards the
    // connection's own 2000 ms is back.
    ExecSql(other, QStringLiteral("insert into T (NAME) values ('waited')"), 7);
    EXPECT_EQ(timeoutDuringWait, 7000);
    EXPECT_EQ(other.busyTimeoutMs(), 2000);
    // The insert completed once m_db committed.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from T where NAME = 'waited'")).toInt(), 1);
}

// Failures of the engine in the user's terms: which file, that the database
// is in use, which column holds how many characters.
TEST_F(ConnHelperTest, EngineFailuresSayWhatTheyMean)
{
    // A file of 4096 'x' bytes is no SQLite database. Connecting must fail with a message naming
    // the file.
    const QString junk = m_home.file(QStringLiteral("notes.db"));
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    Connection other;
    try {
        ConnectWithString(other, QStringLiteral("Data Source=") + junk);
        ADD_FAILURE() << "a file that is no database opened";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The file %1 is not a database.").arg(junk));
    }

    // A CHECK of the form length(NAME) <= 5 turns the engine's failure into a message naming the
    // column and its limit.
    ExecSql(m_db, QStringLiteral("create table L (NAME text check (length(NAME) <= 5))"));
    try {
        ExecSql(m_db, QStringLiteral("insert into L values ('toolong')"));
        ADD_FAILURE() << "a too long text was stored";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The text for NAME is too long: it may hold at most 5 characters."));
    }
    // Other constraints keep the engine's text, which names the column.
    ExecSql(m_db, QStringLiteral("create table N (A not null)"));
    try {
        ExecSql(m_db, QStringLiteral("insert into N values (null)"));
        ADD_FAILURE() << "a NULL was stored";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("NOT NULL constraint failed: N.A"));
    }

    // Locked by another connection for longer than the wait: the wait is
    // announced once, and the message says the database is in use.
    ConnectWithString(other, m_db.connectionString());
    // 50 ms is short enough that other gives up while m_db still holds its transaction.
    other.setBusyTimeoutMs(50);
    int notices = 0;
    other.setBusyWaitNotice([&] { ++notices; });
    m_db.beginTransaction();
    try {
        ExecSql(other, QStringLiteral("insert into T (NAME) values ('late')"));
        ADD_FAILURE() << "wrote into a locked database";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The database %1 is in use by another program. Please try again later.")
                                       .arg(m_db.databaseFile()));
    }
    // The rollback frees the lock, so the next insert by other needs no wait.
    m_db.rollback();
    EXPECT_EQ(notices, 1);
    ExecSql(other, QStringLiteral("insert into T (NAME) values ('free again')"));
    EXPECT_EQ(notices, 1); // no wait, no notice
}

// TextLengthLimits maps each column to n for a CHECK that is only length(column) <= n. The column
// may be bare, bracketed or double-quoted, and the keyword in any letter case. The combined check
// on C, the unchecked D and the non-length check on E give nothing.
TEST_F(ConnHelperTest, TextLengthLimitsComeFromTheTablesChecks)
{
    ExecSql(m_db, QStringLiteral("create table W ([A] text check (length([A]) <= 3), \"B\" text CHECK(length(\"B\")<=7), "
                                 "C text check (length(C) <= 12 and C <> ''), D text, E integer check (E in (0, 1)))"));
    struct Case {
        QString table;
        QMap<QString, int> limits;
    };
    // Table names match in any letter case. A table without checks, a missing table and a view all
    // give an empty map.
    const Case cases[] = {
        // Only a check that is the length comparison alone gives a limit (not C's).
        {QStringLiteral("W"), {{QStringLiteral("A"), 3}, {QStringLiteral("B"), 7}}},
        {QStringLiteral("w"), {{QStringLiteral("A"), 3}, {QStringLiteral("B"), 7}}},
        {QStringLiteral("T"), {}},
        {QStringLiteral("NO_SUCH_TABLE"), {}},
        {QStringLiteral("V"), {}}, // a view has no checks of its own
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextLengthLimits(m_db, c.table), c.limits) << c.table.toStdString();

    // The installed schema: every length check is found.
    InstallSchema(m_db);
    // In the installed schema CONFIG limits NAME to 50 and VALUE to 4000 characters, and MANDATOR
    // limits NAME to 50.
    const QMap<QString, int> config = TextLengthLimits(m_db, QStringLiteral("CONFIG"));
    EXPECT_EQ(config.value(QStringLiteral("NAME")), 50);
    EXPECT_EQ(config.value(QStringLiteral("VALUE")), 4000);
    EXPECT_EQ(TextLengthLimits(m_db, QStringLiteral("MANDATOR")).value(QStringLiteral("NAME")), 50);
}

} // namespace

namespace {

// Statements kept by the connection for the next use of the same text start
// clean: no values of the last use, no half-read rows, the schema of now.
TEST_F(ConnHelperTest, KeptStatementsStartCleanAndAreNeverShared)
{
    ExecSql(m_db, QStringLiteral("insert into T (ID, NAME) values (1, 'a'), (2, 'b'), (3, 'c')"));
    const QString byId = QStringLiteral("select NAME from T where ID = ?");
    // The same text with a new value reads the new row, not the one of the last use.
    EXPECT_EQ(GetScalar(m_db, byId, {1}).toString(), QStringLiteral("a"));
    EXPECT_EQ(GetScalar(m_db, byId, {3}).toString(), QStringLiteral("c"));

    // Left after one row, then the same text again: it reads from the start,
    // and an unbound parameter is NULL, not the last value.
    const QString all = QStringLiteral("select ID from T where ID >= ?1 or ?1 is null order by ID");
    {
        // first reads one row and stays open in the middle of its result.
        Statement first(m_db, all);
        first.bind(1, 2);
        ASSERT_TRUE(first.step());
        EXPECT_EQ(first.value(0).toInt(), 2);
        // In use twice at once: a second statement of the same text.
        Statement second(m_db, all);
        EXPECT_NE(second.handle(), first.handle());
        second.bind(1, 3);
        ASSERT_TRUE(second.step());
        EXPECT_EQ(second.value(0).toInt(), 3);
        // first goes on from where it stopped, untouched by second's binding or stepping.
        ASSERT_TRUE(first.step());
        EXPECT_EQ(first.value(0).toInt(), 3);
    }
    // Both earlier statements are gone and nothing is bound here. ?1 is NULL, so the condition
    // holds for every row and all three are read from the start.
    Statement again(m_db, all);
    int rows = 0;
    while (again.step())
        ++rows;
    EXPECT_EQ(rows, 3);

    // A changed table is read as it is now.
    ExecSql(m_db, QStringLiteral("drop view V; drop table T; create table T (ID integer primary key, X text, "
                                 "NAME text); insert into T values (1, 'x', 'new')"));
    // T now has X before NAME. byId must read NAME from the table as it is now.
    EXPECT_EQ(GetScalar(m_db, byId, {1}).toString(), QStringLiteral("new"));

    // A statement of the connection's former database is never reused.
    const QString file = m_db.databaseFile();
    // Closing and opening the same file again gives a new database handle. byId must still work,
    // which needs a statement made on the new handle.
    m_db.close();
    m_db.open(QStringLiteral("Data Source=") + file);
    EXPECT_EQ(GetScalar(m_db, byId, {1}).toString(), QStringLiteral("new"));
}

// The page cache grows to the size of the book instead of SQLite's 2 MB.
TEST_F(ConnHelperTest, PageCacheIsSizedForTheBook)
{
    // A negative cache_size counts KiB. -2048 is 2048 KiB, so at most -2048 means a cache of at
    // least that size.
    EXPECT_LE(GetScalar(m_db, QStringLiteral("pragma cache_size")).toLongLong(), -2048);
    // 2000 blobs of 4000 bytes make the file larger than 8,000,000 bytes.
    ExecSql(m_db, QStringLiteral("create table BIG (B blob); "
                                 "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
                                 "insert into BIG select randomblob(4000) from n"));
    const QString file = m_db.databaseFile();
    // Opening again lets the connection size its cache for the file as it is now.
    m_db.open(QStringLiteral("Data Source=") + file);
    const qint64 bytes = GetScalar(m_db, QStringLiteral("select page_count * page_size from pragma_page_count, "
                                                         "pragma_page_size")).toLongLong();
    EXPECT_GT(bytes, 8000000);
    // cache_size times 1024 is the cache in bytes, written as a negative number, and it must cover
    // the whole file. A 9,000,000-byte file, for example, needs cache_size at -8790 or lower.
    EXPECT_LE(GetScalar(m_db, QStringLiteral("pragma cache_size")).toLongLong() * 1024, -bytes);
}

} // namespace
