#pragma once

#include <QUuid>

#include "windows/DataWindow.h"
#include "windows/PaymentSaveNote.h"

class QLabel;

namespace kestrum {

// One artist or client of a mandator with its commissions, its payments, its
// own events and the ways to reach it. New commissions, payments, events and
// channels are entered here. Opened through OpenDbObject("ARTIST", id).
class TArtistForm : public DataWindow {
    Q_OBJECT
public:
    explicit TArtistForm(WindowHost& host, QWidget* parent = nullptr);

    QUuid ArtistId;     // set by the opener before Init
    QString ArtistName; // read in Init
    bool IsArtist = true;

    void Init() override;
    bool showsRecord(const QString& kind, const QString& id) const override;

    // The SQL texts of the grids for a search text, as the grids run them.
    QString BuildCommissionQuery(const QString& searchText);
    QString BuildPaymentQuery(const QString& searchText);
    QString BuildArtistEventQuery(const QString& searchText);
    QString BuildCommunicationQuery(const QString& searchText);

    // What the payments' status line says after the last save besides the row count.
    QString paymentNote() const { return m_paymentNote.text(); }

protected:
    void goBack() override; // "<": the Mandator window, on this artist or client

private:
    QString artistKey() const; // ArtistId as the tables hold it
    QString artistWhere() const;
    void declareCommissions();
    void declarePayments();
    void declareArtistEvents();
    void declareCommunication();
    void openCommunication();
    void updateCommunicationOpen();

    PaymentSaveNote m_paymentNote;
};

} // namespace kestrum
