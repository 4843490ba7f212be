/*
 * Checks the configuration reader against a book built by the installer. Each ConfigKey must name
 * exactly one CONFIG row, and values must come back as stored text. A deleted row must read as an
 * empty string or an empty pick list. Pick lists must split at semicolons unless the semicolon is
 * quoted. Each test builds its own test::Book, so a row deleted or overwritten in one test never
 * reaches another; the amount format helpers are checked without a database.
 */
#include <gtest/gtest.h>

#include "BookFixture.h"
#include "books/BookConfig.h"

using namespace kestrum;

TEST(BookConfig, EveryKeyIsOneTheInstallerCreates)
{
    test::Book book;
    // The list is written out by hand, so a ConfigKey that is not added here goes unchecked.
    for (const ConfigKey key : {ConfigKey::BackupPath, ConfigKey::CurrencyLayerApiKey, ConfigKey::DbVersion,
                                ConfigKey::InstallId, ConfigKey::LocalCurrency, ConfigKey::NewPassword,
                                ConfigKey::PasswordHashed, ConfigKey::PickListArtPages,
                                ConfigKey::PickListCommunication, ConfigKey::PickListPayProvider}) {
        // A count of exactly 1 catches both a name the installer never writes (0) and a name
        // written twice (2); the streamed name tells which key failed.
        EXPECT_EQ(GetScalar(book.connection(), QStringLiteral("select count(*) from CONFIG where NAME = ?"),
                            {ConfigName(key)})
                      .toInt(),
                  1)
            << ConfigName(key).toStdString();
    }
    // Compares the typed reader with a raw select of the same row, so ReadConfigText must hand
    // back the stored value unchanged, whatever the installer wrote.
    EXPECT_EQ(ReadConfigText(book.connection(), ConfigKey::DbVersion),
              book.scalar(QStringLiteral("select VALUE from CONFIG where NAME = 'DB_VERSION'")).toString());
}

TEST(BookConfig, ValuesReadAsTextAndMissingOnesAsEmpty)
{
    test::Book book;
    book.setConfig(QStringLiteral("LOCAL_CURRENCY"), QStringLiteral("CHF"));
    // The value holds an apostrophe and a space, and the next reads must still return it character
    // for character.
    book.setConfig(QStringLiteral("BACKUP_PATH"), QStringLiteral("/srv/it's here"));
    EXPECT_EQ(ReadLocalCurrency(book.connection()), QStringLiteral("CHF"));
    EXPECT_EQ(ReadConfigText(book.connection(), ConfigKey::BackupPath), QStringLiteral("/srv/it's here"));

    ExecSql(book.connection(), QStringLiteral("delete from CONFIG where NAME = 'LOCAL_CURRENCY'"));
    EXPECT_EQ(ReadLocalCurrency(book.connection()), QString());
    // The installer's default pay providers give more than one entry here, so the isEmpty check
    // after the delete can only pass because the row is gone.
    EXPECT_TRUE(ReadPickList(book.connection(), PickList::PayProvider).size() > 1);
    ExecSql(book.connection(), QStringLiteral("delete from CONFIG where NAME = 'PICKLIST_PAYPROVIDER'"));
    EXPECT_TRUE(ReadPickList(book.connection(), PickList::PayProvider).isEmpty());
}

TEST(BookConfig, PickListsSplitAtSemicolonsOnly)
{
    struct Case {
        QString value;
        QStringList entries;
    };
    // Worked cases: an empty value gives no entries; spaces around entries are kept; every
    // semicolon starts a new entry, so "a;;b;" yields four entries, two of them empty; a semicolon
    // inside double quotes stays in its entry and the quotes are dropped.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("PayPal (friend);SEPA/Wiretransfer"), {QStringLiteral("PayPal (friend)"), QStringLiteral("SEPA/Wiretransfer")}},
        {QStringLiteral(" a ; b"), {QStringLiteral(" a "), QStringLiteral(" b")}},
        {QStringLiteral("a;;b;"), {QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}},
        {QStringLiteral("\"x;y\";z"), {QStringLiteral("x;y"), QStringLiteral("z")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitPickList(c.value), c.entries) << c.value.toStdString();

    test::Book book;
    book.setConfig(QStringLiteral("PICKLIST_COMMUNICATION"), QStringLiteral("E-Mail;Phone (work)"));
    EXPECT_EQ(ReadPickList(book.connection(), PickList::Communication),
              QStringList({QStringLiteral("E-Mail"), QStringLiteral("Phone (work)")}));
    const QStringList pages = ReadPickList(book.connection(), PickList::ArtPages);
    EXPECT_TRUE(pages.contains(QStringLiteral("DeviantArt"))) << pages.join(u'|').toStdString();
    const QStringList providers = ReadPickList(book.connection(), PickList::PayProvider);
    EXPECT_TRUE(providers.contains(QStringLiteral("PayPal (friend)"))) << providers.join(u'|').toStdString();
}

TEST(BookConfig, LocalAmountFormats)
{
    // A currency code is appended after a space; with no local currency the pattern has no suffix,
    // and the edit pattern never carries one.
    EXPECT_EQ(LocalAmountDisplayFormat(QStringLiteral("EUR")), QStringLiteral("#,##0.00 EUR"));
    EXPECT_EQ(LocalAmountDisplayFormat(QString()), QStringLiteral("#,##0.00"));
    EXPECT_EQ(LocalAmountEditFormat(), QStringLiteral("#,##0.00"));
}
