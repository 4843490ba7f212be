/*
 * Supplies the defaults the installer writes into table CONFIG: a fixed list of keys with their
 * hidden flags, the default entries of three pick lists, and a local currency code. The currency
 * code comes from the platform's regional settings through CurrentPlatformProbes. The locale's own
 * code is tried first and the currency symbol second, and both results go through the same
 * three-letter test that IsPlainCurrencyCode applies. Each function stands alone and keeps no
 * state beyond the list of keys, which is built once.
 */
#include "db/ConfigDefaults.h"

#include <algorithm>

#include "platform/PlatformProbes.h"

namespace kestrum {

const QList<ConfigKey>& ConfigKeys()
{
    // A function-local static is built once on the first call, and every caller gets a reference
    // to that same list. The second member is ConfigKey::hidden, true here only for DB_VERSION,
    // INSTALL_ID and PASSWORD_HASHED.
    static const QList<ConfigKey> keys = {
        {QStringLiteral("BACKUP_PATH"), false},
        {QStringLiteral("CURRENCY_LAYER_API_KEY"), false},
        {QStringLiteral("DB_VERSION"), true},
        {QStringLiteral("INSTALL_ID"), true},
        {QStringLiteral("LOCAL_CURRENCY"), false},
        {QStringLiteral("NEW_PASSWORD"), false},
        {QStringLiteral("PASSWORD_HASHED"), true},
        {QStringLiteral("PICKLIST_ARTPAGES"), false},
        {QStringLiteral("PICKLIST_COMMUNICATION"), false},
        {QStringLiteral("PICKLIST_PAYPROVIDER"), false},
    };
    return keys;
}

QStringList DefaultArtPages()
{
    // Each call builds a new list, so a caller may change its copy without affecting later calls.
    return {
        QStringLiteral("DeviantArt"), QStringLiteral("FurAffinity"), QStringLiteral("Imgur"),
        QStringLiteral("Inkbunny"),   QStringLiteral("mastodon.art"), QStringLiteral("Pixiv"),
        QStringLiteral("Sheezy"),     QStringLiteral("SoFurry"),     QStringLiteral("Transfur"),
        QStringLiteral("Tumblr"),     QStringLiteral("Weasyl"),
    };
}

QStringList DefaultCommunicationChannels()
{
    return {
        QStringLiteral("(Other)"),
        QStringLiteral("Alias"),
        QStringLiteral("Bank account"),
        QStringLiteral("battle.net"),
        QStringLiteral("Birthday"),
        QStringLiteral("Bluesky"),
        QStringLiteral("Boosty"),
        QStringLiteral("Credit Card"),
        QStringLiteral("DeviantArt"),
        QStringLiteral("Discord"),
        QStringLiteral("donationalerts"),
        QStringLiteral("EasyBusy / EasyStaff / EasyStarter"),
        QStringLiteral("E-Mail"),
        QStringLiteral("Facebook"),
        QStringLiteral("F-List"),
        QStringLiteral("Full name"),
        QStringLiteral("FurAffinity"),
        QStringLiteral("Furry Network"),
        QStringLiteral("Gender"),
        QStringLiteral("Google Hangouts"),
        QStringLiteral("Hipolink"),
        QStringLiteral("ICQ"),
        QStringLiteral("IMVU"),
        QStringLiteral("InkBunny"),
        QStringLiteral("Instagram"),
        QStringLiteral("Ko-Fi"),
        QStringLiteral("Language"),
        QStringLiteral("Location / Postal"),
        QStringLiteral("Minecraft"),
        QStringLiteral("Nickname"),
        QStringLiteral("Patreon"),
        QStringLiteral("PayPal"),
        QStringLiteral("Phone (mobile)"),
        QStringLiteral("Phone (private)"),
        QStringLiteral("Phone (work)"),
        QStringLiteral("Picarto"),
        QStringLiteral("PlayStationNetwork"),
        QStringLiteral("QQ"),
        QStringLiteral("Reddit"),
        QStringLiteral("Skype"),
        QStringLiteral("SoFurry"),
        QStringLiteral("Spotify"),
        QStringLiteral("Steam"),
        QStringLiteral("Switch Friend Code"),
        QStringLiteral("Telegram"),
        QStringLiteral("Time Zone"),
        QStringLiteral("toyhou.se"),
        QStringLiteral("Tumblr"),
        QStringLiteral("Twitch"),
        QStringLiteral("Twitter"),
        QStringLiteral("URL"),
        QStringLiteral("VK"),
        QStringLiteral("Weasyl"),
        QStringLiteral("Website"),
        QStringLiteral("WhatsApp"),
        QStringLiteral("WiiU Friend Code"),
        QStringLiteral("Xbox Live"),
        QStringLiteral("YouTube"),
    };
}

QStringList DefaultPayProviders()
{
    // Entries may contain spaces, dots, slashes and parentheses; none of them contains ";".
    return {
        QStringLiteral("Boosty"),
        QStringLiteral("donationalerts"),
        QStringLiteral("EasyBusy / EasyStaff / EasyStarter"),
        QStringLiteral("Etsy"),
        QStringLiteral("hipolink.me"),
        QStringLiteral("Mastercard"),
        QStringLiteral("Patreon"),
        QStringLiteral("Payoneer"),
        QStringLiteral("PayPal"),
        QStringLiteral("PayPal (customs)"),
        QStringLiteral("PayPal (friend)"),
        QStringLiteral("PayPal (invoice)"),
        QStringLiteral("paypal.me"),
        QStringLiteral("PaySend"),
        QStringLiteral("Second Life"),
        QStringLiteral("SEPA/Wiretransfer"),
    };
}

bool IsPlainCurrencyCode(const QString& code)
{
    // Only ASCII capitals pass, compared as QChar code units: "EUR" passes, while "eur", "EU",
    // "EURO" and "ÄBC" are refused.
    return code.size() == 3 &&
           std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
}

QString CurrencyCodeFromSymbol(const QString& symbol)
{
    // The symbol is kept as the starting value, so anything other than the four mapped symbols
    // falls through to the upper-case test.
    QString code = symbol;
    if (symbol == u"€")
        code = QStringLiteral("EUR");
    else if (symbol == u"$")
        code = QStringLiteral("USD");
    else if (symbol == u"£")
        code = QStringLiteral("GBP");
    else if (symbol == u"¥")
        code = QStringLiteral("JPY");
    // Upper-casing lets a lower-case code such as "usd" come out as "USD".
    code = code.toUpper();
    // A symbol such as "kr." or "руб" has three characters and is no code.
    return IsPlainCurrencyCode(code) ? code : QString();
}

QString DefaultLocalCurrency()
{
    // Any exception from the probes, of any type, becomes an empty result, so a caller never has
    // to handle a failure here.
    try {
        const PlatformProbes& probes = CurrentPlatformProbes();
        // The locale's international code names the currency exactly, where
        // a symbol is shared ("kr." for DKK, NOK and SEK) or no code at all.
        const QString code = probes.regionalCurrencyCode();
        // For example, a locale code of "SEK" is returned as it is, and the symbol is never read.
        if (IsPlainCurrencyCode(code))
            return code;
        // For example, an empty code with the symbol "€" gives "EUR", and the symbol "Fr." becomes
        // "FR.", which fails the test and gives an empty string.
        return CurrencyCodeFromSymbol(probes.regionalCurrencySymbol());
    } catch (...) {
        return {};
    }
}

} // namespace kestrum
