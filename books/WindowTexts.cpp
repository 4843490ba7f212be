/*
 * Builds window titles from names and checks communication and upload addresses before they are
 * handed to the system. A check on the raw text comes first, then a second check on the scheme the
 * URL parser made of it.
 */
#include "books/WindowTexts.h"

#include <QStringList>

#include "common/Errors.h"

namespace kestrum {

QString MandatorWindowTitle(const QString& mandatorName)
{
    return formatMessage(QStringLiteral("Mandator %s"), {mandatorName});
}

QString ArtistWindowTitle(bool isArtist, const QString& artistName, const QString& mandatorName)
{
    return formatMessage(isArtist ? QStringLiteral("Artist %s for %s") : QStringLiteral("Client %s for %s"),
                         {artistName, mandatorName});
}

QString CommissionWindowTitle(bool withArtist, const QString& commissionName, const QString& artistName)
{
    return formatMessage(withArtist ? QStringLiteral("Commission %s by %s") : QStringLiteral("Commission %s for %s"),
                         {commissionName, artistName});
}

bool IsOpenableLink(const QString& address)
{
    // The check is a prefix test on the raw text only; the parse below does the rest.
    for (const QString& scheme : {QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral("mailto:")}) {
        if (address.startsWith(scheme, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool IsWebLink(const QString& address)
{
    return address.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)
           || address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

QUrl WebLinkUrl(const QString& address)
{
    if (!IsWebLink(address))
        return {};
    // TolerantMode accepts loosely typed addresses, so the scheme is checked again on the parsed
    // URL rather than trusted from the prefix.
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https"))
        return {};
    return url;
}

QUrl OpenableLinkUrl(const QString& address)
{
    if (!IsOpenableLink(address))
        return {};
    const QUrl url(address, QUrl::TolerantMode);
    // The parsed scheme decides what the system does with the URL, so it is
    // checked again on what the parser made of the text.
    const QString scheme = url.scheme().toLower();
    // A parse that is invalid or ends up with another scheme gives the empty URL, just as a failed
    // prefix check does.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https" && scheme != u"mailto"))
        return {};
    return url;
}

} // namespace kestrum
