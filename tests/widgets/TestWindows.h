/*
 * Provides test windows and a fake main window for the data window tests. FakeHost gives the
 * windows an MDI area, a change notifier and the connection string, and open() runs every window
 * through the same start-up. TestMandatorWindow declares artists, optional clients and payments
 * grids. TestArtistWindow declares one commissions grid for a single artist. Each Init declares
 * all its grids with addGrid before it calls loadGrids.
 */
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "windows/ChangeNotifier.h"
#include "windows/DataWindow.h"
#include "windows/WindowHost.h"

namespace kestrum::fixture {

// The main window as far as data windows need it: an MDI area and a record
// of what was asked of it.
class FakeHost final : public WindowHost {
public:
    // The area is resized and shown right away, so that the sub-windows added later by open() are
    // visible and can be activated and clicked.
    explicit FakeHost(QString connectionString) : m_connectionString(std::move(connectionString))
    {
        area.resize(1000, 700);
        area.show();
    }

    ChangeNotifier notifier;
    QMdiArea area;
    // OpenDbObject requests are stored here as "TABLE:{UUID}", with the id upper-cased, and helps
    // holds the help file names that were asked for.
    QStringList opened;
    QStringList helps;

    // Takes over a window that is not yet started and returns a raw pointer to it. A later close
    // can delete that window, so callers that outlive a close hold it in a QPointer.
    template <typename Window>
    Window* open(std::unique_ptr<Window> owned)
    {
        // The frame owns the window from here on. WA_DeleteOnClose deletes both of them when the
        // frame is closed.
        Window* window = owned.release();
        QMdiSubWindow* frame = area.addSubWindow(window);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        // The connection must come before Init, because Init runs queries on connection(), for
        // example to read the caption.
        window->connectDatabase(m_connectionString);
        window->Init();
        frame->resize(900, 600);
        frame->show();
        area.setActiveSubWindow(frame);
        return window;
    }

    DataWindow* OpenDbObject(const QString& tableName, const QUuid& id) override
    {
        opened.append(tableName + u':' + id.toString(QUuid::WithBraces).toUpper());
        // No window is opened. The call is only recorded, so a test can check which record was
        // asked for.
        return nullptr;
    }
    DataWindow* FindForm(const QUuid&, const QString&) override { return nullptr; }
    void RestoreMdiChild(QWidget*) override {}
    DataWindow* OpenDatabaseForm() override { return nullptr; }
    void ShowHelpWindow(const QString& fileName) override { helps.append(fileName); }
    // Lists the sub-windows in the area's order. A frame whose widget is not a DataWindow is
    // skipped.
    QList<DataWindow*> dataWindows() const override
    {
        QList<DataWindow*> windows;
        for (QMdiSubWindow* frame : area.subWindowList()) {
            if (auto* window = qobject_cast<DataWindow*>(frame->widget()))
                windows.append(window);
        }
        return windows;
    }
    QString connectionString() const override { return m_connectionString; }
    ChangeNotifier& changeNotifier() override { return notifier; }

private:
    QString m_connectionString;
};

// A mandator's window cut down to two grids: artists (editable, deletable,
// opening) and payments (no inserts, a pick list, a local amount). With
// withClients a clients grid between them shares the artists' sort state.
struct TestMandatorOptions {
    bool withClients = false;
    QString startTab; // chosen before the grids load; empty: the first
};

class TestMandatorWindow final : public DataWindow {
public:
    using Options = TestMandatorOptions;

    TestMandatorWindow(WindowHost& host, QString mandatorId, Options options = {})
        : DataWindow(host, QStringLiteral("MandatorForm"),
                     WindowStyle{QColor(222, 184, 135), QColor(), 100, QStringLiteral("Go back to Database"),
                                 QStringLiteral("HELP_MandatorWindow.md")}),
          m_mandatorId(std::move(mandatorId)), m_options(std::move(options))
    {
    }

    bool showsRecord(const QString& kind, const QString& id) const override
    {
        // Matches a MANDATOR or STATISTICS record only when the id is this window's own mandator.
        return (kind == u"MANDATOR" || kind == u"STATISTICS") && id == m_mandatorId;
    }

