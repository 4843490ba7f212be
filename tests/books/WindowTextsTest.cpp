/*
 * Checks the text helpers for window titles and for which stored addresses may be handed to the
 * desktop. Titles join fixed words with the given names, and the names are inserted unchanged. In
 * the address cases, only http, https and mailto addresses, written exactly, are openable, in any
 * letter case. Both link helpers must agree on every case.
 */
#include <gtest/gtest.h>

#include "books/WindowTexts.h"
#include "tests/support/TempHome.h"

using namespace kestrum;

TEST(WindowTexts, Titles)
{
    // The mandator name follows a fixed word and one blank; the ampersand is kept as typed.
    EXPECT_EQ(MandatorWindowTitle(QStringLiteral("Studio & Co")), QStringLiteral("Mandator Studio & Co"));
    // The boolean picks the leading word: true gives Artist, and false gives Client, as the next
    // case shows.
    EXPECT_EQ(ArtistWindowTitle(true, QStringLiteral("Ann"), QStringLiteral("Studio")),
              QStringLiteral("Artist Ann for Studio"));
    EXPECT_EQ(ArtistWindowTitle(false, QStringLiteral("100%s"), QStringLiteral("Studio")),
              QStringLiteral("Client 100%s for Studio"))
        << "a name is inserted as it is, never read as a format";
    // Here the boolean picks the joining word instead: true gives by, and false gives for.
    EXPECT_EQ(CommissionWindowTitle(true, QStringLiteral("Ref"), QStringLiteral("Ann")),
              QStringLiteral("Commission Ref by Ann"));
    EXPECT_EQ(CommissionWindowTitle(false, QStringLiteral("Ref"), QStringLiteral("Carl")),
              QStringLiteral("Commission Ref for Carl"));
}

TEST(WindowTexts, OnlyWebAndMailAddressesOpen)
{
    struct Case {
        QString address;
        bool openable;
    };
    // A leading blank, a bare host, a bare mail address, a single slash after the scheme, a
    // non-web scheme and an empty string must all be refused.
    const Case cases[] = {
        {QStringLiteral("https://example.org/ann"), true},
        {QStringLiteral("HTTP://EXAMPLE.ORG"), true},
        {QStringLiteral("mailto:ann@example.org"), true},
        {QStringLiteral("MailTo:ann@example.org"), true},
        {QStringLiteral("example.org"), false},
        {QStringLiteral("ann@example.org"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral(" https://example.org"), false},
        {QStringLiteral("https:/example.org"), false},
        {QString(), false},
    };
    // IsOpenableLink and OpenableLinkUrl must agree: the URL is non-empty exactly when the address
    // is openable. Its scheme is then expected in lower case, even for the upper-case and
    // mixed-case inputs.
    for (const Case& c : cases) {
        EXPECT_EQ(IsOpenableLink(c.address), c.openable) << c.address.toStdString();
        const QUrl url = OpenableLinkUrl(c.address);
        EXPECT_EQ(!url.isEmpty(), c.openable) << c.address.toStdString();
        if (c.openable) {
            EXPECT_TRUE(QStringList({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")})
                            .contains(url.scheme()))
                << c.address.toStdString();
        }
    }
}
