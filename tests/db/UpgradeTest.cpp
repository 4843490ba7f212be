/*
 * Builds databases in older layouts with plain SQL, closes them, reopens the file and runs
 * InstallSchema. It then checks that the run reaches schema version 17, keeps user rows and
 * settings, adds what is missing and drops what is obsolete. Failure tests plant one object that
 * makes a step fail, then require the error text, no open transaction and a file byte-for-byte as
 * before, so the whole upgrade must roll back as one unit. Helpers render tables and the full
 * schema as text for comparison. The fixture holds fake platform probes inside a
 * ScopedPlatformProbes.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Installer.h"
#include "platform/PlatformProbes.h"
#include "tests/support/StatementTrace.h"
#include "tests/support/TempHome.h"

using namespace kestrum;

namespace {

// A database as version 3 left it: CONFIG without its flag columns, LEGACY_ID
// columns, the old BACKUP and STATISTICS layouts, obsolete objects, views over
// the old columns, no PAYMENT table yet.
const char* const kVersion3 = R"sql(
CREATE TABLE CONFIG (NAME TEXT NOT NULL PRIMARY KEY, VALUE TEXT NOT NULL);
INSERT INTO CONFIG VALUES ('DB_VERSION', '3'), ('BACKUP_PATH', '/srv/books'), ('CUSTOMIZATION_ID', 'old'),
                          ('PICKLIST_ARTPAGES', 'MyGallery;Elsewhere'), ('LOCAL_CURRENCY', 'CHF');
CREATE TABLE BACKUP (BAK_ID INTEGER NOT NULL, BAK_DATE TEXT NOT NULL, BAK_LINES INTEGER NOT NULL,
                     CHECKSUM TEXT NULL, ANNOTATION TEXT NULL, CONSTRAINT PK_BACKUP PRIMARY KEY (BAK_ID));
INSERT INTO BACKUP VALUES (1, '2019-05-01 10:00:00', 120, NULL, 'first'),
                          (2, '2019-06-01 10:00:00', 130, 'ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789', 'second');
CREATE TABLE STATISTICS (ID TEXT NOT NULL PRIMARY KEY, PLUGIN TEXT, NO INTEGER, NAME TEXT, SQL_VIEW TEXT);
INSERT INTO STATISTICS VALUES ('{00000000-0000-0000-0000-000000000001}', 'Old', 1, 'Old statistic', 'select 1');
CREATE TABLE TEXT_BACKUP (LINE TEXT);
CREATE VIEW vw_STAT_SUM_YEARS AS SELECT 1 AS X;
)sql";

// Runs after the table scripts. Each record with a LEGACY_ID column gets a value in it, and the
// views read ARTIST and BACKUP; tmp_ANN rests on vw_ARTIST. So when the upgrade starts, views
// already depend on the columns and tables it changes.
const char* const kVersion3Rows = R"sql(
INSERT INTO MANDATOR (ID, NAME) VALUES ('{00000000-0000-0000-0000-0000000000AA}', 'My books');
INSERT INTO ARTIST (ID, MANDATOR_ID, NAME, IS_ARTIST, LEGACY_ID)
    VALUES ('{00000000-0000-0000-0000-0000000000BB}', '{00000000-0000-0000-0000-0000000000AA}', 'Ann', 1, 42);
INSERT INTO COMMISSION (ID, ARTIST_ID, NAME, LEGACY_ID)
    VALUES ('{00000000-0000-0000-0000-0000000000CC}', '{00000000-0000-0000-0000-0000000000BB}', 'Portrait', 7);
INSERT INTO COMMISSION_EVENT (COMMISSION_ID, DATE, STATE)
    VALUES ('{00000000-0000-0000-0000-0000000000CC}', '2019-05-02 00:00:00', 'ack'),
           ('{00000000-0000-0000-0000-0000000000CC}', '2019-05-03 00:00:00', 'fin');
INSERT INTO COMMUNICATION (ARTIST_ID, CHANNEL, ADDRESS, LEGACY_ID)
    VALUES ('{00000000-0000-0000-0000-0000000000BB}', 'E-Mail', 'ann@example.org', 3);
CREATE VIEW vw_ARTIST AS SELECT ID, NAME, LEGACY_ID FROM ARTIST;
CREATE VIEW vw_BACKUP AS SELECT * FROM BACKUP;
CREATE VIEW tmp_ANN AS SELECT * FROM vw_ARTIST;
)sql";

// Reads one CONFIG value as text, with the key quoted through SqlQuote.
QString config(Connection& db, const char* name)
{
    return GetScalar(db, QStringLiteral("select VALUE from CONFIG where NAME = ") +
                             SqlQuote(QString::fromLatin1(name)))
        .toString();
}

QByteArray fileBytes(const QString& path)
{
    // An unreadable file yields an empty array, which is why callers assert that the snapshot is
    // non-empty before comparing.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString rowsOf(Connection& db, const char* table)
{
    QString out;
    // Ordering by the first column keeps the text stable between two reads. The table name goes in
    // unquoted, so only fixed names are passed.
    const auto rows = GetTable(db, QStringLiteral("select * from %1 order by 1").arg(QLatin1String(table)));
    for (int r = 0; r < rows->rowCount(); ++r) {
        for (int c = 0; c < rows->columnCount(); ++c)
            out += rows->value(r, c).toString() + u'|';
        out += u'\n';
    }
    return out;
}

// Every row of every table, so "unchanged" can be checked beyond the bytes.
QString contents(Connection& db)
{
    QString out;
    // Each schema object adds its name and creation SQL, so a changed definition shows even when
    // no row differs; only tables also add their rows.
    const auto tables = GetTable(db, QStringLiteral("select type, name, sql from sqlite_master order by name"));
    for (int t = 0; t < tables->rowCount(); ++t) {
        out += tables->value(t, 1).toString() + u':' + tables->value(t, 2).toString() + u'\n';
        if (tables->value(t, 0).toString() != u"table")
            continue;
        const auto rows = GetTable(db, QStringLiteral("select * from ") + SqlBracket(tables->value(t, 1).toString()));
        for (int r = 0; r < rows->rowCount(); ++r)
            for (int c = 0; c < rows->columnCount(); ++c)
                out += rows->value(r, c).toString() + u'|';
        out += u'\n';
    }
    return out;
}

class Upgrade : public ::testing::Test {
protected:
    // The fake probes report the euro sign as currency symbol, while the fixtures carry their own
    // LOCAL_CURRENCY, which the tests expect to survive.
    void SetUp() override { m_probes.currencySymbol = QStringLiteral("€"); }

    // Builds the fixture with SQL and closes it, so the file holds everything.
    void makeVersion3(const QString& extraSql = {})
    {
        Connection db;
        CreateDatabaseFile(db, m_file);
        ExecSql(db, QString::fromUtf8(kVersion3));
        // The table scripts run between the old schema and its rows, since kVersion3Rows inserts
        // into tables that kVersion3 does not create.
        for (const char* table : {"MANDATOR", "ARTIST", "ARTIST_EVENT", "COMMISSION", "COMMISSION_EVENT", "QUOTE",
                                  "UPLOAD", "COMMUNICATION"})
            RunSqlScript(db, QString::fromLatin1(table));
        ExecSql(db, QString::fromUtf8(kVersion3Rows));
        // Runs last, so a planted object sits on top of the complete fixture.
        if (!extraSql.isEmpty())
            ExecSql(db, extraSql);
    }

    // Reopens the fixture file on m_db, once the building connection has been closed.
    void open() { CreateDatabaseFile(m_db, m_file); }

    test::TempHome m_home;
    FakePlatformProbes m_probes;
    // Members are initialised in declaration order: m_scope comes after m_probes, which it is
    // built from, and m_file comes after m_home, whose file() it calls.
    ScopedPlatformProbes m_scope{m_probes};
    QString m_file = m_home.file(QStringLiteral("old.db"));
    Connection m_db;
};

TEST_F(Upgrade, Version3ReachesTheCurrentLayoutKeepingItsData)
{
    makeVersion3();
    open();
    // Captured before InstallSchema so that the rebuilt BACKUP can be compared row for row.
    const QString backupsBefore = rowsOf(m_db, "BACKUP");
    InstallSchema(m_db);

    EXPECT_EQ(config(m_db, "DB_VERSION"), QStringLiteral("17"));
    // The user's values stay; missing keys arrive; the obsolete key goes.
    EXPECT_EQ(config(m_db, "BACKUP_PATH"), QStringLiteral("/srv/books"));
    EXPECT_EQ(config(m_db, "PICKLIST_ARTPAGES"), QStringLiteral("MyGallery;Elsewhere"));
    EXPECT_EQ(config(m_db, "LOCAL_CURRENCY"), QStringLiteral("CHF"));
    EXPECT_FALSE(config(m_db, "PICKLIST_PAYPROVIDER").isEmpty());
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from CONFIG where NAME = 'CUSTOMIZATION_ID'")).toInt(), 0);
    // Four of the five version 3 keys remain, so six are added to reach ten, and exactly three of
    // the ten are hidden.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from CONFIG")).toInt(), 10);
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select group_concat(NAME, ',') from (select NAME from CONFIG "
                                             "where HIDDEN = 1 order by NAME)"))
                  .toString(),
              QStringLiteral("DB_VERSION,INSTALL_ID,PASSWORD_HASHED"));

    // An existing book gets no starting mandators; its rows survive the column drops.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select group_concat(NAME) from MANDATOR")).toString(),
              QStringLiteral("My books"));
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select NAME from ARTIST")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select ADDRESS from COMMUNICATION")).toString(),
              QStringLiteral("ann@example.org"));
    for (const char* table : {"ARTIST", "ARTIST_EVENT", "COMMISSION", "QUOTE", "UPLOAD", "COMMUNICATION"})
        EXPECT_FALSE(ColumnExists(m_db, QString::fromLatin1(table), QStringLiteral("LEGACY_ID"))) << table;
    // Events are read in date order, which fixes the sequence of the expected text.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select group_concat(STATE, ',') from (select STATE from "
                                             "COMMISSION_EVENT order by DATE)"))
                  .toString(),
              QStringLiteral("c aw sk,fin"));
    EXPECT_TRUE(TableExists(m_db, QStringLiteral("PAYMENT")));

    // BACKUP is rebuilt in the current layout with the same rows.
    EXPECT_TRUE(GetScalar(m_db, QStringLiteral("select sql from sqlite_master where name = 'BACKUP'"))
                    .toString()
                    .contains(QStringLiteral("STRICT")));
    EXPECT_FALSE(TableExists(m_db, QStringLiteral("BACKUP_OLD")));
    const QString backupsAfter = rowsOf(m_db, "BACKUP");
    // Guards against both snapshots being empty, which would make the equality below prove
    // nothing.
    EXPECT_TRUE(backupsAfter.contains(QStringLiteral("second")));
    EXPECT_EQ(backupsAfter, backupsBefore);
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from vw_BACKUP")).toInt(), 2);

    // STATISTICS of the old layout is recreated empty.
    EXPECT_FALSE(ColumnExists(m_db, QStringLiteral("STATISTICS"), QStringLiteral("SQL_VIEW")));
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from STATISTICS")).toInt(), 0);

    // Obsolete objects are gone, the current views are there.
    EXPECT_FALSE(TableExists(m_db, QStringLiteral("TEXT_BACKUP")));
    EXPECT_FALSE(ViewExists(m_db, QStringLiteral("vw_STAT_SUM_YEARS")));
    EXPECT_TRUE(ColumnExists(m_db, QStringLiteral("vw_ARTIST"), QStringLiteral("PAY_STATUS")));
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from vw_CONFIG")).toInt(), 7);
    // After the table rebuilds, no reference may dangle and the file must pass its integrity
    // check.
    EXPECT_EQ(GetTable(m_db, QStringLiteral("pragma foreign_key_check"))->rowCount(), 0);
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));

    // And the next start has nothing left to do.
    test::StatementTrace trace(m_db);
    InstallSchema(m_db);
    EXPECT_TRUE(trace.writes().isEmpty());
}

TEST_F(Upgrade, KeysAddedAfterTheFlagColumnsGetTheirFlags)
{
    {
        // A version 16 file already has the READ_ONLY and HIDDEN columns, and the keys missing
        // from it must still arrive with the right flags.
        Connection db;
        CreateDatabaseFile(db, m_file);
        ExecSql(db, QStringLiteral(
            "CREATE TABLE CONFIG (NAME TEXT NOT NULL PRIMARY KEY, VALUE TEXT NOT NULL, "
            "  READ_ONLY INTEGER NOT NULL DEFAULT 0, HIDDEN INTEGER NOT NULL DEFAULT 0);"
            "INSERT INTO CONFIG VALUES ('DB_VERSION', '16', 0, 1), ('BACKUP_PATH', '', 0, 0),"
            "  ('LOCAL_CURRENCY', 'GBP', 0, 0);"
            "CREATE TABLE BACKUP (BAK_ID INTEGER NOT NULL PRIMARY KEY, BAK_DATE TEXT NOT NULL,"
            "  BAK_LINES INTEGER NOT NULL, CHECKSUM TEXT, ANNOTATION TEXT);"
            "INSERT INTO BACKUP VALUES (1, '2023-01-01 00:00:00', 5, NULL, NULL);"));
    }
    open();
    InstallSchema(m_db);
    const auto rows = GetTable(m_db, QStringLiteral("select NAME, HIDDEN, READ_ONLY from CONFIG"));
    // Three keys present plus seven added make ten. Only DB_VERSION, INSTALL_ID and
    // PASSWORD_HASHED may be hidden, and none may be read-only.
    EXPECT_EQ(rows->rowCount(), 10);
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QString name = rows->value(r, 0).toString();
        const bool hidden = name == u"DB_VERSION" || name == u"INSTALL_ID" || name == u"PASSWORD_HASHED";
        EXPECT_EQ(rows->value(r, 1).toInt(), hidden ? 1 : 0) << name.toStdString();
        EXPECT_EQ(rows->value(r, 2).toInt(), 0) << name.toStdString();
    }
    EXPECT_EQ(config(m_db, "LOCAL_CURRENCY"), QStringLiteral("GBP"));
    EXPECT_EQ(config(m_db, "DB_VERSION"), QStringLiteral("17"));
    // From version 4 on the BACKUP table stays as it is.
    EXPECT_FALSE(GetScalar(m_db, QStringLiteral("select sql from sqlite_master where name = 'BACKUP'"))
                     .toString()
                     .contains(QStringLiteral("STRICT")));
    // The single backup row stays, in the non-STRICT table it came in.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from BACKUP")).toInt(), 1);
    // MANDATOR was missing, so it arrives with the two starting mandators.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from MANDATOR")).toInt(), 2);
}

TEST_F(Upgrade, AFailingScriptLeavesTheFileExactlyAsBefore)
{
    // A table where a view belongs makes the view script fail, late in the run.
    makeVersion3(QStringLiteral("CREATE TABLE vw_CONFIG (X INTEGER);"));
    // Taken while no connection is open on the file, so it captures the file's complete state.
    const QByteArray bytesBefore = fileBytes(m_file);
    ASSERT_FALSE(bytesBefore.isEmpty());
    open();
    // Captured through the open connection, so the state afterwards is compared by contents as
    // well as by bytes.
    const QString contentsBefore = contents(m_db);
    try {
        InstallSchema(m_db);
        FAIL() << "no error";
    } catch (const Error& e) {
        // Caught as the base Error type. The message must begin with the failing script's name and
        // carry the engine's text naming vw_CONFIG.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("DB Install VW_CONFIG error: "))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("vw_CONFIG"))) << e.message().toStdString();
    }
    // The failed run must not leave a transaction open on the connection.
    EXPECT_FALSE(m_db.inTransaction());
    EXPECT_EQ(contents(m_db), contentsBefore);
    EXPECT_EQ(config(m_db, "DB_VERSION"), QStringLiteral("3"));
    // The connection is closed before the file is read, so the bytes compared are those left once
    // it ends.
    Disconnect(m_db);
    EXPECT_EQ(fileBytes(m_file), bytesBefore);
}

TEST_F(Upgrade, AFailingStatementPassesTheEngineMessageAndRollsBack)
{
    // An index on the legacy column stops its removal.
    makeVersion3(QStringLiteral("CREATE INDEX IX_ARTIST_LEGACY ON ARTIST (LEGACY_ID);"));
    const QByteArray bytesBefore = fileBytes(m_file);
    ASSERT_FALSE(bytesBefore.isEmpty());
    open();
    try {
        // SQLite refuses to drop a column that an index uses, so the drop fails with the engine's
        // message naming LEGACY_ID.
        InstallSchema(m_db);
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("LEGACY_ID"))) << e.message().toStdString();
    }
    EXPECT_TRUE(ColumnExists(m_db, QStringLiteral("ARTIST"), QStringLiteral("LEGACY_ID")));
    // The absence of CONFIG's HIDDEN flag column shows that no part of the run survived the
    // failure.
    EXPECT_FALSE(ColumnExists(m_db, QStringLiteral("CONFIG"), QStringLiteral("HIDDEN")));
    Disconnect(m_db);
    EXPECT_EQ(fileBytes(m_file), bytesBefore);
}

TEST_F(Upgrade, ADatabaseWithoutConfigStartsFromVersion0)
{
    {
        Connection db;
        CreateDatabaseFile(db, m_file);
        RunSqlScript(db, QStringLiteral("MANDATOR"));
        ExecSql(db, QStringLiteral("INSERT INTO MANDATOR (NAME) VALUES ('Only one')"));
    }
    open();
    // With no CONFIG table the version reads as 0, so the upgrade runs from that start.
    EXPECT_EQ(DatabaseSchemaVersion(m_db), 0);
    InstallSchema(m_db);
    EXPECT_EQ(DatabaseSchemaVersion(m_db), 17);
    // The existing mandator row is kept, and since the table was already there, no starting
    // mandators are added.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from MANDATOR")).toInt(), 1);
}

} // namespace
