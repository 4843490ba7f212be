/*
 * Tests the installer that creates the application's SQLite database in the user's data folder. It
 * installs the schema at the program's version, seeds the configuration keys and two mandators,
 * and does nothing further on later runs. The FreshInstall fixture sets a fake euro symbol through
 * ScopedPlatformProbes, creates the database and installs it once. Further tests reopen the same
 * file to check file rights, refusal of read-only files and unknown versions, and rebuilding of
 * views and indexes. The DefaultLocalCurrency tests feed symbols and codes through fake probes to
 * check which currency code is chosen and stored.
 */
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include <QFileInfo>
#include <QRegularExpression>

#include "common/Errors.h"
#include "db/ConfigDefaults.h"
#include "db/ConnHelper.h"
#include "db/Installer.h"
#include "platform/PlatformProbes.h"
#include "platform/UserFolders.h"
#include "tests/support/StatementTrace.h"
#include "tests/support/TempHome.h"

using namespace kestrum;

namespace {

// The twelve tables of the schema. Each must exist, lack LEGACY_ID and have a view named vw_ plus
// its name.
const QStringList kTables = {
    QStringLiteral("MANDATOR"),   QStringLiteral("ARTIST"),        QStringLiteral("ARTIST_EVENT"),
    QStringLiteral("COMMISSION"), QStringLiteral("COMMISSION_EVENT"), QStringLiteral("QUOTE"),
    QStringLiteral("UPLOAD"),     QStringLiteral("PAYMENT"),       QStringLiteral("COMMUNICATION"),
    QStringLiteral("STATISTICS"), QStringLiteral("BACKUP"),        QStringLiteral("CONFIG"),
};

// Reads one CONFIG value by name, quoted with SqlQuote. A missing key gives a null QVariant, whose
// text is empty.
QString config(Connection& db, const char* name)
{
    return GetScalar(db, QStringLiteral("select VALUE from CONFIG where NAME = ") +
                             SqlQuote(QString::fromLatin1(name)))
        .toString();
}

// m_scope is built after m_probes and undone before them. m_db closes before the temporary home
// goes.
class FreshInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before CreateDatabase, so the new database stores EUR as LOCAL_CURRENCY.
        m_probes.currencySymbol = QStringLiteral("€");
        CreateDatabase(m_db, QStringLiteral("kestrum2"));
        InstallSchema(m_db);
    }

    // The next start on the same file: the installer leaves the version and
    // the rows as they were, ends its transaction, passes `check`, and the
    // start after it sends nothing.
    void startAgainKeepingTheRows(const std::function<void(Connection&)>& check)
    {
        // The MANDATOR names before the new start, compared afterwards to show that no row
        // changed.
        const QString rowsBefore =
            GetScalar(m_db, QStringLiteral("select group_concat(NAME) from MANDATOR")).toString();
        Connection again;
        // A second connection to the same file, as at the next program start.
        CreateDatabase(again, QStringLiteral("kestrum2"));
        InstallSchema(again);
        check(again);
        EXPECT_EQ(config(again, "DB_VERSION"), QString::number(GetSqlVersion()));
        EXPECT_EQ(GetScalar(again, QStringLiteral("select group_concat(NAME) from MANDATOR")).toString(), rowsBefore);
        EXPECT_FALSE(again.inTransaction());

        // The third run, after any repair by the second, must write nothing.
        test::StatementTrace trace(again);
        InstallSchema(again);
        EXPECT_TRUE(trace.writes().isEmpty()) << trace.writes().join(u'\n').toStdString();
    }

    test::TempHome m_home;
    FakePlatformProbes m_probes;
    ScopedPlatformProbes m_scope{m_probes};
    Connection m_db;
};

