// Shape of the twelve views, the simple computed columns, and agreement
// between the views, the command-line tool and the two copies of the
// payment matching.
#include <sqlite3.h>

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "bench/views/BookGenerator.h"
#include "db/ConnHelper.h"
#include "resources/Resources.h"
#include "tests/views/BookBuilder.h"

using namespace kestrum;

namespace {

// limit 0 lets the engine report the view's column names without computing a row; they come back
// in view order and are joined by commas.
QString columnsOf(Connection& connection, const QString& view)
{
    return GetTable(connection, QStringLiteral("select * from %1 limit 0").arg(view))->columns().join(u',');
}

// A view name and its full column list, in order, as one comma-separated text.
struct ShapeCase {
    const char* view;
    const char* columns;
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.view;
}

class ViewShape : public ::testing::TestWithParam<ShapeCase> {};

// A new book is enough, since only the column names are read; the order counts because the
// expected text is compared whole.
TEST_P(ViewShape, ColumnsInOrder)
{
    BookBuilder book;
    EXPECT_EQ(columnsOf(book.connection(), QString::fromLatin1(GetParam().view)).toStdString(), GetParam().columns);
}

// The test name is the view name, which is a valid identifier for gtest.
INSTANTIATE_TEST_SUITE_P(
    Views, ViewShape,
    ::testing::Values(
        ShapeCase{"vw_CONFIG", "NAME,VALUE,HIDDEN,READ_ONLY,HELP_TEXT"},
        ShapeCase{"vw_MANDATOR", "ID,NAME"},
        ShapeCase{"vw_ARTIST_EVENT", "ID,ARTIST_ID,DATE,STATE,ANNOTATION"},
        ShapeCase{"vw_COMMISSION_EVENT", "ID,COMMISSION_ID,DATE,STATE,ANNOTATION"},
        ShapeCase{"vw_QUOTE", "ID,EVENT_ID,NO,AMOUNT,CURRENCY,AMOUNT_LOCAL,IS_FREE,DESCRIPTION"},
        ShapeCase{"vw_UPLOAD", "ID,EVENT_ID,NO,PAGE,URL,PROHIBIT,ANNOTATION"},
        ShapeCase{"vw_COMMUNICATION", "ID,ARTIST_ID,CHANNEL,ADDRESS,ANNOTATION"},
        ShapeCase{"vw_STATISTICS", "ID,PLUGIN,NO,NAME"},
        ShapeCase{"vw_BACKUP", "BAK_ID,BAK_DATE,BAK_LINES,CHECKSUM,ANNOTATION"},
        ShapeCase{"vw_PAYMENT", "MANDATOR_ID,IS_ARTIST,ARTIST_NAME,ID,ARTIST_ID,DATE,AMOUNT,CURRENCY,AMOUNT_LOCAL,"
                                "AMOUNT_VERIFIED,PAYPROV,ANNOTATION,ARTIST_OR_CLIENT_NAME"},
        ShapeCase{"vw_COMMISSION", "MANDATOR_ID,IS_ARTIST,ARTIST_NAME,ID,ARTIST_ID,NAME,FOLDER,PROJECT_NAME,START_DATE,"
                                   "END_DATE,ART_STATUS,PAY_STATUS,AMOUNT_LOCAL,UPLOAD_A,UPLOAD_C"},
        ShapeCase{"vw_ARTIST", "ID,MANDATOR_ID,NAME,IS_ARTIST,STATUS,UPLOADS_A,UPLOADS_C,PROHIBIT_A,PROHIBIT_C,"
                               "AMOUNT_TOTAL_LOCAL,COMMISSION_COUNT,COMMISSION_RUNNING,FIRST_UPDATE_COMMISSION,"
                               "FIRST_UPDATE_ARTISTEVENT,LAST_UPDATE_COMMISSION,LAST_UPDATE_ARTISTEVENT,PAY_STATUS"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.view); });

TEST(ConfigView, HidesHiddenKeysAndExplainsKnownOnes)
{
    // The installer has written its ten keys, three of them hidden.
    BookBuilder book;
    // One visible and one hidden key join the installer's ten: ten minus three hidden leave seven,
    // plus SOMETHING_ELSE gives the eight names expected below, and SECRET_ELSE must not appear.
    ExecSql(book.connection(), QStringLiteral("insert into CONFIG (NAME, VALUE, READ_ONLY, HIDDEN) values "
                                              "('SOMETHING_ELSE', 'v', 0, 0), ('SECRET_ELSE', 'w', 0, 1)"));
    // The key name is placed into the SQL as literal text; the names used here hold no quotes.
    const auto help = [&](const char* name) {
        return book.scalar(QStringLiteral("select HELP_TEXT from vw_CONFIG where NAME = '%1'").arg(QLatin1String(name)));
    };
    // The inner order by makes group_concat see the names sorted, so the joined text can be
    // compared whole.
    EXPECT_EQ(book.scalar(QStringLiteral("select group_concat(NAME, ',') from (select NAME from vw_CONFIG "
                                         "order by NAME)")).toString(),
              QStringLiteral("BACKUP_PATH,CURRENCY_LAYER_API_KEY,LOCAL_CURRENCY,NEW_PASSWORD,PICKLIST_ARTPAGES,"
                             "PICKLIST_COMMUNICATION,PICKLIST_PAYPROVIDER,SOMETHING_ELSE"));
    EXPECT_EQ(help("BACKUP_PATH").toString(),
              QStringLiteral("Path on the server machine to stored SQL Server Backups, or empty for the default path "
                             "(for LocalDB: The user profile folder)"));
    EXPECT_EQ(help("LOCAL_CURRENCY").toString(),
              QStringLiteral("3-Letter currency code (e.g. USD) which will be used for currency convertions"));
    // The API key help is checked in fragments, and it must not contain the text http.
    EXPECT_TRUE(help("CURRENCY_LAYER_API_KEY").toString().contains(QStringLiteral("CurrencyLayer")));
    EXPECT_TRUE(help("CURRENCY_LAYER_API_KEY").toString().contains(QStringLiteral("API key")));
    EXPECT_FALSE(help("CURRENCY_LAYER_API_KEY").toString().contains(QStringLiteral("http")));
    EXPECT_EQ(help("NEW_PASSWORD").toString(),
              QStringLiteral("Enter a password to set or renew database protection. Press Ctrl+Del to remove a "
                             "previously set password. This field will be empty after restart for confidentiality."));
    EXPECT_EQ(help("PICKLIST_COMMUNICATION").toString(),
              QStringLiteral("Semicolon-separated picklist for the artist=>communication database grid"));
    EXPECT_EQ(help("PICKLIST_PAYPROVIDER").toString(),
              QStringLiteral("Semicolon-separated picklist for the artist=>payment database grid"));
    EXPECT_EQ(help("PICKLIST_ARTPAGES").toString(),
              QStringLiteral("Semicolon-separated picklist for the artpage upload event in a commission"));
    // A key the view does not know gets a null help text, not an empty one.
    EXPECT_TRUE(help("SOMETHING_ELSE").isNull());
}

// Names the views compose from artist data: the payer label in vw_PAYMENT and the project name in
// vw_COMMISSION.
TEST(NamesView, PaymentAndProjectNames)
{
    BookBuilder book;
    const QString mandator = book.mandator();
    const QString anna = book.artist(mandator, QStringLiteral("Anna"));
    // The false argument makes Carl a client, as the "(Client)" label, the "for" wording and
    // IS_ARTIST 0 below show.
    const QString carl = book.artist(mandator, QStringLiteral("Carl"), false);
    book.payment(anna, QStringLiteral("2024-01-01"), 5, QStringLiteral("EUR"));
    book.payment(carl, QStringLiteral("2024-01-01"), 5, QStringLiteral("EUR"));
    const QString painting = book.commission(anna, QStringLiteral("Painting"));
    const QString sketch = book.commission(carl, QStringLiteral("Sketch"));
    // A QVariant() name stores a null commission name.
    const QString unnamed = book.commission(carl, QVariant());

    // Ordered by ARTIST_NAME, Anna's payment comes first, so the joined labels have a fixed order.
    EXPECT_EQ(GetTable(book.connection(), QStringLiteral("select group_concat(ARTIST_OR_CLIENT_NAME, '|') from "
                                                         "(select * from vw_PAYMENT order by ARTIST_NAME)"))
                  ->value(0, 0).toString(),
              QStringLiteral("Anna (Artist)|Carl (Client)"));
    // Both payments are counted under the mandator, which reaches them through their artists.
    EXPECT_EQ(book.scalar(QStringLiteral("select count(*) from vw_PAYMENT where MANDATOR_ID = '%1'").arg(mandator))
                  .toInt(), 2);
    const QString sql = QStringLiteral("select PROJECT_NAME from vw_COMMISSION where ID = '%1'");
    // An artist's commission reads "<name> by <artist>", a client's "<name> for <client>", and a
    // null name gives a null project name.
    EXPECT_EQ(book.scalar(sql.arg(painting)).toString(), QStringLiteral("Painting by Anna"));
    EXPECT_EQ(book.scalar(sql.arg(sketch)).toString(), QStringLiteral("Sketch for Carl"));
    EXPECT_TRUE(book.scalar(sql.arg(unnamed)).isNull());
    // ARTIST_NAME, IS_ARTIST and MANDATOR_ID are carried over from the commission's artist.
    EXPECT_EQ(book.scalar(QStringLiteral("select ARTIST_NAME || '/' || IS_ARTIST || '/' || MANDATOR_ID from "
                                         "vw_COMMISSION where ID = '%1'").arg(sketch)).toString(),
              QStringLiteral("Carl/0/") + mandator);
}

// Comparisons with the computed ART_STATUS, STATUS and PAY_STATUS texts ignore letter case.
TEST(ComputedTexts, CompareWithoutLetterCase)
{
    BookBuilder book;
    const QString artist = book.artist(book.mandator(), QStringLiteral("Anna"));
    const QString commission = book.commission(artist, QStringLiteral("X"));
    book.event(commission, QStringLiteral("2024-01-01"), QStringLiteral("Fin"));
    // The stored state is "Fin", yet 'fin' matches it.
    EXPECT_EQ(book.scalar(QStringLiteral("select count(*) from vw_COMMISSION where ART_STATUS = 'fin'")).toInt(), 1);
    // The artist's STATUS is Active and PAY_STATUS is OKAY, which match 'ACTIVE' and 'okay'.
    EXPECT_EQ(book.scalar(QStringLiteral("select count(*) from vw_ARTIST where STATUS = 'ACTIVE' "
                                         "and PAY_STATUS = 'okay'")).toInt(), 1);
}

// The command-line tool opens the database the way the program does and so
// prints the texts the tests expect.
TEST(CommandLineTool, PrintsTheSamePayStatus)
{
    BookBuilder book;
    const QString artist = book.artist(book.mandator(), QStringLiteral("Anna"));
    const QString x = book.commission(artist, QStringLiteral("X"));
    const QString y = book.commission(artist, QStringLiteral("Y"));
    // The quotes are dated in NAME order, X before Y, and one payment of 120 EUR follows both.
    book.quote(book.event(x, QStringLiteral("2024-01-10"), QStringLiteral("quote")), 100, QStringLiteral("EUR"));
    book.quote(book.event(y, QStringLiteral("2024-02-10"), QStringLiteral("quote")), 50, QStringLiteral("EUR"));
    book.payment(artist, QStringLiteral("2024-03-01"), 120, QStringLiteral("EUR"));

    QProcess tool;
    // KESTRUM2CTL_PATH is a macro that must hold the tool's path when the test is compiled; the
    // tool is given the book's database file and one SQL query.
    tool.start(QStringLiteral(KESTRUM2CTL_PATH),
               {QStringLiteral("sql"), QStringLiteral("--db"), book.databaseFile(),
                QStringLiteral("select NAME, PAY_STATUS from vw_COMMISSION where ARTIST_ID = '%1' order by NAME")
                    .arg(artist)});
    // A 30-second limit; ASSERT ends the test if the tool does not finish, so no output is read
    // then.
    ASSERT_TRUE(tool.waitForFinished(30000));
    // On a failing exit code the tool's error output is printed with the failure.
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // A header line, then one comma-separated line per row; 120 EUR pays X's 100 in full and
    // leaves 20 for Y, whose 50 then misses 50 − 20 = 30.
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()).toStdString(),
              "NAME,PAY_STATUS\nX,Paid 100.00 EUR\n"
              "Y,!!!!!! PART. PAID 20.00 EUR of 50.00 EUR (Missing: 30.00 EUR)\n");
}

