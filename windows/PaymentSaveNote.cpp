/*
 * Hooks a payment grid's save so its status label reports a payment saved without a local amount.
 * beforePost applies the payment rule and keeps the note in m_pending; afterPost copies it into
 * the label only once the row is written, so a failed write leaves the previous note showing and
 * an empty note clears it.
 */
#include "windows/PaymentSaveNote.h"

#include <QLabel>

#include "books/BookConfig.h"
#include "books/LocalAmountNote.h"
#include "windows/DataWindow.h"

namespace kestrum {

GridPanel& PaymentSaveNote::addGrid(DataWindow& window, GridDecl grid, PaymentTrim trim)
{
    grid.beforePost = [this, &window, trim](DataSet& row) {
        const PaymentSaveResult result = ApplyPaymentSaveRule(window.connection(), row, trim);
        m_pending = result.localAmountMissing()
                        ? LocalAmountNote(result.localAmount, row.value(QStringLiteral("CURRENCY")).toString(),
                                          ReadLocalCurrency(window.connection()))
                        : QString();
    };
    grid.afterPost = [this](DataSet&) { m_label->setText(m_pending); };
    GridPanel& panel = window.addGrid(std::move(grid));
    m_label = panel.addStatusLabel(QStringLiteral("sbPaymentNote"));
    return panel;
}

QString PaymentSaveNote::text() const
{
    return m_label ? m_label->text() : QString();
}

} // namespace kestrum
