/*
 * Collects a mandator's artists or clients from vw_ARTIST into one ArtistSummary and turns it into
 * a line of text. ReadArtistSummary runs one query and hands each row to AddToArtistSummary. That
 * function adds up the counters and parses PAY_STATUS through addPayStatus into per-currency debt
 * and credit maps. ArtistSummaryText then formats both maps through amounts. A window that already
 * holds the rows can call AddToArtistSummary directly, and the sums come out the same as through
 * the query.
 */
#include "books/ArtistSummary.h"

#include <QStringList>

#include <cmath>

#include "db/ConnHelper.h"
#include "db/Variants.h"

namespace kestrum {

namespace {

// One PAY_STATUS of vw_ARTIST: "OKAY", or parts such as "DEBT 12.50 EUR"
// and "CREDIT 3.00 USD" joined by " + ".
void addPayStatus(const QString& status, ArtistSummary& summary)
{
    // Each " + "-separated part is parsed on its own; empty parts left by doubled separators are
    // skipped.
    for (const QString& part : status.split(QStringLiteral(" + "), Qt::SkipEmptyParts)) {
        const QStringList words = part.split(u' ', Qt::SkipEmptyParts);
        // Only "KIND AMOUNT CURRENCY" parts count, e.g. "DEBT 12.50 eur" adds 12.5 to
        // debts["EUR"], because the currency is upper-cased so different spellings merge.
        if (words.size() != 3)
            continue; // "OKAY"
        bool number = false;
        const double amount = words.at(1).toDouble(&number);
        // A non-numeric amount drops the whole part; a first word other than DEBT or CREDIT is
        // ignored as well.
        if (!number)
            continue;
        const QString currency = words.at(2).toUpper();
        if (words.at(0).compare(u"DEBT", Qt::CaseInsensitive) == 0)
            summary.debts[currency] += amount;
        else if (words.at(0).compare(u"CREDIT", Qt::CaseInsensitive) == 0)
            summary.credits[currency] += amount;
    }
}

QString amounts(const QMap<QString, double>& perCurrency)
{
    QStringList parts;
    // QMap iterates in key order, so currencies come out alphabetically.
    for (auto it = perCurrency.cbegin(); it != perCurrency.cend(); ++it) {
        // Sums of two-decimal texts: rounding to cents drops the binary noise.
        const double cents = std::round(it.value() * 100.0) / 100.0;
        // Sums that round to 0.00 are left out, e.g. 0.004; when every currency is left out the
        // text is "none".
        if (cents != 0.0)
            parts << QString::number(cents, 'f', 2) + u' ' + it.key();
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(" + "));
}

} // namespace

ArtistSummary ReadArtistSummary(Connection& connection, const QString& mandatorId, bool isArtist)
{
    ArtistSummary summary;
    // The uploads still due are worked out in the query by subtracting prohibited and finished
    // uploads from the commission count.
    const auto rows = GetTable(connection,
                               QStringLiteral("select PAY_STATUS, COMMISSION_RUNNING, "
                                              "COMMISSION_COUNT - PROHIBIT_A - UPLOADS_A, "
                                              "COMMISSION_COUNT - PROHIBIT_C - UPLOADS_C "
                                              "from vw_ARTIST where MANDATOR_ID = ? and IS_ARTIST = ?"),
                               {mandatorId, isArtist ? 1 : 0});
    for (int row = 0; row < rows->rowCount(); ++row)
        AddToArtistSummary(summary, VariantToStr(rows->value(row, 0)), VariantAsInteger(rows->value(row, 1)),
                           VariantAsInteger(rows->value(row, 2)), VariantAsInteger(rows->value(row, 3)));
    return summary;
}

void AddToArtistSummary(ArtistSummary& summary, const QString& payStatus, qint64 running, qint64 uploadsDueA,
                        qint64 uploadsDueC)
{
    addPayStatus(payStatus, summary);
    summary.running += running;
    summary.uploadsDueA += uploadsDueA;
    summary.uploadsDueC += uploadsDueC;
}

QString ArtistSummaryText(const ArtistSummary& summary)
{
    return QStringLiteral("Debts: %1 | Credits: %2 | Running commissions: %3 | Uploads due: A %4, C %5")
        .arg(amounts(summary.debts), amounts(summary.credits), QString::number(summary.running),
             QString::number(summary.uploadsDueA), QString::number(summary.uploadsDueC));
}

} // namespace kestrum