// On a generated book the views agree with each other: the artist's running
// count with the commissions' art status, the commission count with the rows
// of vw_COMMISSION, and reads by mandator, artist and commission give the
// same rows.
TEST(GeneratedBook, ViewsAgree)
{
    // A book of generated data, large enough that the views meet many states and payments.
    BookBuilder book;
    BookSize size;
    size.mandators = 2;
    size.artists = 40;
    size.artistEvents = 80;
    size.commissions = 400;
    size.commissionEvents = 2000;
    size.quotes = 800;
    size.uploads = 400;
    size.payments = 800;
    // Fills the book's connection with the counts set above.
    generateBook(book.connection(), size);

    // One query counts the artists that fail either check, the running count against ART_STATUS
    // using the same list of non-running states the art status cases use, and the commission count
    // against the rows of vw_COMMISSION; both must hold for every artist.
    EXPECT_EQ(book.scalar(QStringLiteral(
                  "select count(*) from vw_ARTIST a where COMMISSION_RUNNING <> "
                  "(select count(*) from vw_COMMISSION c where c.ARTIST_ID = a.ID and ART_STATUS is not null "
                  " and ART_STATUS not in ('fin', 'idea', 'c td initcm', 'rejected') "
                  " and ART_STATUS not like 'postponed%' and ART_STATUS not like 'on hold%' "
                  " and ART_STATUS not like 'cancel %') "
                  "or COMMISSION_COUNT <> (select count(*) from vw_COMMISSION c where c.ARTIST_ID = a.ID)"))
                  .toInt(),
              0);
    // 400 is size.commissions, so the view has exactly one row per generated commission.
    EXPECT_EQ(book.scalar(QStringLiteral("select count(*) from vw_COMMISSION")).toInt(), 400);
    // At least one partly paid commission, so the comparisons below reach the payment matching.
    EXPECT_GT(book.scalar(QStringLiteral("select count(*) from vw_COMMISSION where PAY_STATUS like '%PART. PAID%'"))
                  .toInt(), 0);

    // Whole view, by mandator, by artist and by commission: the same texts.
    const auto all = [&](const QString& where) {
        // coalesce keeps each commission in the list: with a null status the || text would be null
        // and group_concat would skip it.
        return GetTable(book.connection(),
                        QStringLiteral("select group_concat(ID || '=' || coalesce(PAY_STATUS, '-') || '/' || "
                                       "coalesce(ART_STATUS, '-'), '|') from (select * from vw_COMMISSION %1 "
                                       "order by ID)").arg(where))
            ->value(0, 0).toString();
    };
    // An empty where gives the whole view ordered by ID.
    const QString whole = all(QString());
    QString byMandator;
    const auto mandators = GetTable(book.connection(), QStringLiteral("select ID from MANDATOR"));
    // Only the generated mandators have artists; the installer's two add nothing but must not
    // break the split below.
    EXPECT_EQ(mandators->rowCount(), 4); // the installer's two and the generated two
    // Each mandator's text gets a trailing '|'; a mandator with no commissions gives an empty
    // text, so empty parts appear and are skipped by the split.
    for (int row = 0; row < mandators->rowCount(); ++row)
        byMandator += all(QStringLiteral("where MANDATOR_ID = '%1'").arg(mandators->value(row, 0).toString())) + u'|';
    // Every part begins with a brace ID of fixed length in upper-case hex, so sorting the parts as
    // strings restores the ID order of whole.
    QStringList sortedParts = byMandator.split(u'|', Qt::SkipEmptyParts);
    sortedParts.sort();
    EXPECT_EQ(sortedParts.join(u'|'), whole);

    // The first commission by ID and its own artist, so that commission is sure to be among the
    // artist's rows.
    const QString artist = book.scalar(QStringLiteral("select ARTIST_ID from COMMISSION order by ID limit 1")).toString();
    const QString commission = book.scalar(QStringLiteral("select ID from COMMISSION order by ID limit 1")).toString();
    const QStringList wholeParts = whole.split(u'|');
    const QStringList byArtist = all(QStringLiteral("where ARTIST_ID = '%1'").arg(artist)).split(u'|');
    // The artist must have at least two commissions, so more than one part is compared.
    EXPECT_GT(byArtist.size(), 1);
    for (const QString& part : byArtist)
        EXPECT_TRUE(wholeParts.contains(part)) << part.toStdString();
    const QString one = all(QStringLiteral("where ID = '%1'").arg(commission));
    // The single-commission read must match its row in the artist's read exactly.
    EXPECT_TRUE(byArtist.contains(one)) << one.toStdString();
}

} // namespace

