#pragma once

#include <QString>

namespace kestrum {

class Connection;

// The annotation of a commission event that owns quotes or uploads is written
// by the program, never typed: it sums up the event's rows.
//
// Quote event: one part per free flag and currency with the sum of the
// amounts, "Price 150.00 EUR" for prices, "20.00 EUR Free" for free quotes,
// joined by " + ". Upload event: one part per prohibit flag and page with the
// number of uploads, "A (2)", "B (PROHIBITED)", or "PROHIBITED" for a
// prohibited upload without a page, joined by ", ". No rows give "".
//
// Parts stand in a fixed order (not free before free, not prohibited before
// prohibited, then by currency or page), so rewriting an annotation whose rows
// did not change never changes its text. A missing free flag counts as not
// free, as in the payment status. A text longer than the column's 200
// characters is cut to 199 and ends with "…".
QString QuoteAnnotation(Connection& connection, const QString& eventId);
QString UploadAnnotation(Connection& connection, const QString& eventId);

// Rewrites the annotation of every quote event ("quote") or upload event
// (a state beginning "upload") of the database whose stored text differs from
// what its rows give, events without rows getting ""; other rows are not
// written. Needs no window: the backup on exit calls both. Returns the number
// of events written.
int RegnerateQuoteAnnotationAll(Connection& connection);
int RegnerateUploadAnnotationAll(Connection& connection);

// Longest annotation of an event, in characters.
inline constexpr int kEventAnnotationLength = 200;

} // namespace kestrum
