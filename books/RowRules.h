#pragma once

#include <QString>
#include <QStringList>

#include "common/EditableRow.h"
#include "currency/LocalAmount.h"

namespace kestrum {

class Connection;

// Trims the text of each named field. A NULL stays NULL, and a field whose
// text has nothing to trim is not written, so an untouched row stays untouched.
void TrimFields(EditableRow& row, const QStringList& fields);

// The code upper-cased; Error "Invalid currency code. Please enter a valid
// 3-character code, e.g. USD." unless it is exactly three characters long.
// Upper-casing ignores the user's locale: a code typed as "inr" is "INR" in
// every language, never a letter of a Turkish alphabet.
QString CheckedCurrencyCode(const QString& code);
// The same on the row's CURRENCY field.
void ApplyCurrencyRule(EditableRow& row);

// The backup folder as it is saved: empty (the default folder), or an existing
// folder given absolute; "~" and a leading "~/" stand for the home folder and
// are saved expanded. A relative folder would be resolved against wherever the
// program was started, so backups would land somewhere else each run: it is
// refused like a missing one, with Error "Directory does not exist! Please
// enter a valid directory, or leave the value blank for the user directory."
QString CheckedBackupPath(const QString& path);

// Which texts the payment grid trims: the Artist/Client window's grid trims
// PAYPROV and ANNOTATION, the Mandator window's leaves them as typed.
enum class PaymentTrim { None, ProviderAndAnnotation };

struct PaymentSaveResult {
    // What the local-amount rule did; one of the Cleared... results when the
    // amount or currency changed and no local amount could be computed (no
    // local currency, no key, a refused key, no conversion).
    LocalAmountResult localAmount = LocalAmountResult::Unchanged;
    // The row is saved without a local amount for one of those reasons: the
    // window says so.
    bool localAmountMissing() const { return LocalAmountCleared(localAmount); }
};

// Before a payment is saved: the trimming, the currency rule, then the
// local-amount rule at the payment's own DATE. Raises the currency message;
// a failed conversion never stops the save.
PaymentSaveResult ApplyPaymentSaveRule(EditableRow& row, PaymentTrim trim, const CurrencySettings& settings,
                                       CurrencyConverter& converter);
// Settings from CONFIG, conversion by the converter library.
PaymentSaveResult ApplyPaymentSaveRule(Connection& connection, EditableRow& row, PaymentTrim trim);

// The fixed pick list of an artist's or client's own events, in this order:
// "annot", "offer", "start coop", "end coop", "stopped", "hiatus",
// "inactive", "recover", "born", "deceased".
const QStringList& ArtistEventStates();

// Before an artist event is saved: ANNOTATION trimmed; STATE must be an entry
// of the pick list, ignoring case, and is stored in the list's spelling
// ("Born" is saved as "born"); otherwise Error "Invalid event type. Please
// pick one from the list." (an empty STATE too).
void ApplyArtistEventSaveRule(EditableRow& row);

} // namespace kestrum
