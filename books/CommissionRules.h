#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/EditableRow.h"
#include "currency/LocalAmount.h"

namespace kestrum {

class Connection;

// The fixed pick list of a commission's events, in workflow order: "idea",
// "c td initcm", "c aw ack", "quote", "c aw sk", "c td feedback", "c aw cont",
// "c aw hires", "fin", "annot", "cancel a", "cancel c", "rejected",
// "postponed a", "postponed c", "on hold a", "on hold c", "upload a",
// "upload c", "upload x".
const QStringList& CommissionEventStates();

// A "quote" event owns quotes; "upload a", "upload c" and "upload x" own
// uploads. Both test the exact spelling the pick list stores.
bool IsQuoteState(const QString& state);
bool IsUploadState(const QString& state);

// Whether an event that owns rows may change its state. From "quote" to
// anything else only while it has no quotes; from a state beginning "upload"
// to one that does not only while it has no uploads ("upload a" to
// "upload c" stays allowed with uploads); every other change is allowed.
bool StateChangeAllowed(Connection& connection, const QString& eventId, const QString& oldState,
                        const QString& newState);

// How an event row is being saved.
enum class EventSave {
    Insert,           // a new event
    Edit,             // the user changed an existing event
    SystemAnnotation, // the program writes the annotation of a quote or upload event
};

// Before a commission event is saved, in this order: ANNOTATION trimmed;
// STATE must be an entry of the pick list, ignoring case, and is stored in the
// list's spelling (else Error "Invalid event type. Please pick one from the
// list."); on a quote or upload event the user may not write the annotation
// (Error "Annotations for Quotes and Uploads are automatically filled. You
// must not edit them." when an existing one changed, "... Please remove the
// annotation you have entered." when a new event has one); an existing event
// may change its state only as StateChangeAllowed says (Error "The event type
// of that row can only be changed from Quote or from Upload during creation
// of the row.").
void ApplyCommissionEventSaveRule(Connection& connection, EditableRow& row, EventSave mode);

// The number of a new quote or upload of an event: one more than the highest
// of the saved rows and of the numbers already given to rows not saved yet
// (so two new rows never share a number); 1 for the first.
int NextQuoteNo(Connection& connection, const QString& eventId, const QList<int>& unsavedNumbers = {});
int NextUploadNo(Connection& connection, const QString& eventId, const QList<int>& unsavedNumbers = {});

// Before a quote is saved: DESCRIPTION trimmed, the currency rule (the
// message for a code that is not three characters, upper case), then the
// local-amount rule at the event's date (0 for a free quote). A failed
// conversion never stops the save; the result tells the window.
LocalAmountResult ApplyQuoteSaveRule(EditableRow& row, const QDateTime& eventDate, const CurrencySettings& settings,
                                     CurrencyConverter& converter);
LocalAmountResult ApplyQuoteSaveRule(Connection& connection, EditableRow& row, const QDateTime& eventDate);

// A pasted upload address loses its first "?upload-successful" (as written),
// then surrounding blanks.
QString CleanUploadUrl(const QString& url);
// Before an upload is saved: PAGE and ANNOTATION trimmed, URL cleaned.
void ApplyUploadSaveRule(EditableRow& row);

} // namespace kestrum
