#include "db/Installer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/Errors.h"
#include "db/ConfigDefaults.h"
#include "db/ConnHelper.h"
#include "db/Variants.h"
#include "platform/UserFolders.h"
#include "resources/Resources.h"

namespace kestrum {

namespace {

const QString kDbo = QStringLiteral("dbo");

// Tables whose scripts still carry the LEGACY_ID column of the import era.
void dropLegacyId(Connection& connection, const QString& table)
{
    if (ColumnExists(connection, table, QStringLiteral("LEGACY_ID"), kDbo))
        ExecSql(connection, QStringLiteral("alter table %1 drop column LEGACY_ID;").arg(table));
}

void createIfMissing(Connection& connection, const QString& table)
{
    if (!TableExists(connection, table, kDbo))
        RunSqlScript(connection, table);
}

// The views are recreated near the end of every installation. Old ones would
// only get in the way: SQLite checks every view when a table is renamed or
// loses a column, so a view over an old layout would stop the upgrade. The
// plug-ins' tmp views go as well, since they may stand on the vw_ views.
void dropProgramViews(Connection& connection)
{
    const auto views = GetTable(connection, QStringLiteral(
        "select name from sqlite_master where type = 'view' and "
        "(name like 'vw\\_%' escape '\\' or name like 'tmp_%')"));
    for (int row = 0; row < views->rowCount(); ++row)
        ExecSql(connection, QStringLiteral("drop view ") + SqlObjectName(views->value(row, 0).toString(), kDbo));
}

// "insert when missing" of one configuration key. Once CONFIG has its HIDDEN
// and READ_ONLY columns a key added later must state them, or a hidden key
// would appear in the settings.
void insertConfigKeyIfMissing(Connection& connection, const ConfigKey& key, const QString& valueSql,
                              bool hasHidden, bool hasReadOnly)
{
    QString columns = QStringLiteral("NAME, VALUE");
    QString values = SqlQuote(key.name) + QStringLiteral(", ") + valueSql;
    if (hasHidden) {
        columns += QStringLiteral(", HIDDEN");
        values += key.hidden ? QStringLiteral(", 1") : QStringLiteral(", 0");
    }
    if (hasReadOnly) {
        columns += QStringLiteral(", READ_ONLY");
        values += QStringLiteral(", 0");
    }
    ExecSql(connection, QStringLiteral("insert into [CONFIG] (") + columns + QStringLiteral(") select ") + values +
                            QStringLiteral(" where not exists (select NAME from CONFIG where NAME = ") +
                            SqlQuote(key.name) + QStringLiteral(");"));
}

QString defaultValueSql(const QString& key, const QString& currency)
{
    if (key == u"DB_VERSION")
        return QStringLiteral("'0'");
    if (key == u"INSTALL_ID")
        return QStringLiteral("substr(newid(), 2, 36)"); // 36 upper-case characters, no braces
    if (key == u"LOCAL_CURRENCY")
        return SqlQuote(currency);
    if (key == u"PICKLIST_ARTPAGES")
        return SqlQuote(DefaultArtPages().join(u';'));
    if (key == u"PICKLIST_COMMUNICATION")
        return SqlQuote(DefaultCommunicationChannels().join(u';'));
    if (key == u"PICKLIST_PAYPROVIDER")
        return SqlQuote(DefaultPayProviders().join(u';'));
    return QStringLiteral("''");
}

void installConfig(Connection& connection)
{
    createIfMissing(connection, QStringLiteral("CONFIG"));

    QString currency = DefaultLocalCurrency();
    if (currency.isEmpty())
        currency = QStringLiteral("USD");

    const bool hasHidden = ColumnExists(connection, QStringLiteral("CONFIG"), QStringLiteral("HIDDEN"), kDbo);
    const bool hasReadOnly = ColumnExists(connection, QStringLiteral("CONFIG"), QStringLiteral("READ_ONLY"), kDbo);
    for (const ConfigKey& key : ConfigKeys()) {
        // The obsolete key goes right before INSTALL_ID, where it always went.
        if (key.name == u"INSTALL_ID")
            ExecSql(connection, QStringLiteral("delete from CONFIG where NAME = 'CUSTOMIZATION_ID'"));
        insertConfigKeyIfMissing(connection, key, defaultValueSql(key.name, currency), hasHidden, hasReadOnly);
    }

    // SQLite cannot make an existing column NOT NULL; a NOT NULL column may be
    // added with a default instead, after which the update sets the real values.
    if (!hasReadOnly) {
        ExecSql(connection, QStringLiteral("alter table CONFIG add column READ_ONLY INTEGER NOT NULL DEFAULT 0 "
                                           "CHECK (READ_ONLY IN (0, 1));"));
        ExecSql(connection, QStringLiteral("update CONFIG set READ_ONLY = 0"));
    }
    if (!hasHidden) {
        ExecSql(connection, QStringLiteral("alter table CONFIG add column HIDDEN INTEGER NOT NULL DEFAULT 0 "
                                           "CHECK (HIDDEN IN (0, 1));"));
        ExecSql(connection, QStringLiteral("update CONFIG set HIDDEN = iif(NAME='DB_VERSION' or NAME='INSTALL_ID' "
                                           "or NAME='PASSWORD_HASHED', 1, 0)"));
    }
}

void installTables(Connection& connection, int fromVersion)
{
    if (!TableExists(connection, QStringLiteral("MANDATOR"), kDbo)) {
        RunSqlScript(connection, QStringLiteral("MANDATOR"));
        // Only a new database gets the two starting mandators.
        ExecSql(connection, QStringLiteral("insert into MANDATOR (NAME) values (") +
                                SqlQuote(QStringLiteral("Mandator 0 (Testing)")) + QStringLiteral(");"));
        ExecSql(connection, QStringLiteral("insert into MANDATOR (NAME) values (") +
                                SqlQuote(QStringLiteral("Mandator 1 (Productive)")) + QStringLiteral(");"));
    }

    for (const char16_t* table : {u"ARTIST", u"ARTIST_EVENT", u"COMMISSION"}) {
        createIfMissing(connection, QString::fromUtf16(table));
        dropLegacyId(connection, QString::fromUtf16(table));
    }

    createIfMissing(connection, QStringLiteral("COMMISSION_EVENT"));
    ExecSql(connection, QStringLiteral("update COMMISSION_EVENT set STATE = 'c aw sk' where STATE = 'ack'"));

    for (const char16_t* table : {u"QUOTE", u"UPLOAD"}) {
        createIfMissing(connection, QString::fromUtf16(table));
        dropLegacyId(connection, QString::fromUtf16(table));
    }

    createIfMissing(connection, QStringLiteral("PAYMENT"));

    createIfMissing(connection, QStringLiteral("COMMUNICATION"));
    dropLegacyId(connection, QStringLiteral("COMMUNICATION"));

    // The plug-ins register their statistics again at the next mandator window.
    if (!TableExists(connection, QStringLiteral("STATISTICS"), kDbo) ||
        ColumnExists(connection, QStringLiteral("STATISTICS"), QStringLiteral("SQL_VIEW"), kDbo)) {
        DropTableOrView(connection, QStringLiteral("STATISTICS"), kDbo);
        RunSqlScript(connection, QStringLiteral("STATISTICS"));
    }

    if (!TableExists(connection, QStringLiteral("BACKUP"), kDbo)) {
        RunSqlScript(connection, QStringLiteral("BACKUP"));
    } else if (fromVersion < 4) {
        // Constraint names belong to their table in SQLite, so renaming the
        // table is all the old primary key needs.
        ExecSql(connection, QStringLiteral("alter table [BACKUP] rename to BACKUP_OLD;"));
        RunSqlScript(connection, QStringLiteral("BACKUP"));
        ExecSql(connection, QStringLiteral("insert into [BACKUP] select * from BACKUP_OLD;"));
        ExecSql(connection, QStringLiteral("drop table BACKUP_OLD;"));
    }

    for (const char16_t* obsolete :
         {u"TEXT_BACKUP", u"vw_TEXT_BACKUP", u"vw_TEXT_BACKUP_GENERATE", u"vw_STAT_TEXT_EXPORT",
          u"vw_STAT_RUNNING_COMMISSIONS", u"vw_STAT_SUM_YEARS", u"vw_STAT_SUM_MONTHS", u"vw_STAT_TOP_ARTISTS"})
        DropTableOrView(connection, QString::fromUtf16(obsolete), kDbo);
}

Error unknownSchema(const QString& version)
{
    return Error(formatMessage(
        QStringLiteral("Schema %d is unknown. The database is probably newer than the software version."), {version}));
}

constexpr const char16_t* kViews[] = {u"VW_CONFIG",       u"VW_MANDATOR",   u"VW_COMMISSION_EVENT", u"VW_COMMISSION",
                                      u"VW_ARTIST_EVENT", u"VW_ARTIST",     u"VW_QUOTE",            u"VW_UPLOAD",
                                      u"VW_PAYMENT",      u"VW_COMMUNICATION", u"VW_STATISTICS",    u"VW_BACKUP"};

void installViews(Connection& connection)
{
    for (const char16_t* view : kViews)
        RunSqlScript(connection, QString::fromUtf16(view));
}

// The text SQLite keeps for the view a script creates: its CREATE VIEW
// statement without the closing semicolon.
QString storedViewText(const QString& script)
{
    const qsizetype start = script.indexOf(QStringLiteral("CREATE VIEW"));
    const qsizetype end = script.lastIndexOf(u';');
    return start < 0 || end < start ? QString() : script.mid(start, end - start);
}

// True when every view is the one this program's scripts create. The views
// hold no data, so a database of the current schema version whose views an
// earlier build of the program made gets this build's views.
bool viewsAreCurrent(Connection& connection)
{
    for (const char16_t* view : kViews) {
        const QString name = QString::fromUtf16(view);
        const QVariant stored = GetScalar(
            connection, QStringLiteral("select sql from sqlite_master where type = 'view' and lower(name) = lower(?)"),
            {name});
        if (stored.isNull() ||
            stored.toString() != storedViewText(resourceText(QStringLiteral("sql/") + name + QStringLiteral(".sql"))))
            return false;
    }
    return true;
}

// The tables whose scripts declare indexes.
constexpr const char16_t* kIndexedTables[] = {u"ARTIST", u"ARTIST_EVENT", u"COMMISSION", u"COMMISSION_EVENT",
                                              u"QUOTE",  u"UPLOAD",       u"PAYMENT",    u"COMMUNICATION"};

struct ScriptIndex {
    QString name;
    QString sql; // as SQLite keeps it: the statement without its semicolon
};

// The CREATE INDEX statements of this program's table scripts.
std::vector<ScriptIndex> scriptIndexes()
{
    static const QRegularExpression create(QStringLiteral(R"(CREATE INDEX (\w+) ON [^;]*)"));
    std::vector<ScriptIndex> indexes;
    for (const char16_t* table : kIndexedTables) {
        const QString script = resourceText(QStringLiteral("sql/") + QString::fromUtf16(table) + QStringLiteral(".sql"));
        for (auto match = create.globalMatch(script); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            indexes.push_back({found.captured(1), found.captured(0).trimmed()});
        }
    }
    return indexes;
}

QString storedIndexText(Connection& connection, const QString& name)
{
    const QVariant stored = GetScalar(
        connection, QStringLiteral("select sql from sqlite_master where type = 'index' and lower(name) = lower(?)"),
        {name});
    return stored.isNull() ? QString() : stored.toString();
}

bool indexesAreCurrent(Connection& connection)
{
    const std::vector<ScriptIndex> indexes = scriptIndexes();
    return std::all_of(indexes.cbegin(), indexes.cend(),
                       [&](const ScriptIndex& index) { return storedIndexText(connection, index.name) == index.sql; });
}

// Like the views, indexes hold nothing of their own: one that is missing or
// differs from this program's table scripts (an earlier build made it) is
// made anew, and nothing else changes. Both builds read the same tables, so
// an earlier build still opens the database; it only reads it by other paths.
void installIndexes(Connection& connection)
{
    for (const ScriptIndex& index : scriptIndexes()) {
        if (storedIndexText(connection, index.name) == index.sql)
            continue;
        try {
            ExecSql(connection, QStringLiteral("drop index if exists ") + SqlObjectName(index.name, kDbo));
            ExecSql(connection, index.sql);
        } catch (const Error& e) {
            throw Error(formatMessage(QStringLiteral("DB Install %s error: %s"), {index.name, e.message()}));
        }
    }
}

} // namespace

void CreateDatabase(Connection& connection, const QString& name)
{
    CreateDatabaseFile(connection, GetDataDirectory() + u'/' + name + QStringLiteral(".db"), name);
}

void CreateDatabaseFile(Connection& connection, const QString& file, const QString& name)
{
    const QString absolute = QFileInfo(file).absoluteFilePath();
    if (!QFileInfo::exists(absolute)) {
        Connection creator;
        creator.open(QStringLiteral("Data Source=") + absolute, true);
    }
    const QByteArray native = QFile::encodeName(absolute);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        // A file its owner made read-only stays so and stays untouched. The
        // owner's write bit is checked as well as access(), which answers yes
        // to root whatever the mode says.
        if (!(st.st_mode & S_IWUSR) || ::access(native.constData(), W_OK) != 0)
            throw Error(formatMessage(QStringLiteral("The database file %s is read-only. Make it writable for its "
                                                     "owner and try again."),
                                      {absolute}));
        // The books are the owner's alone, also in a file that an older
        // version or a copy left with wider rights. Rights are only taken away.
        if (st.st_mode & (S_IRWXG | S_IRWXO))
            ::chmod(native.constData(), st.st_mode & S_IRWXU);
    }
    ConnectToServer(connection, absolute, name);
}

