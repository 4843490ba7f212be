/*
 * Checks the plain-text dump of a book database, both as a list of lines and as the bytes written
 * to a file. A hand-made book supplies every kind of row, and its expected dump is spelled out
 * line by line. Further tests vary the locale for dates and money, confirm that the dump restores
 * the connection's page cache and transaction state, start from an empty book, and insert rows
 * whose parents are absent. Tests that compare formatted values first fix the default locale with
 * ScopedLocale, because those values follow the regional settings.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QProcess>

#include "backup/TextDump.h"
#include "common/Errors.h"
#include "tests/books/BookFixture.h"

namespace kestrum::test {
namespace {

// Sets the user's regional settings for the life of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_previous); }

private:
    // Members are initialised before the constructor body runs, so this default-constructed
    // QLocale holds the default from before setDefault is called, and the destructor restores
    // exactly that locale.
    QLocale m_previous;
};

// Each call builds a fresh list, so a test can dump the same connection again under another locale
// and compare the results.
QStringList dumpOf(Connection& connection)
{
    QStringList lines;
    BuildTextDump(connection, lines);
    return lines;
}

// A small book that touches every label and rule: two config rows only, a
// mandator without a name, clients before artists, events by date and state,
// quotes by number, a commission without an artist, and values that are
// empty, NULL, Boolean, money and dates with and without a time.
class HandMadeBook : public Book {
public:
    // The rows are inserted out of their expected order (Zeta before Alpha, Bob's event before
    // Anna's, quote 2 before quote 1) so that the dump must do its own sorting.
    HandMadeBook()
    {
        // Clearing the installer's CONFIG rows leaves exactly the two inserted here, which keeps
        // the config part of kHandMadeDump fixed.
        ExecSql(connection(), QStringLiteral("delete from CONFIG"));
        ExecSql(connection(), QStringLiteral("insert into CONFIG (NAME, VALUE, READ_ONLY, HIDDEN) values ('LOCAL_CURRENCY', 'EUR', 0, 0)"));
        // The empty VALUE has no VALUE= field in the expected dump, and READ_ONLY and HIDDEN set
        // to 1 print as Yes.
        ExecSql(connection(), QStringLiteral("insert into CONFIG (NAME, VALUE, READ_ONLY, HIDDEN) values ('BACKUP_PATH', '', 1, 1)"));

        mandator(QStringLiteral("Zeta"));
        const QString alpha = mandator(QStringLiteral("Alpha"));
        // A mandator whose NAME is NULL prints as "Mandator: " with nothing after it and sorts
        // ahead of Alpha.
        add(QStringLiteral("insert into MANDATOR (ID, NAME) values (?, NULL)"), {});

        const QString anna = artist(alpha, QStringLiteral("Anna"));
        // The false argument makes Bob a client, and the expected dump lists him before the artist
        // Anna even though he was added later.
        const QString bob = artist(alpha, QStringLiteral("Bob"), false);
        artistEvent(bob, QStringLiteral("2024-03-01 00:00:00"), QStringLiteral("contact"));
        artistEvent(anna, QStringLiteral("2024-05-02 00:00:00"), QStringLiteral("open"));
        artistEvent(anna, QStringLiteral("2024-01-10 00:00:00"), QStringLiteral("hiatus"));
        // Two of Anna's events share one date, so the expected dump puts "closed" ahead of
        // "hiatus" by state.
        artistEvent(anna, QStringLiteral("2024-01-10 00:00:00"), QStringLiteral("closed"));
        communication(anna, QStringLiteral("mail"), QStringLiteral("anna@example.org"));
        // This payment sets AMOUNT_LOCAL and an empty ANNOTATION. In the dump, 150.5 and 140.25
        // come out with a German decimal comma, and the empty annotation gets no field.
        add(QStringLiteral("insert into PAYMENT (ID, ARTIST_ID, DATE, AMOUNT, CURRENCY, AMOUNT_LOCAL, AMOUNT_VERIFIED, "
                           "PAYPROV, ANNOTATION) values (?, ?, '2024-02-03 00:00:00', 150.5, 'USD', 140.25, 1, 'paypal.me', '')"),
            {anna});
        payment(anna, QStringLiteral("2024-01-05 00:00:00"), 20, QStringLiteral("bank"));

        const QString portrait = commission(anna, QStringLiteral("Portrait"));
        commission(anna, QStringLiteral("Badge"));
        const QString quote = event(portrait, QStringLiteral("2024-02-01 14:30:05"), QStringLiteral("quote"));
        add(QStringLiteral("insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, IS_FREE, DESCRIPTION) "
                           "values (?, ?, 2, 30, 'EUR', 1, 'extra')"),
            {quote});
        // A NULL IS_FREE prints as No. Quote 1 is dumped before quote 2 even though it was
        // inserted second.
        add(QStringLiteral("insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, IS_FREE) values (?, ?, 1, 120, 'EUR', NULL)"),
            {quote});
        const QString upload = event(portrait, QStringLiteral("2024-04-01 00:00:00"), QStringLiteral("upload c"));
        // this-> is needed because the local QString named upload hides the member function of the
        // same name.
        this->upload(upload, true);

        // A commission with a NULL ARTIST_ID appears in the dump before every mandator, still
        // indented two tabs.
        const QString loose = add(QStringLiteral("insert into COMMISSION (ID, ARTIST_ID, NAME) values (?, NULL, 'Loose')"), {});
        event(loose, QStringLiteral("2024-06-01 00:00:00"), QStringLiteral("idea"));
    }
};

// The expected dump under the German locale. Tabs give the depth, fields are joined with "; ",
// dates at midnight show only the day, and fields whose value is NULL or empty are left out, as
// with AMOUNT_LOCAL on the bank payment.
const QStringList kHandMadeDump = {
    QStringLiteral("Config: BACKUP_PATH; READ_ONLY=Yes; HIDDEN=Yes"),
    QStringLiteral("Config: LOCAL_CURRENCY; VALUE=EUR; READ_ONLY=No; HIDDEN=No"),
    QStringLiteral("\t\tCommission: Loose"),
    QStringLiteral("\t\t\tCommission Event: DATE=01.06.24; STATE=idea"),
    QStringLiteral("Mandator: "),
    QStringLiteral("Mandator: Alpha"),
    QStringLiteral("\tClient: Bob"),
    QStringLiteral("\t\tClient Event: DATE=01.03.24; STATE=contact"),
    QStringLiteral("\tArtist: Anna"),
    QStringLiteral("\t\tArtist Event: DATE=10.01.24; STATE=closed"),
    QStringLiteral("\t\tArtist Event: DATE=10.01.24; STATE=hiatus"),
    QStringLiteral("\t\tArtist Event: DATE=02.05.24; STATE=open"),
    QStringLiteral("\t\tCommunication: CHANNEL=mail; ADDRESS=anna@example.org"),
    QStringLiteral("\t\tPayment: DATE=05.01.24; AMOUNT=20; CURRENCY=EUR; AMOUNT_VERIFIED=No; PAYPROV=bank"),
    QStringLiteral("\t\tPayment: DATE=03.02.24; AMOUNT=150,5; CURRENCY=USD; AMOUNT_LOCAL=140,25; AMOUNT_VERIFIED=Yes; "
                   "PAYPROV=paypal.me"),
    QStringLiteral("\t\tCommission: Badge"),
    QStringLiteral("\t\tCommission: Portrait"),
    QStringLiteral("\t\t\tCommission Event: DATE=01.02.24 14:30:05; STATE=quote"),
    QStringLiteral("\t\t\t\tQuote: NO=1; AMOUNT=120; CURRENCY=EUR; IS_FREE=No"),
    QStringLiteral("\t\t\t\tQuote: NO=2; AMOUNT=30; CURRENCY=EUR; IS_FREE=Yes; DESCRIPTION=extra"),
    QStringLiteral("\t\t\tCommission Event: DATE=01.04.24; STATE=upload c"),
    QStringLiteral("\t\t\t\tUpload: NO=1; PAGE=A; PROHIBIT=Yes"),
    QStringLiteral("Mandator: Zeta"),
};

TEST(TextDump, HandMadeBookLineByLine)
{
    // The expected lines use German date and number formats, so the locale is fixed for the
    // duration of the test.
    const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    HandMadeBook book;
    EXPECT_EQ(dumpOf(book.connection()), kHandMadeDump);
}

TEST(TextDump, FileBytesAndChecksumAsSha256sumSeesThem)
{
    const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    HandMadeBook book;
    const QString path = book.file(QStringLiteral("dump.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The digest sits between the dump and the file. The checksum is taken before the file is
    // closed, so the digest must already cover every byte it has written.
    TextDumpDigest digest(&file);
    WriteTextDump(book.connection(), digest);
    const QString checksum = digest.checksum();
    file.close();

    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // On disk every line, the last one included, ends in CRLF and the text is UTF-8.
    EXPECT_EQ(written.readAll(), (kHandMadeDump.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    EXPECT_EQ(digest.lineCount(), kHandMadeDump.size());

    QProcess sha;
    // This needs a sha256sum program on the PATH. Its output starts with the 64 hex digits of the
    // hash, followed by the file name, and the comparison keeps only those digits.
    sha.start(QStringLiteral("sha256sum"), {path});
    ASSERT_TRUE(sha.waitForFinished());
    EXPECT_EQ(checksum, QString::fromLatin1(sha.readAllStandardOutput().left(64)));
    // Computing the checksum from the line list alone must give the same value as hashing the
    // written bytes.
    EXPECT_EQ(TextDumpChecksum(kHandMadeDump), checksum);
}

TEST(TextDump, ValuesFollowTheRegionalSettings)
{
    struct Case {
        QLocale locale;
        QString eventLine;
        QString paymentLine;
    };
    // Under the US locale, the event's time 14:30:05 prints as "2:30:05 PM" and the payment amount
    // keeps its decimal point. Under the German locale, the day comes first and the amount uses a
    // comma.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("\t\tArtist Event: DATE=2/1/24 2:30:05 PM; STATE=open"),
         QStringLiteral("\t\tPayment: DATE=2/1/24; AMOUNT=1234.5678; CURRENCY=EUR; AMOUNT_VERIFIED=No; PAYPROV=x")},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("\t\tArtist Event: DATE=01.02.24 14:30:05; STATE=open"),
         QStringLiteral("\t\tPayment: DATE=01.02.24; AMOUNT=1234,5678; CURRENCY=EUR; AMOUNT_VERIFIED=No; PAYPROV=x")},
    };
    Book book;
    // With CONFIG empty, the dump has four lines: the mandator, the artist, the event and the
    // payment, which are indexes 0 to 3.
    ExecSql(book.connection(), QStringLiteral("delete from CONFIG"));
    const QString anna = book.artist(book.mandator(QStringLiteral("M")), QStringLiteral("Anna"));
    book.artistEvent(anna, QStringLiteral("2024-02-01 14:30:05"), QStringLiteral("open"));
    book.payment(anna, QStringLiteral("2024-02-01 00:00:00"), 1234.5678, QStringLiteral("x"));
    for (const Case& c : cases) {
        // The ScopedLocale is created inside the loop, so each case restores the previous default
        // before the next one sets its own.
        const ScopedLocale locale(c.locale);
        const QStringList lines = dumpOf(book.connection());
        ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines[2], c.eventLine);
        EXPECT_EQ(lines[3], c.paymentLine);
    }
}

TEST(TextDump, LeavesTheConnectionAsItFoundIt)
{
    // The dump narrows the page cache and defines its order functions for
    // its own time only; a connection in a transaction stays in it.
    HandMadeBook book;
    // The value -50000 is chosen so it cannot be mistaken for whatever cache size the dump sets
    // while it runs. In SQLite, a negative cache_size is a size in KiB.
    ExecSql(book.connection(), QStringLiteral("pragma cache_size = -50000"));
    for (const bool inTransaction : {false, true}) {
        if (inTransaction)
            ExecSql(book.connection(), QStringLiteral("begin deferred"));
        EXPECT_EQ(dumpOf(book.connection()).size(), kHandMadeDump.size());
        EXPECT_EQ(book.scalar(QStringLiteral("pragma cache_size")).toLongLong(), -50000);
        // The dump must neither commit a transaction it found open nor leave one open when it
        // found none.
        EXPECT_EQ(book.connection().inTransaction(), inTransaction);
        // After the dump, its SQL function has to be unregistered again, so a call to it fails
        // with an Error.
        EXPECT_THROW(book.scalar(QStringLiteral("select kestrum_dump_person('x')")), Error);
        // Rolling back returns the connection to having no open transaction for the next pass of
        // the loop.
        if (inTransaction)
            book.connection().rollback();
    }
}

TEST(TextDump, EmptyBookHoldsOnlyTheConfigLines)
{
    Book book;
    const QStringList lines = dumpOf(book.connection());
    const qint64 configRows = book.scalar(QStringLiteral("select count(*) from CONFIG")).toLongLong();
    // This assertion guards the next one, which would otherwise also pass for an empty CONFIG
    // table and an empty dump.
    ASSERT_GT(configRows, 0);
    ASSERT_EQ(lines.size(), configRows);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("Config: "))) << line.toStdString();
}

TEST(TextDump, RowsWithoutParentsDoNotHoldUpTheRest)
{
    // Possible only in a file written with foreign keys off: such rows are
    // passed over, and every row after them is still written.
    Book book;
    ExecSql(book.connection(), QStringLiteral("delete from CONFIG"));
    const QString anna = book.artist(book.mandator(QStringLiteral("M")), QStringLiteral("Anna"));
    const QString cm = book.commission(anna, QStringLiteral("Kept"));
    const QString ev = book.event(cm, QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("quote"));
    // Turning off foreign keys lets the next three inserts refer to parent ids that match no row.
    // Keys are turned back on before the rows that are expected in the dump.
    ExecSql(book.connection(), QStringLiteral("pragma foreign_keys = off"));
    book.event(QStringLiteral("{00000000-0000-0000-0000-000000000001}"), QStringLiteral("2024-01-01 00:00:00"),
               QStringLiteral("lost"));
    book.payment(QStringLiteral("{00000000-0000-0000-0000-000000000002}"), QStringLiteral("2024-01-01 00:00:00"), 1,
                 QStringLiteral("lost"));
    book.upload(QStringLiteral("{00000000-0000-0000-0000-000000000003}"), false);
    ExecSql(book.connection(), QStringLiteral("pragma foreign_keys = on"));
    book.upload(ev, false);
    book.payment(anna, QStringLiteral("2024-01-01 00:00:00"), 2, QStringLiteral("kept"));
    const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    // The orphaned event, payment and upload are missing from the result, while the upload and
    // payment inserted after them still appear under their parents.
    EXPECT_EQ(dumpOf(book.connection()),
              QStringList({QStringLiteral("Mandator: M"), QStringLiteral("\tArtist: Anna"),
                           QStringLiteral("\t\tPayment: DATE=01.01.24; AMOUNT=2; CURRENCY=EUR; AMOUNT_VERIFIED=No; PAYPROV=kept"),
                           QStringLiteral("\t\tCommission: Kept"),
                           QStringLiteral("\t\t\tCommission Event: DATE=01.01.24; STATE=quote"),
                           QStringLiteral("\t\t\t\tUpload: NO=1; PAGE=A; PROHIBIT=No")}));
}

} // namespace
} // namespace kestrum::test