    // The caption and the local currency are read first, then the grids are declared. The optional
    // start tab is activated before loadGrids, so that tab is the page loadGrids reads.
    void Init() override
    {
        // VariantText turns a null NAME into an empty string, which leaves the caption as just
        // "Mandator ".
        setCaption(QStringLiteral("Mandator ") + VariantText(GetScalar(
            connection(), QStringLiteral("select NAME from MANDATOR where ID = ") + SqlQuote(m_mandatorId))));
        readLocalCurrency();

        addGrid(people(QStringLiteral("Artists"), true));
        if (m_options.withClients)
            addGrid(people(QStringLiteral("Clients"), false));

        GridDecl payments;
        payments.name = QStringLiteral("Payment");
        payments.caption = QStringLiteral("Payments");
        payments.query.select = QStringLiteral("select * from vw_PAYMENT ");
        payments.query.parentWhere = [this] { return QStringLiteral("where MANDATOR_ID = '%1' ").arg(m_mandatorId); };
        payments.query.defaultOrder = QStringLiteral("DATE");
        payments.columns = {QStringLiteral("DATE"), QStringLiteral("ARTIST_OR_CLIENT_NAME"), QStringLiteral("AMOUNT"),
                            QStringLiteral("AMOUNT_LOCAL"), QStringLiteral("PAYPROV")};
        // These indexes follow the columns list: 0 is DATE, 3 is AMOUNT_LOCAL and 4 is PAYPROV.
        payments.columns[0].kind = FieldKind::Date;
        payments.columns[3].localAmount = true;
        payments.columns[4].pickListConfig = PickList::PayProvider;
        payments.refuseInsert = true;
        payments.navButtons = NavFirst | NavPrior | NavNext | NavLast | NavDelete | NavEdit | NavPost | NavCancel;
        payments.deleteTable = QStringLiteral("PAYMENT");
        // With two payments, the grid opens on row 1 instead of row 0.
        payments.startOnLastRow = true;
        addGrid(payments);

        // An empty startTab leaves the first page current.
        if (!m_options.startTab.isEmpty())
            activatePage(m_options.startTab);
        loadGrids();
    }

private:
    // Artists and clients read the same view and differ only in their IS_ARTIST filter after the
    // search text. They share the sort state named "ArtistClient".
    GridDecl people(const QString& name, bool artists)
    {
        GridDecl grid;
        grid.name = name;
        grid.caption = name;
        grid.sortStateName = QStringLiteral("ArtistClient");
        grid.query.select = QStringLiteral("select * from vw_ARTIST ");
        grid.query.parentWhere = [this] { return QStringLiteral("where MANDATOR_ID = '%1' ").arg(m_mandatorId); };
        grid.query.afterSearch = artists ? QStringLiteral("and IS_ARTIST = 1 ") : QStringLiteral("and IS_ARTIST = 0 ");
        grid.query.defaultOrder = QStringLiteral("NAME");
        grid.columns = {QStringLiteral("NAME"), QStringLiteral("STATUS"), QStringLiteral("UPLOADS_A")};
        grid.deleteTable = QStringLiteral("ARTIST");
        grid.openTable = QStringLiteral("ARTIST");
        grid.mainField = QStringLiteral("NAME");
        // A new name shows in the payments at once.
        grid.refreshAfterPost = {QStringLiteral("Payment")};
        // Fills the keys a new row needs: a fresh sequential GUID as ID, this window's mandator,
        // and IS_ARTIST set to 1 for artists and 0 for clients.
        grid.newRecord = [this, artists](DataSet& row) {
            row.setValue(QStringLiteral("ID"), GuidToSql(NewSequentialGuid(connection())));
            row.setValue(QStringLiteral("MANDATOR_ID"), m_mandatorId);
            row.setValue(QStringLiteral("IS_ARTIST"), artists ? 1 : 0);
        };
        // A name is trimmed before it is saved, so " Ann " is stored as "Ann". An empty or blank
        // name throws, and the row is not saved.
        grid.beforePost = [](DataSet& row) {
            const QString name = row.value(QStringLiteral("NAME")).toString().trimmed();
            if (name.isEmpty())
                throw Error(QStringLiteral("Please enter a name."));
            row.setValue(QStringLiteral("NAME"), name);
        };
        return grid;
    }

    static QString VariantText(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }
    QString m_mandatorId;
    Options m_options;
};

// Stands for any window that shows one artist, to see it closed by a delete.
class TestArtistWindow final : public DataWindow {
public:
    TestArtistWindow(WindowHost& host, QString artistId)
        : DataWindow(host, QStringLiteral("ArtistForm"), WindowStyle{QColor(143, 188, 143), QColor(), 100,
                                                                     QStringLiteral("Go back to Mandator"), {}}),
          m_artistId(std::move(artistId))
    {
    }
    bool showsRecord(const QString& kind, const QString& id) const override
    {
        // Matches only an ARTIST record with this window's artist id.
        return kind == u"ARTIST" && id == m_artistId;
    }
    void Init() override
    {
        setCaption(QStringLiteral("Artist"));
        GridDecl commissions;
        commissions.name = QStringLiteral("Commission");
        commissions.query.select = QStringLiteral("select * from vw_COMMISSION ");
        // New rows get the same artist id in newRecord, so a saved commission stays inside this
        // filter.
        commissions.query.parentWhere = [this] { return QStringLiteral("where ARTIST_ID = '%1' ").arg(m_artistId); };
        commissions.query.defaultOrder = QStringLiteral("NAME");
        commissions.columns = {QStringLiteral("NAME")};
        commissions.mainField = QStringLiteral("NAME");
        commissions.newRecord = [this](DataSet& row) {
            row.setValue(QStringLiteral("ARTIST_ID"), m_artistId);
        };
        addGrid(commissions);
        loadGrids();
    }

private:
    QString m_artistId;
};

} // namespace kestrum::fixture