int GetSqlVersion()
{
    bool ok = false;
    const int version = resourceText(QStringLiteral("sql/VERSION.sql")).trimmed().toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("The compiled-in schema version is not a number."));
    return version;
}

int DatabaseSchemaVersion(Connection& connection)
{
    if (!TableExists(connection, QStringLiteral("CONFIG"), kDbo))
        return 0;
    const QVariant value =
        GetScalar(connection, QStringLiteral("select VALUE from CONFIG where NAME = 'DB_VERSION';"));
    if (value.isNull())
        return 0;
    // Only the plain decimal number the installer writes is a version. Read
    // loosely, "17.4" would round and "4294967313" wrap to 17, and a newer
    // database would pass for a current one.
    const QString text = VariantToStr(value).trimmed();
    bool ok = !text.isEmpty() &&
              std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int version = ok ? text.toInt(&ok) : 0;
    if (!ok)
        throw unknownSchema(text);
    return version;
}

void RunSqlScript(Connection& connection, const QString& name)
{
    try {
        ExecSql(connection, resourceText(QStringLiteral("sql/") + name + QStringLiteral(".sql")));
    } catch (const Error& e) {
        throw Error(formatMessage(QStringLiteral("DB Install %s error: %s"), {name, e.message()}));
    }
}

void InstallSchema(Connection& connection)
{
    const int schema = GetSqlVersion();
    const int current = DatabaseSchemaVersion(connection);
    if (current > schema)
        throw unknownSchema(QString::number(current));
    if (current == schema) {
        if (viewsAreCurrent(connection) && indexesAreCurrent(connection))
            return;
        Transaction transaction(connection);
        dropProgramViews(connection);
        installIndexes(connection);
        installViews(connection);
        transaction.commit();
        return;
    }

    connection.beginTransaction();
    try {
        dropProgramViews(connection);
        installConfig(connection);
        installTables(connection, current);
        installIndexes(connection);
        installViews(connection);
        ExecSql(connection, QStringLiteral("update CONFIG set VALUE = ") + SqlQuote(QString::number(schema)) +
                                QStringLiteral(" where NAME = 'DB_VERSION';"));
        connection.commit();
    } catch (...) {
        try {
            connection.rollback();
        } catch (...) {
            // The first error is the one worth reporting.
        }
        throw;
    }
}

} // namespace kestrum
