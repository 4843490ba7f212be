/*
 * Holds the checks and normalizations applied to grid rows before they are saved: trimming,
 * currency codes, backup folders, payments and artist events. Each rule writes a field only when
 * its value actually changes. Failures are raised as Error with the user-facing message.
 */
#include "books/RowRules.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "common/Errors.h"
#include "currency/Money.h"
#include "currency/ValsoraConverter.h"

namespace kestrum {

namespace {

const QString kCurrency = QStringLiteral("CURRENCY");
const QString kDate = QStringLiteral("DATE");

// A row's date as the grids hold it ("YYYY-MM-DD HH:MM:SS" text) or as a
// Qt date; invalid when there is none.
QDateTime rowDateTime(const QVariant& value)
{
    // A NULL date yields an invalid QDateTime.
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Text carrying only a date part, or a time in another form, falls back to its first ten
    // characters read as a date, at the start of that day.
    if (!when.isValid())
        when = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")).startOfDay();
    return when;
}

} // namespace

void TrimFields(EditableRow& row, const QStringList& fields)
{
    for (const QString& field : fields) {
        const QVariant value = row.value(field);
        // A NULL is skipped rather than turned into an empty string.
        if (value.isNull())
            continue;
        const QString text = value.toString();
        const QString trimmed = text.trimmed();
        if (trimmed != text)
            row.setValue(field, trimmed);
    }
}

QString CheckedCurrencyCode(const QString& code)
{
    if (code.size() != 3)
        throw Error(QStringLiteral("Invalid currency code. Please enter a valid 3-character code, e.g. USD."));
    return code.toUpper();
}

QString CheckedBackupPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    QString folder = path;
    // mid(1) keeps the slash, so "~/backups" becomes the home folder followed by "/backups", and
    // "~" alone becomes the home folder itself.
    if (folder == u"~" || folder.startsWith(QStringLiteral("~/")))
        folder = QDir::homePath() + folder.mid(1);
    if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        throw Error(QStringLiteral("Directory does not exist! Please enter a valid directory, or leave the value "
                                   "blank for the user directory."));
    return folder;
}

void ApplyCurrencyRule(EditableRow& row)
{
    const QVariant value = row.value(kCurrency);
    // A NULL currency becomes an empty string, which fails the three-character check and raises
    // the currency error.
    const QString text = value.isNull() ? QString() : value.toString();
    const QString code = CheckedCurrencyCode(text);
    if (code != text)
        row.setValue(kCurrency, code);
}

PaymentSaveResult ApplyPaymentSaveRule(EditableRow& row, PaymentTrim trim, const CurrencySettings& settings,
                                       CurrencyConverter& converter)
{
    if (trim == PaymentTrim::ProviderAndAnnotation)
        TrimFields(row, {QStringLiteral("ANNOTATION"), QStringLiteral("PAYPROV")});
    // The currency is checked before the local amount is computed, so a bad code stops the save
    // before any conversion is tried.
    ApplyCurrencyRule(row);
    PaymentSaveResult result;
    result.localAmount = UpdateLocalAmount(row, AmountRowKind::Payment,
                                           DateTimeToSerial(rowDateTime(row.value(kDate))), settings, converter);
    return result;
}

PaymentSaveResult ApplyPaymentSaveRule(Connection& connection, EditableRow& row, PaymentTrim trim)
{
    // Each call builds its own converter and reads the settings afresh from the connection.
    ValsoraConverter converter;
    return ApplyPaymentSaveRule(row, trim, ReadCurrencySettings(connection), converter);
}

const QStringList& ArtistEventStates()
{
    static const QStringList states = {
        QStringLiteral("annot"),   QStringLiteral("offer"),    QStringLiteral("start coop"), QStringLiteral("end coop"),
        QStringLiteral("stopped"), QStringLiteral("hiatus"),   QStringLiteral("inactive"),   QStringLiteral("recover"),
        QStringLiteral("born"),    QStringLiteral("deceased"),
    };
    return states;
}

void ApplyArtistEventSaveRule(EditableRow& row)
{
    TrimFields(row, {QStringLiteral("ANNOTATION")});
    const QString field = QStringLiteral("STATE");
    const QVariant value = row.value(field);
    const QString state = value.isNull() ? QString() : value.toString();
    for (const QString& entry : ArtistEventStates()) {
        // The loop returns at the first entry equal ignoring case. STATE is rewritten only when
        // its spelling differs from the list's.
        if (entry.compare(state, Qt::CaseInsensitive) == 0) {
            if (entry != state)
                row.setValue(field, entry);
            return;
        }
    }
    throw Error(QStringLiteral("Invalid event type. Please pick one from the list."));
}

} // namespace kestrum