namespace {

// The loops of a read of a view, in the order the engine nests them.
std::string planLoops(Connection& connection, const QString& columns, const QString& view, const QString& whereAndOrder)
{
    // explain query plan returns one row per step of the plan; only SCAN and SEARCH rows are kept,
    // so other steps such as temporary B-trees for sorting do not enter the comparison.
    const auto plan = GetTable(connection,
                               QStringLiteral("explain query plan select %1 from %2 ").arg(columns, view) + whereAndOrder);
    QStringList loops;
    for (int row = 0; row < plan->rowCount(); ++row) {
        // The detail column is read by name, so the order of the plan's columns does not matter.
        const QString detail = plan->value(row, QStringLiteral("detail")).toString();
        if (detail.startsWith(u"SCAN") || detail.startsWith(u"SEARCH"))
            loops << detail;
    }
    return loops.join(u';').toStdString();
}

// One read of a view and the loops its plan must show; columns defaults to "*", and only one case
// narrows it.
struct PlanCase {
    const char* name;
    const char* read;
    const char* loops;
    const char* columns = "*";
};

// Shows both the case name and the read, so a failing plan can be told apart by its text.
void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.name << " (\"" << c.read << "\")";
}

} // namespace

// Every read reaches the figures with the artist (and commission) in hand,
// through the indexes of the filtered column; the figures are never asked
// for without them, which would mean working out the whole book.
class ViewPlan : public ::testing::TestWithParam<PlanCase> {};

