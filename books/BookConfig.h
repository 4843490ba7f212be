#pragma once

#include <QString>
#include <QStringList>

namespace kestrum {

class Connection;

// The settings of table CONFIG.
enum class ConfigKey {
    BackupPath,
    CurrencyLayerApiKey,
    DbVersion,
    InstallId,
    LocalCurrency,
    NewPassword,
    PasswordHashed,
    PickListArtPages,
    PickListCommunication,
    PickListPayProvider,
};

// The suggestions a grid column offers, each kept as one CONFIG value.
enum class PickList {
    ArtPages,      // PAGE of the uploads
    Communication, // CHANNEL of the communication
    PayProvider,   // PAYPROV of the payments
};

QString ConfigName(ConfigKey key); // "LOCAL_CURRENCY"
ConfigKey ConfigKeyOf(PickList list);

// The VALUE of the setting; a NULL value or a missing row reads as empty text.
QString ReadConfigText(Connection& connection, ConfigKey key);
QString ReadLocalCurrency(Connection& connection);

// The entries of a pick list: the value split at ";" and nowhere else, so
// blanks stay inside entries ("PayPal (friend)"); a quoted entry may hold ";".
// An empty value gives no entries.
QStringList SplitPickList(const QString& value);
QStringList ReadPickList(Connection& connection, PickList list);
// Rows a pick list's drop-down shows at once.
constexpr int kPickListDropDownRows = 15;

// The formats of the local-amount columns: "#,##0.00 EUR", or "#,##0.00"
// when no local currency is set; edited as "#,##0.00".
QString LocalAmountDisplayFormat(const QString& localCurrency);
QString LocalAmountEditFormat();

} // namespace kestrum
