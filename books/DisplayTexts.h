#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QVariant>

namespace kestrum {

// The display-only columns of the Artists and Clients grids, worked out from
// the columns of vw_ARTIST. A NULL count counts 0; a NULL date is earlier than
// any date.

// RUNNING: COMMISSION_RUNNING "/" COMMISSION_COUNT, e.g. "2/7".
QString RunningText(const QVariant& running, const QVariant& commissionCount);
// UPLOAD_A and UPLOAD_C: the uploads over the commissions that may be
// uploaded, UPLOADS "/" (COMMISSION_COUNT - PROHIBIT), e.g. "3/6".
QString UploadText(const QVariant& uploads, const QVariant& commissionCount, const QVariant& prohibited);
// LAST_UPDATE and FIRST_UPDATE: the later of the two dates (the latest or
// earliest activity of the commissions and of the artist's own events); the
// one there is when only one is; NULL when neither. Dates are the database's
// "YYYY-MM-DD HH:MM:SS" texts, which sort as they read.
QVariant LaterDate(const QVariant& first, const QVariant& second);

// The five columns by name, for a grid that reads a row's fields through `field`.
using FieldLookup = std::function<QVariant(const QString& field)>;
QStringList ArtistCalculatedFields(); // RUNNING, UPLOAD_A, UPLOAD_C, LAST_UPDATE, FIRST_UPDATE
bool IsArtistDateField(const QString& field); // LAST_UPDATE and FIRST_UPDATE hold dates, the others text
QVariant ArtistCalculatedValue(const QString& field, const FieldLookup& value);

} // namespace kestrum
