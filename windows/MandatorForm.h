#pragma once

#include <QUuid>

#include "windows/DataWindow.h"
#include "windows/PaymentSaveNote.h"

class QLabel;

namespace kestrum {

// One mandator's books: its artists, its clients, all its commissions and
// payments, and the statistics the plug-ins offer. Artists and clients are
// created here; commissions and payments are only listed (and payments
// corrected). Opened through OpenDbObject("MANDATOR", id).
class TMandatorForm : public DataWindow {
    Q_OBJECT
public:
    explicit TMandatorForm(WindowHost& host, QWidget* parent = nullptr);

    QUuid MandatorId;     // set by the opener before Init
    QString MandatorName; // read in Init

    void Init() override;
    bool showsRecord(const QString& kind, const QString& id) const override;

    // The SQL texts of the grids for a search text, as the grids run them.
    QString BuildArtistClientQuery(bool isArtist, const QString& searchText);
    QString BuildCommissionsQuery(const QString& searchText);
    QString BuildPaymentQuery(const QString& searchText);
    QString BuildStatisticsListQuery(const QString& searchText);

    // What the payments' status line says after the last save besides the row count.
    QString paymentNote() const { return m_paymentNote.text(); }
    // The summary line under the Artists or Clients grid.
    QString summaryText(bool isArtist) const;

protected:
    void goBack() override; // "<": the Database window, on this mandator

private:
    QString mandatorKey() const; // MandatorId as the tables hold it
    QString mandatorWhere() const;
    void declareArtistsOrClients(bool isArtist);
    void declareCommissions();
    void declarePayments();
    void declareStatistics();
    void openStatistic();
    // The summary line; from the rows of the grid just opened where they are the whole tab.
    void showSummary(bool isArtist, const GridPanel* opened = nullptr);

    PaymentSaveNote m_paymentNote;
    QLabel* m_artistsSummary = nullptr;
    QLabel* m_clientsSummary = nullptr;
};

} // namespace kestrum
