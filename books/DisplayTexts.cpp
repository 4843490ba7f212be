/*
 * Builds the display-only columns of the Artists and Clients grids from vw_ARTIST values.
 * ArtistCalculatedValue picks the builder by column name and reads the source columns it needs
 * through the caller's lookup.
 */
#include "books/DisplayTexts.h"

#include "common/Errors.h"
#include "db/Variants.h"

namespace kestrum {

QString RunningText(const QVariant& running, const QVariant& commissionCount)
{
    // Example: running 2 and a count of 7 give "2/7".
    return QString::number(VariantAsInteger(running)) + u'/' + QString::number(VariantAsInteger(commissionCount));
}

QString UploadText(const QVariant& uploads, const QVariant& commissionCount, const QVariant& prohibited)
{
    // Example: 3 uploads, 8 commissions and 2 prohibited give "3/6".
    return QString::number(VariantAsInteger(uploads)) + u'/'
           + QString::number(VariantAsInteger(commissionCount) - VariantAsInteger(prohibited));
}

QVariant LaterDate(const QVariant& first, const QVariant& second)
{
    // A null first value yields the second one, or an empty QVariant when both are null.
    if (first.isNull())
        return second.isNull() ? QVariant() : second;
    if (second.isNull())
        return first;
    // The dates are compared as text; when they are equal the second one is returned.
    return first.toString() > second.toString() ? first : second;
}

QStringList ArtistCalculatedFields()
{
    return {QStringLiteral("RUNNING"), QStringLiteral("UPLOAD_A"), QStringLiteral("UPLOAD_C"),
            QStringLiteral("LAST_UPDATE"), QStringLiteral("FIRST_UPDATE")};
}

bool IsArtistDateField(const QString& field)
{
    return field == u"LAST_UPDATE" || field == u"FIRST_UPDATE";
}

QVariant ArtistCalculatedValue(const QString& field, const FieldLookup& value)
{
    // Turns each literal column name into a QString for the caller's lookup.
    const auto v = [&](const char16_t* name) { return value(QString::fromUtf16(name)); };
    if (field == u"RUNNING")
        return RunningText(v(u"COMMISSION_RUNNING"), v(u"COMMISSION_COUNT"));
    if (field == u"UPLOAD_A")
        return UploadText(v(u"UPLOADS_A"), v(u"COMMISSION_COUNT"), v(u"PROHIBIT_A"));
    if (field == u"UPLOAD_C")
        return UploadText(v(u"UPLOADS_C"), v(u"COMMISSION_COUNT"), v(u"PROHIBIT_C"));
    if (field == u"LAST_UPDATE")
        return LaterDate(v(u"LAST_UPDATE_COMMISSION"), v(u"LAST_UPDATE_ARTISTEVENT"));
    if (field == u"FIRST_UPDATE")
        return LaterDate(v(u"FIRST_UPDATE_COMMISSION"), v(u"FIRST_UPDATE_ARTISTEVENT"));
    // Any name outside the five columns throws, with the name in the message.
    throw Error(QStringLiteral("'%1' is no calculated column of the artists").arg(field));
}

} // namespace kestrum
