/*
 * Parses service JSON answers into a RateTable, writes tables back in that same shape, and checks
 * currency codes. parseServiceAnswer serves both fresh answers and cached files, so both pass the
 * same checks. Each accepted rate is finite and positive.
 */
#include "valsora/RateTable.h"

#include <cmath>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "valsora/Valsora.h"

namespace kestrum::valsora {

namespace {

ParsedAnswer failure(int status, const QString& message)
{
    ParsedAnswer answer;
    answer.status = status;
    answer.message = message;
    return answer;
}

} // namespace

// Only exactly three uppercase ASCII letters pass, so callers uppercase codes first.
bool isCurrencyCode(const QString& code)
{
    if (code.size() != 3)
        return false;
    for (const QChar c : code)
        if (c < u'A' || c > u'Z')
            return false;
    return true;
}

std::optional<double> RateTable::rateOf(const QString& currency) const
{
    // The source currency is not stored in the map, so it answers 1 here.
    if (currency == source)
        return 1.0;
    const auto found = rates.find(currency);
    if (found == rates.end())
        return std::nullopt;
    return found->second;
}

ParsedAnswer parseServiceAnswer(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return failure(VALSORA_E_BAD_ANSWER, QStringLiteral("The rate service sent an answer that is not a JSON object."));
    const QJsonObject root = document.object();

    // A missing or non-boolean "success" counts as false. An "error" object makes this
    // VALSORA_E_REFUSED, with its info cut to 300 characters.
    if (!root.value(u"success").toBool(false)) {
        const QJsonObject details = root.value(u"error").toObject();
        if (details.isEmpty())
            return failure(VALSORA_E_BAD_ANSWER, QStringLiteral("The rate service sent an answer without rates."));
        const int code = details.value(u"code").toInt();
        const QString info = details.value(u"info").toString().left(300);
        return failure(VALSORA_E_REFUSED,
                       QStringLiteral("The rate service refused the request (code %1): %2").arg(code).arg(info));
    }

    ParsedAnswer answer;
    // An absent "source" defaults to USD.
    answer.table.source = root.value(u"source").toString(QStringLiteral("USD")).toUpper();
    if (!isCurrencyCode(answer.table.source))
        return failure(VALSORA_E_BAD_ANSWER, QStringLiteral("The rate service named no valid source currency."));
    const QJsonObject quotes = root.value(u"quotes").toObject();
    for (auto it = quotes.begin(); it != quotes.end(); ++it) {
        const QString pair = it.key().toUpper();
        // Keys must be six characters and begin with the source. With source USD, "USDEUR" yields
        // EUR, while "EURUSD" and "USDEURO" are skipped.
        if (pair.size() != 6 || !pair.startsWith(answer.table.source))
            continue;
        const QString currency = pair.mid(3);
        const QJsonValue value = it.value();
        if (!isCurrencyCode(currency) || !value.isDouble())
            continue;
        const double rate = value.toDouble();
        // Zero, negative and non-finite rates are dropped, so rateOf never returns a zero divisor.
        if (std::isfinite(rate) && rate > 0)
            answer.table.rates[currency] = rate;
    }
    if (answer.table.rates.empty())
        return failure(VALSORA_E_BAD_ANSWER, QStringLiteral("The rate service sent an answer without rates."));
    return answer;
}

QByteArray serialiseTable(const RateTable& table)
{
    QJsonObject quotes;
    for (const auto& [currency, rate] : table.rates)
        quotes.insert(table.source + currency, rate);
    QJsonObject root;
    root.insert(QStringLiteral("success"), true);
    root.insert(QStringLiteral("source"), table.source);
    root.insert(QStringLiteral("quotes"), quotes);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace kestrum::valsora