TEST_F(FreshInstall, CreatesTheDatabaseOwnerOnlyInTheDataFolder)
{
    // The file lies in KESTRUM2/Data under the home and is readable and writable by its owner only
    // (0600). Its folder is 0700.
    const QString file = m_home.path() + QStringLiteral("/KESTRUM2/Data/kestrum2.db");
    EXPECT_EQ(m_db.databaseFile(), file);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(m_home.path() + QStringLiteral("/KESTRUM2/Data")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(CurrentDatabaseName(m_db), QStringLiteral("kestrum2"));
}

// Opening only takes rights away from group and others; it never gives the
// owner a right the owner took away.
TEST_F(FreshInstall, OpeningNarrowsWiderRightsToTheOwner)
{
    const QString file = m_db.databaseFile();
    m_db.close();
    const struct {
        mode_t before;
        mode_t after;
    } cases[] = {{0644, 0600}, {0666, 0600}, {0604, 0600}, {0600, 0600}, {0700, 0700}};
    for (const auto& c : cases) {
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.before), 0);
        Connection again;
        CreateDatabaseFile(again, file);
        InstallSchema(again);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        // All twelve permission bits (07777) are compared, not only the nine for read, write and
        // execute.
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
    }
}

TEST_F(FreshInstall, AReadOnlyDatabaseIsRefusedUntouched)
{
    const QString file = m_db.databaseFile();
    m_db.close();
    // Without -wal and -shm the main file holds everything, so its bytes can be compared before
    // and after.
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    const auto content = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = content();
    // A non-empty file makes the byte comparison below mean something.
    ASSERT_FALSE(before.isEmpty());
    // None of these modes gives the owner write access. Each must be refused with the same
    // message, leaving the mode, the bytes and the missing -wal file as they were.
    for (const mode_t mode : {mode_t(0400), mode_t(0444), mode_t(0440)}) {
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0);
        Connection again;
        try {
            CreateDatabaseFile(again, file);
            InstallSchema(again);
            ADD_FAILURE() << std::oct << mode << ": no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The database file %1 is read-only. Make it writable for its owner "
                                                  "and try again.").arg(file));
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(content(), before);
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    }
}

TEST_F(FreshInstall, EndsAtTheProgramsVersionWithTheTwoMandators)
{
    // The program's version is 17, and a fresh install records it in DB_VERSION.
    EXPECT_EQ(GetSqlVersion(), 17);
    EXPECT_EQ(config(m_db, "DB_VERSION"), QStringLiteral("17"));
    const auto mandators = GetTable(m_db, QStringLiteral("select NAME from MANDATOR order by NAME"));
    ASSERT_EQ(mandators->rowCount(), 2);
    EXPECT_EQ(mandators->value(0, 0).toString(), QStringLiteral("Mandator 0 (Testing)"));
    EXPECT_EQ(mandators->value(1, 0).toString(), QStringLiteral("Mandator 1 (Productive)"));
}

TEST_F(FreshInstall, HoldsTheTenKeysWithTheirFlagsAndDefaults)
{
    // Rows come sorted by NAME and must equal the names of ConfigKeys() in their order, so that
    // list is kept in the same sort order.
    const auto rows = GetTable(m_db, QStringLiteral("select NAME, VALUE, HIDDEN, READ_ONLY from CONFIG order by NAME"));
    QStringList names;
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QString name = rows->value(r, 0).toString();
        names << name;
        // Exactly these three keys are hidden, and no key is read-only.
        const bool hidden = name == u"DB_VERSION" || name == u"INSTALL_ID" || name == u"PASSWORD_HASHED";
        EXPECT_EQ(rows->value(r, 2).toInt(), hidden ? 1 : 0) << name.toStdString();
        EXPECT_EQ(rows->value(r, 3).toInt(), 0) << name.toStdString();
    }
    QStringList expected;
    for (const ConfigKey& key : ConfigKeys())
        expected << key.name;
    EXPECT_EQ(names, expected);

    EXPECT_EQ(config(m_db, "BACKUP_PATH"), QString());
    EXPECT_EQ(config(m_db, "LOCAL_CURRENCY"), QStringLiteral("EUR"));
    // INSTALL_ID is an unbraced upper-case GUID.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(config(m_db, "INSTALL_ID"))
                    .hasMatch())
        << config(m_db, "INSTALL_ID").toStdString();
    EXPECT_EQ(config(m_db, "PICKLIST_ARTPAGES"),
              QStringLiteral("DeviantArt;FurAffinity;Imgur;Inkbunny;mastodon.art;Pixiv;Sheezy;SoFurry;Transfur;"
                             "Tumblr;Weasyl"));
    // The payment picklist holds 16 entries and the communication picklist 58, separated by ';'.
    EXPECT_EQ(config(m_db, "PICKLIST_PAYPROVIDER").split(u';').size(), 16);
    EXPECT_EQ(config(m_db, "PICKLIST_COMMUNICATION").split(u';').size(), 58);
    EXPECT_TRUE(config(m_db, "PICKLIST_COMMUNICATION").startsWith(QStringLiteral("(Other);Alias;Bank account;")));

    // The settings view shows the seven visible keys only.
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from vw_CONFIG")).toInt(), 7);
}

