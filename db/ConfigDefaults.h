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

// Currency code from the user's regional settings ("EUR"), or empty. Never fails.
QString DefaultLocalCurrency();
// The mapping behind it: "€" → EUR, "$" → USD, "£" → GBP, "¥" → JPY, else the
// symbol in upper case when it has exactly three characters, else empty.
QString CurrencyCodeFromSymbol(const QString& symbol);

} // namespace kestrum
