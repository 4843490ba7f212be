#pragma once

#include <QString>

#include "books/RowRules.h"

class QLabel;

namespace kestrum {

class DataWindow;
class GridPanel;
struct GridDecl;

// A payment grid saves through the books' payment rule, and its status line
// ("sbPaymentNote") says when a payment was saved without a local amount. The
// note is worked out before the row is written and shown once it is.
class PaymentSaveNote {
public:
    // Adds the grid to the window with the rule (trimming as given) as its
    // beforePost and the note as its afterPost.
    GridPanel& addGrid(DataWindow& window, GridDecl grid, PaymentTrim trim);
    QString text() const;

private:
    QLabel* m_label = nullptr;
    QString m_pending;
};

} // namespace kestrum