TEST_F(FreshInstall, HasNoLegacyColumnAndEveryForeignKeyCascades)
{
    for (const QString& table : kTables) {
        EXPECT_TRUE(TableExists(m_db, table)) << table.toStdString();
        EXPECT_FALSE(ColumnExists(m_db, table, QStringLiteral("LEGACY_ID"))) << table.toStdString();
        EXPECT_TRUE(ViewExists(m_db, QStringLiteral("vw_") + table)) << table.toStdString();
    }
    const auto keys = GetTable(m_db, QStringLiteral(
        "select m.name, f.\"table\", f.on_update, f.on_delete from sqlite_master m, pragma_foreign_key_list(m.name) f "
        "where m.type = 'table'"));
    // Eight foreign keys in all, each cascading on update and on delete.
    EXPECT_EQ(keys->rowCount(), 8); // every parent link of the hierarchy
    for (int r = 0; r < keys->rowCount(); ++r) {
        EXPECT_EQ(keys->value(r, 2).toString(), QStringLiteral("CASCADE")) << keys->value(r, 0).toString().toStdString();
        EXPECT_EQ(keys->value(r, 3).toString(), QStringLiteral("CASCADE")) << keys->value(r, 0).toString().toStdString();
    }
    // Each foreign key column has an index, so a cascading delete finds its rows.
    const auto unindexed = GetTable(m_db, QStringLiteral(
        "select m.name, f.\"from\" from sqlite_master m, pragma_foreign_key_list(m.name) f where m.type = 'table' "
        "and not exists (select 1 from pragma_index_list(m.name) il, pragma_index_info(il.name) ii "
        "                where ii.seqno = 0 and ii.name = f.\"from\")"));
    EXPECT_EQ(unindexed->rowCount(), 0);
    // No existing row breaks a foreign key.
    EXPECT_TRUE(GetTable(m_db, QStringLiteral("pragma foreign_key_check"))->rowCount() == 0);
}

TEST_F(FreshInstall, DeletingAMandatorRemovesEverythingBelowIt)
{
    // One row in each table of a chain under Mandator 0: artist, commission, event, quote, and a
    // payment of the artist.
    ExecSql(m_db, QStringLiteral(
        "insert into ARTIST (MANDATOR_ID, NAME, IS_ARTIST) select ID, 'Ann', 1 from MANDATOR where NAME like 'Mandator 0%';"
        "insert into COMMISSION (ARTIST_ID, NAME) select ID, 'Portrait' from ARTIST;"
        "insert into COMMISSION_EVENT (COMMISSION_ID, DATE, STATE) select ID, '2024-01-02 03:04:05', 'idea' from COMMISSION;"
        "insert into QUOTE (EVENT_ID, NO, AMOUNT, CURRENCY) select ID, 1, 12.5, 'EUR' from COMMISSION_EVENT;"
        "insert into PAYMENT (ARTIST_ID, DATE, AMOUNT, CURRENCY) select ID, '2024-01-03 00:00:00', 12.5, 'EUR' from ARTIST;"));
    // The delete must cascade through every level, leaving only the other mandator.
    ExecSql(m_db, QStringLiteral("delete from MANDATOR where NAME like 'Mandator 0%'"));
    for (const char* table : {"ARTIST", "COMMISSION", "COMMISSION_EVENT", "QUOTE", "PAYMENT"})
        EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt(), 0) << table;
    EXPECT_EQ(GetScalar(m_db, QStringLiteral("select count(*) from MANDATOR")).toInt(), 1);
}

