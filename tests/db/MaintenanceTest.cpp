/*
 * Checks two maintenance routines, each test on a fresh database. DropTempTables must remove only
 * those tables and views whose names begin with tmp, in any letter case, and go on past it.
 * DefragIndexes must send nothing while the free-page share is below its threshold, and rebuild
 * the file when the share is above it. A StatementTrace attached after setup records which writing
 * statements the routine itself sends.
 */
#include <gtest/gtest.h>

#include "db/ConnHelper.h"
#include "db/Installer.h"
#include "db/Maintenance.h"
#include "tests/support/StatementTrace.h"
#include "tests/support/TempHome.h"

using namespace kestrum;

namespace {

class Maintenance : public ::testing::Test {
protected:
    void SetUp() override { CreateDatabaseFile(m_db, m_home.file(QStringLiteral("m.db"))); }

    // Declared before m_db, so the connection is destroyed first and the temporary home outlives
    // it.
    test::TempHome m_home;
    Connection m_db;
};

TEST_F(Maintenance, DropTempTablesDropsThePluginsObjectsOnly)
{
    // The names cover the cases the prefix rule must tell apart: tmp_x and tmpY go, bare tmp and
    // the tmp inside keep_tmp_z stay, TMP_UPPER goes despite its case, and an index named
    // tmp_index is not a table or view.
    ExecSql(m_db, QStringLiteral("create table T (A integer);"
                                 "create view tmp_x as select 1 as A;"
                                 "create table tmpY (A integer);"
                                 "create view tmp as select 2 as A;"
                                 "create table TMP_UPPER (A integer);"
                                 "create index tmp_index on T (A);"
                                 "create view keep_tmp_z as select 3 as A;"));
    DropTempTables(m_db);
    EXPECT_FALSE(ViewExists(m_db, QStringLiteral("tmp_x")));
    EXPECT_FALSE(TableExists(m_db, QStringLiteral("tmpY")));
    EXPECT_FALSE(TableExists(m_db, QStringLiteral("TMP_UPPER")));
    EXPECT_TRUE(ViewExists(m_db, QStringLiteral("tmp")));
    EXPECT_TRUE(ViewExists(m_db, QStringLiteral("keep_tmp_z")));
    EXPECT_TRUE(TableExists(m_db, QStringLiteral("T")));
    // An index is listed but left alone.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from sqlite_master where name = 'tmp_index'")).toInt(), 1);
}

TEST_F(Maintenance, DefragIndexesBelowTheThresholdSendsNothing)
{
    ExecSql(m_db, QStringLiteral("create table T (A text); insert into T values ('x')"));
    // Attached after the insert, so only statements sent by DefragIndexes are recorded.
    test::StatementTrace trace(m_db);
    DefragIndexes(m_db, 10);
    EXPECT_TRUE(trace.writes().isEmpty()) << trace.writes().join(u'\n').toStdString();
}

TEST_F(Maintenance, DefragIndexesAboveTheThresholdRebuildsTheFile)
{
    // Writes 2000 rows of 400 hex characters each (200 random bytes), then deletes all but the
    // first 100. Most of the file then sits in free pages, and the ASSERT below confirms the share
    // is over the threshold of 10.
    ExecSql(m_db, QStringLiteral("create table T (A text);"
                                 "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
                                 "insert into T select hex(randomblob(200)) from n;"
                                 "delete from T where rowid > 100;"));
    ASSERT_GT(FreePagePercent(m_db), 10.0);
    test::StatementTrace trace(m_db);
    DefragIndexes(m_db, 10);
    EXPECT_TRUE(trace.writes().join(u' ').contains(QStringLiteral("VACUUM")));
    EXPECT_LT(FreePagePercent(m_db), 1.0);
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from T")).toInt(), 100);
    EXPECT_TRUE(TableExists(m_db, QStringLiteral("sqlite_stat1"))); // the planner's statistics were refreshed
}

} // namespace
