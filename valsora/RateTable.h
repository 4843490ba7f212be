#pragma once

#include <map>
#include <optional>

#include <QByteArray>
#include <QString>

namespace kestrum::valsora {

// The rates of one moment: how many units of each currency one unit of the
// source currency buys.
struct RateTable {
    QString source;
    std::map<QString, double> rates;

    std::optional<double> rateOf(const QString& currency) const;
};

struct ParsedAnswer {
    int status = 0; // a ValsoraStatus
    RateTable table;
    QString message;
};

// Reads an answer of a CurrencyLayer-style service:
//   {"success":true,"source":"USD","quotes":{"USDEUR":0.9,...}}
//   {"success":false,"error":{"code":101,"info":"..."}}
// Entries that are not positive numbers are left out; a table without any
// usable entry is a bad answer.
ParsedAnswer parseServiceAnswer(const QByteArray& body);

// The cache stores a table in the service's own shape, so one reader serves both.
QByteArray serialiseTable(const RateTable& table);

bool isCurrencyCode(const QString& code);

} // namespace kestrum::valsora