TEST_F(FreshInstall, ASecondRunSendsNoInstallerStatement)
{
    Connection again;
    CreateDatabase(again, QStringLiteral("kestrum2"));
    test::StatementTrace trace(again);
    // sqlite3_total_changes counts the rows changed on the handle. It must not move, and the trace
    // must show reads only.
    const int changesBefore = sqlite3_total_changes(again.handle());
    InstallSchema(again);
    EXPECT_FALSE(trace.statements().isEmpty()); // it did look at the version
    EXPECT_TRUE(trace.writes().isEmpty()) << trace.writes().join(u'\n').toStdString();
    EXPECT_EQ(sqlite3_total_changes(again.handle()), changesBefore);
    EXPECT_FALSE(again.inTransaction());
}

// A version that is not exactly a whole number in range is as unknown as a
// newer one: read loosely, 17.4 would round and 4294967313 wrap to 17.
TEST_F(FreshInstall, ANewerOrMalformedVersionIsRefusedAndLeftAlone)
{
    // Each value is written into DB_VERSION in turn. It must be refused with a message that
    // repeats it, and nothing may be written, so the value stays.
    for (const char* version :
         {"18", "4294967313", "17.4", "16.9", "1.7e1", "-1", "0x11", "17 a", "", "99999999999999999999"}) {
        ExecSql(m_db, QStringLiteral("update CONFIG set VALUE = ") + SqlQuote(QString::fromLatin1(version)) +
                          QStringLiteral(" where NAME = 'DB_VERSION'"));
        test::StatementTrace trace(m_db);
        try {
            InstallSchema(m_db);
            ADD_FAILURE() << version << ": no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Schema %1 is unknown. The database is probably newer than the "
                                                  "software version.").arg(QString::fromLatin1(version)))
                << version;
        }
        EXPECT_TRUE(trace.writes().isEmpty()) << version << ": " << trace.writes().join(u'\n').toStdString();
        EXPECT_EQ(config(m_db, "DB_VERSION"), QString::fromLatin1(version));
    }
}

TEST_F(FreshInstall, ThePlainNumberTheInstallerWritesIsRead)
{
    // Leading zeros and surrounding white space, CR LF included, still read as 17 and install
    // without error.
    for (const char* version : {"17", " 17\r\n", "017"}) {
        ExecSql(m_db, QStringLiteral("update CONFIG set VALUE = ") + SqlQuote(QString::fromLatin1(version)) +
                          QStringLiteral(" where NAME = 'DB_VERSION'"));
        EXPECT_EQ(DatabaseSchemaVersion(m_db), 17) << version;
        EXPECT_NO_THROW(InstallSchema(m_db)) << version;
    }
}