// The read is split at its first space: the view name before it, the where and order after;
// "vw_COMMISSION " leaves an empty rest.
TEST_P(ViewPlan, ReachesTheFiguresThroughAnIndex)
{
    BookBuilder book;
    const QString read = QString::fromLatin1(GetParam().read);
    const qsizetype space = read.indexOf(u' ');
    EXPECT_EQ(planLoops(book.connection(), QString::fromLatin1(GetParam().columns), read.left(space), read.mid(space + 1)),
              GetParam().loops);
}

// Literal and parameter reads must give the same plan; mandator reads start from the artists
// through IX_ARTIST_MANDATOR_ID and then commissions by artist; the whole-view read scans c but
// still reaches each artist through its ID; the virtual table f is always the last loop.
INSTANTIATE_TEST_SUITE_P(
    Reads, ViewPlan,
    ::testing::Values(
        PlanCase{"ArtistByLiteral",
                 "vw_COMMISSION where ARTIST_ID = '{00000000-0000-0000-0000-000000000001}' order by NAME",
                 "SEARCH c USING INDEX IX_COMMISSION_ARTIST_ID (ARTIST_ID=?);"
                 "SEARCH a USING INDEX sqlite_autoindex_ARTIST_1 (ID=?) LEFT-JOIN;SCAN f VIRTUAL TABLE INDEX 7:"},
        PlanCase{"ArtistByParameter", "vw_COMMISSION where ARTIST_ID = ?",
                 "SEARCH c USING INDEX IX_COMMISSION_ARTIST_ID (ARTIST_ID=?);"
                 "SEARCH a USING INDEX sqlite_autoindex_ARTIST_1 (ID=?) LEFT-JOIN;SCAN f VIRTUAL TABLE INDEX 7:"},
        PlanCase{"MandatorWithSearch",
                 "vw_COMMISSION where MANDATOR_ID = '{00000000-0000-0000-0000-000000000001}' "
                 "and lower(PROJECT_NAME) like '%a%'",
                 "SEARCH a USING INDEX IX_ARTIST_MANDATOR_ID (MANDATOR_ID=?);"
                 "SEARCH c USING INDEX IX_COMMISSION_ARTIST_ID (ARTIST_ID=?);SCAN f VIRTUAL TABLE INDEX 7:"},
        PlanCase{"IdByLiteral", "vw_COMMISSION where ID = '{00000000-0000-0000-0000-000000000001}'",
                 "SEARCH c USING INDEX sqlite_autoindex_COMMISSION_1 (ID=?);"
                 "SEARCH a USING INDEX sqlite_autoindex_ARTIST_1 (ID=?) LEFT-JOIN;SCAN f VIRTUAL TABLE INDEX 7:"},
        PlanCase{"IdByParameter", "vw_COMMISSION where ID = ?",
                 "SEARCH c USING INDEX sqlite_autoindex_COMMISSION_1 (ID=?);"
                 "SEARCH a USING INDEX sqlite_autoindex_ARTIST_1 (ID=?) LEFT-JOIN;SCAN f VIRTUAL TABLE INDEX 7:"},
        PlanCase{"Everything", "vw_COMMISSION ",
                 "SCAN c;SEARCH a USING INDEX sqlite_autoindex_ARTIST_1 (ID=?) LEFT-JOIN;SCAN f VIRTUAL TABLE INDEX 7:"},
        // Without the payment status the matching is left out (plan flag 4 off).
        PlanCase{"MandatorWithoutPayStatus", "vw_COMMISSION where MANDATOR_ID = ? and ART_STATUS = 'fin'",
                 "SEARCH a USING INDEX IX_ARTIST_MANDATOR_ID (MANDATOR_ID=?);"
                 "SEARCH c USING INDEX IX_COMMISSION_ARTIST_ID (ARTIST_ID=?);SCAN f VIRTUAL TABLE INDEX 3:",
                 "ID, NAME, ART_STATUS"},
        PlanCase{"ArtistsOfAMandator", "vw_ARTIST where MANDATOR_ID = ? order by NAME",
                 "SEARCH a USING INDEX IX_ARTIST_MANDATOR_ID (MANDATOR_ID=?);SCAN f VIRTUAL TABLE INDEX 2:"},
        PlanCase{"OneArtist", "vw_ARTIST where ID = ?",
                 "SEARCH a USING INDEX sqlite_autoindex_ARTIST_1 (ID=?);SCAN f VIRTUAL TABLE INDEX 2:"}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// The data sets write edits back into the base table of a view's columns,
// which they learn from the engine's column metadata: the columns of the
// base table must come straight from it, the computed ones from nowhere.
TEST(ColumnOrigins, BaseColumnsComeFromTheirTables)
{
    // sqlite3_compileoption_used takes the option name without its SQLITE_ prefix and returns 0
    // when the engine was built without it.
    if (sqlite3_compileoption_used("ENABLE_COLUMN_METADATA") == 0)
        GTEST_SKIP() << "the engine has no column metadata";
    BookBuilder book;
    const auto origins = [&](const char* view) {
        // The statement is only prepared, not stepped; the column origins are known from the
        // prepared statement.
        Statement statement(book.connection(), QStringLiteral("select * from %1").arg(QLatin1String(view)));
        QStringList list;
        for (int c = 0; c < statement.columnCount(); ++c) {
            // For a column computed from an expression both calls give null, which the list shows
            // as "-".
            const char* table = sqlite3_column_table_name(statement.handle(), c);
            const char* column = sqlite3_column_origin_name(statement.handle(), c);
            list << statement.columnName(c) + u'=' +
                        (table ? QString::fromUtf8(table) + u'.' + QString::fromUtf8(column) : QStringLiteral("-"));
        }
        return list.join(u' ').toStdString();
    };
    // In vw_COMMISSION only ID, ARTIST_ID, NAME and FOLDER trace back to COMMISSION; MANDATOR_ID,
    // IS_ARTIST and ARTIST_NAME show no origin here.
    EXPECT_EQ(origins("vw_COMMISSION"),
              "MANDATOR_ID=- IS_ARTIST=- ARTIST_NAME=- ID=COMMISSION.ID "
              "ARTIST_ID=COMMISSION.ARTIST_ID NAME=COMMISSION.NAME FOLDER=COMMISSION.FOLDER PROJECT_NAME=- "
              "START_DATE=- END_DATE=- ART_STATUS=- PAY_STATUS=- AMOUNT_LOCAL=- UPLOAD_A=- UPLOAD_C=-");
    // Only the first five columns of vw_ARTIST are compared, through the prefix; the columns after
    // STATUS are not checked.
    const std::string artistColumns = "ID=ARTIST.ID MANDATOR_ID=ARTIST.MANDATOR_ID NAME=ARTIST.NAME "
                                      "IS_ARTIST=ARTIST.IS_ARTIST STATUS=- ";
    EXPECT_EQ(origins("vw_ARTIST").substr(0, artistColumns.size()), artistColumns);
    // In vw_PAYMENT the artist columns do trace back to ARTIST, and every column but
    // ARTIST_OR_CLIENT_NAME has a base table.
    EXPECT_EQ(origins("vw_PAYMENT"),
              "MANDATOR_ID=ARTIST.MANDATOR_ID IS_ARTIST=ARTIST.IS_ARTIST ARTIST_NAME=ARTIST.NAME ID=PAYMENT.ID "
              "ARTIST_ID=PAYMENT.ARTIST_ID DATE=PAYMENT.DATE AMOUNT=PAYMENT.AMOUNT CURRENCY=PAYMENT.CURRENCY "
              "AMOUNT_LOCAL=PAYMENT.AMOUNT_LOCAL AMOUNT_VERIFIED=PAYMENT.AMOUNT_VERIFIED PAYPROV=PAYMENT.PAYPROV "
              "ANNOTATION=PAYMENT.ANNOTATION ARTIST_OR_CLIENT_NAME=-");
    // In vw_CONFIG only HELP_TEXT is computed.
    EXPECT_EQ(origins("vw_CONFIG"),
              "NAME=CONFIG.NAME VALUE=CONFIG.VALUE HIDDEN=CONFIG.HIDDEN READ_ONLY=CONFIG.READ_ONLY HELP_TEXT=-");
}
