/*
 * Holds the save rules for commission events, quotes and uploads, each applied to an EditableRow
 * before it is written. ApplyCommissionEventSaveRule trims the annotation and snaps STATE to the
 * fixed list's spelling. It also guards the generated annotations of quote and upload events and
 * consults StateChangeAllowed, which asks the database through owns whether the event still has
 * child rows. NextQuoteNo and NextUploadNo share nextNo, which combines the highest saved number
 * with numbers already handed to unsaved rows. The quote rule chains trimming, the currency rule
 * and the local-amount update, and the upload rule trims and cleans the URL.
 */
#include "books/CommissionRules.h"

#include <algorithm>

#include "books/RowRules.h"
#include "common/Errors.h"
#include "currency/Money.h"
#include "currency/ValsoraConverter.h"
#include "db/ConnHelper.h"

namespace kestrum {

namespace {

const QString kState = QStringLiteral("STATE");
const QString kAnnotation = QStringLiteral("ANNOTATION");
const QString kQuote = QStringLiteral("quote");

QString text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// A limit 1 existence check: a single child row with this EVENT_ID is enough to make the event an
// owner.
bool owns(Connection& connection, const QString& table, const QString& eventId)
{
    return !GetScalar(connection, QStringLiteral("select ID from ") + table + QStringLiteral(" where EVENT_ID = ? limit 1"),
                      {eventId})
                .isNull();
}

// Example: saved NO values up to 3 give 4, and unsaved numbers {4, 5} give 6; the larger wins, so
// new rows never collide. With no saved rows ifnull yields 1, and an empty unsaved list counts as
// 0.
int nextNo(Connection& connection, const QString& table, const QString& eventId, const QList<int>& unsaved)
{
    const int saved = int(GetScalar(connection,
                                    QStringLiteral("select ifnull(max(NO),0)+1 from ") + table
                                        + QStringLiteral(" where EVENT_ID = ?"),
                                    {eventId})
                              .toLongLong());
    const int pending = unsaved.isEmpty() ? 0 : *std::max_element(unsaved.begin(), unsaved.end()) + 1;
    return std::max(saved, pending);
}

} // namespace

const QStringList& CommissionEventStates()
{
    static const QStringList states = {
        QStringLiteral("idea"),        QStringLiteral("c td initcm"), QStringLiteral("c aw ack"),
        QStringLiteral("quote"),       QStringLiteral("c aw sk"),     QStringLiteral("c td feedback"),
        QStringLiteral("c aw cont"),   QStringLiteral("c aw hires"),  QStringLiteral("fin"),
        QStringLiteral("annot"),       QStringLiteral("cancel a"),    QStringLiteral("cancel c"),
        QStringLiteral("rejected"),    QStringLiteral("postponed a"), QStringLiteral("postponed c"),
        QStringLiteral("on hold a"),   QStringLiteral("on hold c"),   QStringLiteral("upload a"),
        QStringLiteral("upload c"),    QStringLiteral("upload x"),
    };
    return states;
}

bool IsQuoteState(const QString& state)
{
    return state == kQuote;
}

bool IsUploadState(const QString& state)
{
    return state == u"upload a" || state == u"upload c" || state == u"upload x";
}

bool StateChangeAllowed(Connection& connection, const QString& eventId, const QString& oldState,
                        const QString& newState)
{
    // Only two changes are guarded, each needing the matching child table to be empty: leaving
    // "quote", and going from an "upload…" state to one that is not. The prefix test is
    // case-sensitive, matching the list's spellings.
    if (oldState != kQuote) {
        const QString upload = QStringLiteral("upload");
        if (oldState.startsWith(upload) && !newState.startsWith(upload))
            return !owns(connection, QStringLiteral("UPLOAD"), eventId);
        return true;
    }
    if (newState != kQuote)
        return !owns(connection, QStringLiteral("QUOTE"), eventId);
    return true;
}

void ApplyCommissionEventSaveRule(Connection& connection, EditableRow& row, EventSave mode)
{
    TrimFields(row, {kAnnotation});

    const QString typed = text(row.value(kState));
    QString state;
    // The list's entries differ even when case is ignored, so at most one matches, and its
    // spelling replaces the typed one, e.g. "Quote" becomes "quote".
    for (const QString& entry : CommissionEventStates()) {
        if (entry.compare(typed, Qt::CaseInsensitive) == 0)
            state = entry;
    }
    if (state.isEmpty())
        throw Error(QStringLiteral("Invalid event type. Please pick one from the list."));
    // The sub-tabs and the annotation rewrite test the exact spelling.
    if (state != typed)
        row.setValue(kState, state);

    if ((state == kQuote || state.startsWith(QStringLiteral("upload "), Qt::CaseInsensitive))
        && mode != EventSave::SystemAnnotation) {
        const QString annotation = text(row.value(kAnnotation));
        // Both the current annotation (already trimmed above) and the old one are compared
        // trimmed, so changes made only of blanks pass; any other edit on an existing quote or
        // upload event is refused.
        if (mode == EventSave::Edit && annotation != text(row.valueBeforeEdit(kAnnotation)).trimmed())
            throw Error(QStringLiteral(
                "Annotations for Quotes and Uploads are automatically filled. You must not edit them."));
        // A new quote or upload event must arrive with an empty annotation once trimmed.
        if (mode == EventSave::Insert && !annotation.isEmpty())
            throw Error(QStringLiteral("Annotations for Quotes and Uploads are automatically filled. Please remove "
                                       "the annotation you have entered."));
    }

    // New rows skip the change check because they have no children and no earlier state; existing
    // rows are checked with their ID and their state before the edit.
    if (mode != EventSave::Insert
        && !StateChangeAllowed(connection, text(row.value(QStringLiteral("ID"))), text(row.valueBeforeEdit(kState)),
                               state))
        throw Error(QStringLiteral(
            "The event type of that row can only be changed from Quote or from Upload during creation of the row."));
}

int NextQuoteNo(Connection& connection, const QString& eventId, const QList<int>& unsavedNumbers)
{
    return nextNo(connection, QStringLiteral("QUOTE"), eventId, unsavedNumbers);
}

int NextUploadNo(Connection& connection, const QString& eventId, const QList<int>& unsavedNumbers)
{
    return nextNo(connection, QStringLiteral("UPLOAD"), eventId, unsavedNumbers);
}

LocalAmountResult ApplyQuoteSaveRule(EditableRow& row, const QDateTime& eventDate, const CurrencySettings& settings,
                                     CurrencyConverter& converter)
{
    TrimFields(row, {QStringLiteral("DESCRIPTION")});
    // Order matters here: the local-amount update reads the row only after the currency rule has
    // run on it.
    ApplyCurrencyRule(row);
    // The amount is converted at the event's date, passed as a serial number, not at a date of the
    // quote itself.
    return UpdateLocalAmount(row, AmountRowKind::Quote, DateTimeToSerial(eventDate), settings, converter);
}

LocalAmountResult ApplyQuoteSaveRule(Connection& connection, EditableRow& row, const QDateTime& eventDate)
{
    // This overload reads the currency settings from the database and converts with a
    // ValsoraConverter made for this one call.
    ValsoraConverter converter;
    return ApplyQuoteSaveRule(row, eventDate, ReadCurrencySettings(connection), converter);
}

QString CleanUploadUrl(const QString& url)
{
    QString cleaned = url;
    const QString marker = QStringLiteral("?upload-successful");
    // Only the first occurrence is removed, and the match is case-sensitive, e.g. "
    // page/a?upload-successful " becomes "page/a".
    const qsizetype at = cleaned.indexOf(marker);
    if (at >= 0)
        cleaned.remove(at, marker.size());
    return cleaned.trimmed();
}

void ApplyUploadSaveRule(EditableRow& row)
{
    TrimFields(row, {QStringLiteral("PAGE"), kAnnotation});
    const QString field = QStringLiteral("URL");
    const QVariant url = row.value(field);
    // A NULL URL stays NULL instead of becoming empty text.
    if (url.isNull())
        return;
    const QString cleaned = CleanUploadUrl(url.toString());
    // The row is only written when cleaning changed something, so an address that is already clean
    // leaves the row untouched.
    if (cleaned != url.toString())
        row.setValue(field, cleaned);
}

} // namespace kestrum