TEST(DefaultLocalCurrency, MapsTheRegionalSymbol)
{
    const struct {
        const char* symbol;
        const char* code;
    } cases[] = {
        {"€", "EUR"}, {"$", "USD"}, {"£", "GBP"}, {"¥", "JPY"},  {"chf", "CHF"},        {"CHF", "CHF"},
        {"kr", ""},   {"R$", ""},   {"", ""},     {"€€", ""},    {"Kčs.", ""},          {"kr.", ""},
        {"руб", ""},  {"Ft.", ""},  {"zł", ""},   {"1$2", ""},   {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", ""},
    };
    for (const auto& c : cases) {
        FakePlatformProbes probes;
        probes.currencySymbol = QString::fromUtf8(c.symbol);
        ScopedPlatformProbes scope(probes);
        EXPECT_EQ(DefaultLocalCurrency(), QString::fromUtf8(c.code)) << c.symbol;
    }
}

// The international code wins over the symbol, but only when it is three
// letters A-Z; otherwise the symbol decides as before.
TEST(DefaultLocalCurrency, PrefersTheInternationalCode)
{
    const struct {
        const char* code;
        const char* symbol;
        const char* expected;
    } cases[] = {
        {"DKK", "kr.", "DKK"}, {"CHF", "Fr.", "CHF"}, {"USD", "€", "USD"}, {"", "€", "EUR"},
        {"dkk", "kr.", ""},    {"EU", "€", "EUR"},    {"EURO", "€", "EUR"}, {"ÄÖÜ", "$", "USD"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        FakePlatformProbes probes;
        probes.currencyCode = QString::fromUtf8(c.code);
        probes.currencySymbol = QString::fromUtf8(c.symbol);
        ScopedPlatformProbes scope(probes);
        EXPECT_EQ(DefaultLocalCurrency(), QString::fromUtf8(c.expected)) << c.code << " / " << c.symbol;
    }
}

// A new database stores DefaultLocalCurrency's result, or USD when that is empty.
TEST(DefaultLocalCurrency, NewDatabaseTakesItOrUsd)
{
    const struct {
        const char* symbol;
        const char* stored;
        // Defaults to empty, so the cases that give two values have no code.
        const char* code = "";
    } cases[] = {{"€", "EUR"}, {"kr", "USD"}, {"chf", "CHF"}, {"kr.", "USD"}, {"kr.", "DKK", "DKK"}};
    for (const auto& c : cases) {
        // Each round has its own home, so CreateDatabase makes a new file rather than opening the
        // last one.
        test::TempHome home;
        FakePlatformProbes probes;
        probes.currencySymbol = QString::fromUtf8(c.symbol);
        probes.currencyCode = QString::fromUtf8(c.code);
        ScopedPlatformProbes scope(probes);
        Connection db;
        CreateDatabase(db, QStringLiteral("kestrum2"));
        InstallSchema(db);
        EXPECT_EQ(config(db, "LOCAL_CURRENCY"), QString::fromUtf8(c.stored)) << c.symbol;
    }
}

} // namespace

namespace {

// The views hold no data: a database of the current version whose views an
// earlier build made (here an older vw_COMMISSION, and a plug-in's view on
// it) gets this build's views, without touching a row.
TEST_F(FreshInstall, ViewsOfAnEarlierBuildAreMadeAnew)
{
    // The SQL of vw_COMMISSION as this build makes it.
    const QString current = GetScalar(m_db, QStringLiteral("select sql from sqlite_master where name = 'vw_COMMISSION'"))
                                .toString();
    // Replaces the view with an older form and adds a view on top of it. Both hold no rows, so a
    // rerun may remake them.
    ExecSql(m_db, QStringLiteral("drop view vw_COMMISSION; create view vw_COMMISSION as select * from COMMISSION; "
                                 "create view tmp_OLD as select * from vw_COMMISSION"));
    startAgainKeepingTheRows([&](Connection& again) {
        EXPECT_EQ(GetScalar(again, QStringLiteral("select sql from sqlite_master where name = 'vw_COMMISSION'")).toString(),
                  current);
        // tmp_OLD, which depended on the replaced view, is gone after the rerun. TableExists
        // counts views.
        EXPECT_FALSE(TableExists(again, QStringLiteral("tmp_OLD")));
    });
}

} // namespace

namespace {

QString indexSql(Connection& db, const char* name)
{
    // The SQL of the named index, or empty text when there is no such index.
    return GetScalar(db, QStringLiteral("select sql from sqlite_master where type = 'index' and name = ?"),
                     {QString::fromLatin1(name)})
        .toString();
}

// Indexes hold no data either: a database of the current version with an
// index an earlier build made (here the payments' narrow one) or without one
// gets this build's indexes, its rows untouched.
TEST_F(FreshInstall, IndexesOfAnEarlierBuildAreMadeAnew)
{
    const QString payments = indexSql(m_db, "IX_PAYMENT_ARTIST_ID");
    const QString quotes = indexSql(m_db, "IX_QUOTE_EVENT_ID");
    // This build's payments index has more columns than ARTIST_ID. The test replaces it with a
    // one-column index of the same name and drops the quotes index outright.
    ASSERT_TRUE(payments.startsWith(QStringLiteral("CREATE INDEX IX_PAYMENT_ARTIST_ID ON PAYMENT (ARTIST_ID, ")));
    ExecSql(m_db, QStringLiteral("drop index IX_PAYMENT_ARTIST_ID; drop index IX_QUOTE_EVENT_ID; "
                                 "create index IX_PAYMENT_ARTIST_ID on PAYMENT (ARTIST_ID)"));
    startAgainKeepingTheRows([&](Connection& again) {
        // After the rerun both indexes have this build's SQL again.
        EXPECT_EQ(indexSql(again, "IX_PAYMENT_ARTIST_ID"), payments);
        EXPECT_EQ(indexSql(again, "IX_QUOTE_EVENT_ID"), quotes);
    });
}

} // namespace
