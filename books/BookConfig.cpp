/*
 * Maps the ConfigKey enumeration to CONFIG row names and reads a setting's value with one query.
 * Each pick list is stored as a single ';'-separated value, which SplitPickList breaks into
 * entries. The file also supplies the number formats of the local-amount columns.
 */
#include "books/BookConfig.h"

#include "common/DelimitedText.h"
#include "db/ConnHelper.h"

namespace kestrum {

QString ConfigName(ConfigKey key)
{
    switch (key) {
    case ConfigKey::BackupPath:
        return QStringLiteral("BACKUP_PATH");
    case ConfigKey::CurrencyLayerApiKey:
        return QStringLiteral("CURRENCY_LAYER_API_KEY");
    case ConfigKey::DbVersion:
        return QStringLiteral("DB_VERSION");
    case ConfigKey::InstallId:
        return QStringLiteral("INSTALL_ID");
    case ConfigKey::LocalCurrency:
        return QStringLiteral("LOCAL_CURRENCY");
    case ConfigKey::NewPassword:
        return QStringLiteral("NEW_PASSWORD");
    case ConfigKey::PasswordHashed:
        return QStringLiteral("PASSWORD_HASHED");
    case ConfigKey::PickListArtPages:
        return QStringLiteral("PICKLIST_ARTPAGES");
    case ConfigKey::PickListCommunication:
        return QStringLiteral("PICKLIST_COMMUNICATION");
    case ConfigKey::PickListPayProvider:
        return QStringLiteral("PICKLIST_PAYPROVIDER");
    }
    // Reached only for a value outside the enumeration, which then names no row.
    return {};
}

// PayProvider breaks out of the switch and shares the final return with any value outside the
// enumeration.
ConfigKey ConfigKeyOf(PickList list)
{
    switch (list) {
    case PickList::ArtPages:
        return ConfigKey::PickListArtPages;
    case PickList::Communication:
        return ConfigKey::PickListCommunication;
    case PickList::PayProvider:
        break;
    }
    return ConfigKey::PickListPayProvider;
}

QString ReadConfigText(Connection& connection, ConfigKey key)
{
    const QVariant value =
        GetScalar(connection, QStringLiteral("select VALUE from CONFIG where NAME = ?"), {ConfigName(key)});
    return value.isNull() ? QString() : value.toString();
}

QString ReadLocalCurrency(Connection& connection)
{
    return ReadConfigText(connection, ConfigKey::LocalCurrency);
}

QStringList SplitPickList(const QString& value)
{
    return SplitDelimited(value, u';', true);
}

QStringList ReadPickList(Connection& connection, PickList list)
{
    return SplitPickList(ReadConfigText(connection, ConfigKeyOf(list)));
}

QString LocalAmountDisplayFormat(const QString& localCurrency)
{
    // Trimming drops the trailing blank when no currency is set: "" gives "#,##0.00" and "EUR"
    // gives "#,##0.00 EUR".
    return (QStringLiteral("#,##0.00 ") + localCurrency).trimmed();
}

QString LocalAmountEditFormat()
{
    // Editing always uses the bare pattern with no currency, whatever the display format shows.
    return QStringLiteral("#,##0.00");
}

} // namespace kestrum
