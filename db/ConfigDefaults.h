#pragma once

#include <QString>
#include <QStringList>

// The settings of table CONFIG that the installer creates when missing.
namespace kestrum {

struct ConfigKey {
    QString name;
    bool hidden;
};

// The ten keys, in the order the installer creates them.
const QList<ConfigKey>& ConfigKeys();

// Default entries of the three pick lists, in order; stored joined with ";".
QStringList DefaultArtPages();
QStringList DefaultCommunicationChannels();
QStringList DefaultPayProviders();

// Currency code from the user's regional settings ("EUR"), or empty: the
// locale's international code when it is three letters A-Z, else the code
// that CurrencyCodeFromSymbol gives. Never fails.
QString DefaultLocalCurrency();
// The mapping of a symbol: "€" → EUR, "$" → USD, "£" → GBP, "¥" → JPY, else
// the symbol in upper case when that is three letters A-Z, else empty.
QString CurrencyCodeFromSymbol(const QString& symbol);
// Exactly three letters A-Z.
bool IsPlainCurrencyCode(const QString& code);

} // namespace kestrum
