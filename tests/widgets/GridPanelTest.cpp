// What record windows build on besides the basics: tabs that load when first
// shown, a sort state shared by two grids, grids read anew after a save here
// or in another window, master and detail grids, per-cell rules, run-time
// columns and the delete path.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/WindowFixture.h"
#include "windows/DataGrid.h"
#include "windows/Navigator.h"
#include "windows/core/DataSetModel.h"
#include "windows/core/RowOps.h"

using namespace kestrum;
using fixture::DataWindowTest;
using fixture::FakeHost;
using fixture::TestArtistWindow;
using fixture::TestMandatorWindow;
using test::TestDatabase;

namespace {

QStringList names(const DataSet& set, const QString& field = QStringLiteral("NAME"))
{
    QStringList out;
    for (int row = 0; row < set.rowCount(); ++row)
        out.append(set.value(row, field).toString());
    return out;
}

void activate(DataWindow* window)
{
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    frame->mdiArea()->setActiveSubWindow(frame);
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(DataWindowTest, AStartTabChosenBeforeLoadingIsTheOnlyOneRead)
{
    QPointer<TestMandatorWindow> other = host.open(std::make_unique<TestMandatorWindow>(
        host, mandator, TestMandatorWindow::Options{true, QStringLiteral("Payment")}));
    GridPanel& payments = other->panel(QStringLiteral("Payment"));
    GridPanel& artistsThere = other->panel(QStringLiteral("Artists"));
    GridPanel& clients = other->panel(QStringLiteral("Clients"));
    EXPECT_EQ(other->pageControl()->currentWidget(), &payments);
    EXPECT_TRUE(payments.isLoaded());
    EXPECT_EQ(payments.dataSet()->rowCount(), 2);
    EXPECT_FALSE(artistsThere.dataSet()->isOpen());
    EXPECT_FALSE(clients.dataSet()->isOpen());
    // The start grid is the one shown; it takes input once start-up is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return payments.grid()->isEnabled(); }, 1000));

    // Each tab reads its rows, with its own start steps, when it is first shown.
    other->activatePage(QStringLiteral("Artists"));
    EXPECT_TRUE(artistsThere.isLoaded());
    EXPECT_EQ(names(*artistsThere.dataSet()), (QStringList{u"Ann"_qs, u"Bob"_qs, u"Cy"_qs}));
    EXPECT_EQ(artistsThere.statusText(), QStringLiteral("3 rows   "));
    EXPECT_FALSE(clients.isLoaded());
    other->activatePage(QStringLiteral("Clients"));
    EXPECT_TRUE(clients.isLoaded());
    EXPECT_EQ(clients.dataSet()->rowCount(), 0);
}

TEST_F(DataWindowTest, ArtistsAndClientsShareOneSortStateButReloadOnlyTheClickedGrid)
{
    db.addArtist(mandator, QStringLiteral("Xena"), false);
    db.addArtist(mandator, QStringLiteral("Abe"), false);
    auto* shared = host.open(std::make_unique<TestMandatorWindow>(host, mandator, TestMandatorWindow::Options{true, {}}));
    GridPanel& artistsThere = shared->panel(QStringLiteral("Artists"));
    GridPanel& clients = shared->panel(QStringLiteral("Clients"));
    EXPECT_EQ(&artistsThere.sort(), &clients.sort());

    // Clients were read once, in the default order.
    shared->activatePage(QStringLiteral("Clients"));
    EXPECT_EQ(names(*clients.dataSet()), (QStringList{u"Abe"_qs, u"Xena"_qs}));
    const QString clientSql = clients.dataSet()->sql();

    // Two clicks on the artists' NAME title: descending there, the clients untouched.
    shared->activatePage(QStringLiteral("Artists"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return artistsThere.grid()->isEnabled(); }, 1000));
    QHeaderView* header = artistsThere.grid()->horizontalHeader();
    for (int click = 0; click < 2; ++click)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
    EXPECT_EQ(names(*artistsThere.dataSet()), (QStringList{u"Cy"_qs, u"Bob"_qs, u"Ann"_qs}));
    EXPECT_FALSE(clients.sort().asc);
    EXPECT_EQ(clients.dataSet()->sql(), clientSql);
    EXPECT_EQ(names(*clients.dataSet()), (QStringList{u"Abe"_qs, u"Xena"_qs}));

    // The clients take the order at their next reload: a search there.
    shared->activatePage(QStringLiteral("Clients"));
    QLineEdit* edit = shared->searchEdit();
    QTest::keyClicks(edit, QStringLiteral("e"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(names(*clients.dataSet()), (QStringList{u"Xena"_qs, u"Abe"_qs}));
}

TEST_F(DataWindowTest, ASavedRowRefreshesTheGridsThatShowIt)
{
    GridPanel& payments = window->panel(QStringLiteral("Payment"));
    window->activatePage(QStringLiteral("Payment"));
    ASSERT_EQ(payments.dataSet()->currentRow(), 1);
    payments.dataSet()->first(); // Ann's payment
    EXPECT_EQ(payments.dataSet()->fieldValue(u"ARTIST_OR_CLIENT_NAME"_qs).toString(), u"Ann (Artist)"_qs);
    window->activatePage(QStringLiteral("Artists"));

    clickCell(0, 0);
    type(QStringLiteral("Anna"));
    press(Qt::Key_Down);
    ASSERT_EQ(nameInDb(ann), QStringLiteral("Anna"));
    // Not shown: read anew when it is, on the row it stood on.
    EXPECT_TRUE(payments.isStale());
    window->activatePage(QStringLiteral("Payment"));
    EXPECT_FALSE(payments.isStale());
    EXPECT_EQ(payments.dataSet()->currentRow(), 0);
    EXPECT_EQ(payments.dataSet()->fieldValue(u"ARTIST_OR_CLIENT_NAME"_qs).toString(), u"Anna (Artist)"_qs);
}

TEST_F(DataWindowTest, ChangesInAnotherWindowShowWhenTheUserReturns)
{
    set->setCurrentRow(1); // Bob
    auto* artistWindow = host.open(std::make_unique<TestArtistWindow>(host, ann));
    GridPanel& commissions = artistWindow->panel(QStringLiteral("Commission"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return commissions.grid()->isEnabled(); }, 1000));
    const auto countOfAnn = [&] { return set->value(0, QStringLiteral("COMMISSION_COUNT")).toInt(); };

    // A commission saved in the artist's window.
    commissions.grid()->setFocus();
    press(Qt::Key_Insert);
    type(QStringLiteral("Portrait"));
    press(Qt::Key_Return);
    commissions.navigator()->button(NavPost)->click();
    ASSERT_EQ(db.scalar(u"select count(*) from COMMISSION"_qs).toInt(), 1);
    EXPECT_EQ(countOfAnn(), 0); // the mandator's window has not been back yet
    EXPECT_TRUE(artists->isStale());
    EXPECT_FALSE(commissions.isStale()); // a window's own save does not make it stale

    activate(window);
    EXPECT_EQ(countOfAnn(), 1);
    EXPECT_EQ(set->currentRow(), 1); // still on Bob
    EXPECT_FALSE(artists->isStale());

    // A row being edited here is never read away under the user.
    clickCell(2, 0);
    type(QStringLiteral("Cyd"));
    ASSERT_EQ(set->state(), DataSetState::Edit);
    activate(artistWindow);
    commissions.dataSet()->append();
    commissions.dataSet()->setValue(QStringLiteral("NAME"), QStringLiteral("Sketch"));
    commissions.dataSet()->post();
    activate(window);
    EXPECT_EQ(countOfAnn(), 1);
    EXPECT_EQ(set->state(), DataSetState::Edit);
    EXPECT_TRUE(artists->isStale());
    // Once the edit is over, the next return reads the rows.
    set->post();
    EXPECT_EQ(nameInDb(cy), QStringLiteral("Cyd"));
    activate(artistWindow);
    activate(window);
    EXPECT_EQ(countOfAnn(), 2);
    EXPECT_EQ(set->currentRow(), 2);
}

TEST_F(DataWindowTest, AFailingDeleteChangesNothing)
{
    QPointer<DataWindow> bobWindow = host.open(std::make_unique<TestArtistWindow>(host, bob));
    activate(window);
    ExecSql(db.connection(), u"create trigger KEEP_BOB before delete on ARTIST when old.NAME = 'Bob' "
                             "begin select raise(abort, 'Bob stays'); end"_qs);
    clickCell(1, 0);
    dialogs.answers = {Answer::Yes};
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs.errors, QStringList{u"Bob stays"_qs});
    EXPECT_EQ(db.scalar(u"select count(*) from ARTIST"_qs).toInt(), 3);
    EXPECT_FALSE(set->deletedRows().contains(DeletedRowKey(*set, QStringLiteral("ID"), 1)));
    EXPECT_EQ(set->currentRow(), 1);
    QTest::qWait(20);
    EXPECT_FALSE(bobWindow.isNull()); // windows close only once the delete went through
    EXPECT_FALSE(window->connection().inTransaction());

    // The same row is asked about again and goes once the trigger is gone.
    ExecSql(db.connection(), u"drop trigger KEEP_BOB"_qs);
    dialogs.answers = {Answer::Yes};
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs.questions.size(), 2);
    EXPECT_EQ(db.scalar(u"select count(*) from ARTIST"_qs).toInt(), 2);
    EXPECT_TRUE(set->deletedRows().contains(DeletedRowKey(*set, QStringLiteral("ID"), 1)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bobWindow.isNull(); }, 2000));
}

namespace {

// Artists above and their commissions below, on one tab; the commissions
// follow the current artist. Names starting with "~" cannot be edited, and a
// third grid on a tab of its own shows whatever columns its query has.
class MasterDetailWindow final : public DataWindow {
public:
    MasterDetailWindow(WindowHost& host, QString mandatorId)
        : DataWindow(host, QStringLiteral("MasterDetailForm"), WindowStyle{QColor(95, 158, 160), QColor(), 0, {}, {}}),
          m_mandatorId(std::move(mandatorId))
    {
    }
    void Init() override
    {
        auto* page = new QWidget(pageControl());
        page->setObjectName(QStringLiteral("tsPeople"));
        auto* layout = new QVBoxLayout(page);
        auto* upper = new QWidget(page);
        layout->addWidget(upper);
        sub = new QTabWidget(page);
        layout->addWidget(sub);
        pageControl()->addTab(page, QStringLiteral("People"));

        GridDecl artists;
        artists.name = QStringLiteral("Artists");
        artists.container = upper;
        artists.query.select = QStringLiteral("select * from vw_ARTIST ");
        artists.query.parentWhere = [this] { return QStringLiteral("where MANDATOR_ID = '%1' ").arg(m_mandatorId); };
        artists.query.defaultOrder = QStringLiteral("NAME");
        artists.columns = {QStringLiteral("NAME")};
        artists.cellEditable = [](const DataSet& set, int row, const QString&) {
            return !set.value(row, QStringLiteral("NAME")).toString().startsWith(u'~');
        };
        addGrid(artists);

        GridDecl commissions;
        commissions.name = QStringLiteral("Commission");
        commissions.caption = QStringLiteral("Commissions");
        commissions.pageControl = sub;
        commissions.master = QStringLiteral("Artists");
        commissions.query.select = QStringLiteral("select * from vw_COMMISSION ");
        commissions.query.parentWhere = [this] {
            const DataSet* master = panel(QStringLiteral("Artists")).dataSet();
            return QStringLiteral("where ARTIST_ID = %1 ")
                .arg(SqlQuote(master->currentRow() < 0 ? QString() : master->fieldValue(QStringLiteral("ID")).toString()));
        };
        commissions.query.defaultOrder = QStringLiteral("NAME");
        commissions.columns = {QStringLiteral("NAME")};
        commissions.mainField = QStringLiteral("NAME");
        commissions.newRecord = [this](DataSet& row) {
            row.setValue(QStringLiteral("ARTIST_ID"), panel(QStringLiteral("Artists")).dataSet()->fieldValue(QStringLiteral("ID")));
        };
        addGrid(commissions);

        GridDecl anything;
        anything.name = QStringLiteral("Query");
        anything.columnsFromQuery = true;
        anything.query.select = QStringLiteral("select ID as __ID, NAME, 'x' as MARK from vw_MANDATOR ");
        anything.afterOpen = [](GridPanel& panel) { HideColumnsByPrefix(panel.grid(), QStringLiteral("__")); };
        addGrid(anything);
        loadGrids();
    }
    QTabWidget* sub = nullptr;

private:
    QString m_mandatorId;
};

} // namespace

TEST(GridPanel, ADetailFollowsItsMasterAndRulesAndRunTimeColumnsApply)
{
    FakeDialogs dialogs;
    TestDatabase db;
    FakeHost host{db.connectionString()};
    const QString m = db.addMandator(QStringLiteral("M"));
    const QString ann = db.addArtist(m, QStringLiteral("Ann"));
    const QString bob = db.addArtist(m, QStringLiteral("~Bob"));
    db.addCommission(ann, QStringLiteral("Portrait"));
    db.addCommission(ann, QStringLiteral("Badge"));
    db.addCommission(bob, QStringLiteral("Sketch"));
    auto* window = host.open(std::make_unique<MasterDetailWindow>(host, m));
    DataSet* artists = window->panel(QStringLiteral("Artists")).dataSet();
    GridPanel& commissions = window->panel(QStringLiteral("Commission"));
    DataSet* works = commissions.dataSet();

    ASSERT_TRUE(commissions.isLoaded());
    EXPECT_EQ(names(*works), (QStringList{u"Badge"_qs, u"Portrait"_qs}));
    artists->next();
    EXPECT_EQ(names(*works), QStringList{u"Sketch"_qs});

    // Pending rows of the detail are saved before the master moves on; an
    // untouched new row is dropped.
    works->append();
    works->setValue(QStringLiteral("NAME"), QStringLiteral("Poster"));
    artists->prior();
    EXPECT_EQ(db.scalar(u"select count(*) from COMMISSION where ARTIST_ID = '%1'"_qs.arg(bob)).toInt(), 2);
    EXPECT_EQ(names(*works), (QStringList{u"Badge"_qs, u"Portrait"_qs}));
    works->append();
    artists->next();
    EXPECT_EQ(db.scalar(u"select count(*) from COMMISSION"_qs).toInt(), 4);

    // The rule refuses the "~" row's cells: read-only, painted cream.
    const DataSetModel* model = window->panel(QStringLiteral("Artists")).model();
    EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(1, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->data(model->index(1, 0), DataSetModel::ReadOnlyRole).toBool());

    // Run-time columns: read when the tab is first shown, "__" columns hidden.
    GridPanel& query = window->panel(QStringLiteral("Query"));
    EXPECT_EQ(query.model()->columnCount(), 0);
    window->activatePage(QStringLiteral("Query"));
    ASSERT_EQ(query.model()->columnCount(), 3);
    EXPECT_EQ(query.model()->columns().at(2).field, QStringLiteral("MARK"));
    EXPECT_TRUE(query.grid()->isColumnHidden(0));
    EXPECT_FALSE(query.grid()->isColumnHidden(1));
    EXPECT_EQ(query.model()->data(query.model()->index(0, 1)).toString(), QStringLiteral("M"));
}

namespace {

// Artists above; below them, on tabs of their own, the commissions of artists
// whose name starts with "A" and the payments of those starting with "B".
class SubTabWindow final : public DataWindow {
public:
    SubTabWindow(WindowHost& host, QString mandatorId)
        : DataWindow(host, QStringLiteral("SubTabForm"), WindowStyle{QColor(95, 158, 160), QColor(), 0, {}, {}}),
          m_mandatorId(std::move(mandatorId))
    {
    }
    void Init() override
    {
        auto* page = new QWidget(pageControl());
        auto* layout = new QVBoxLayout(page);
        auto* upper = new QWidget(page);
        layout->addWidget(upper);
        sub = new QTabWidget(page);
        layout->addWidget(sub);
        pageControl()->addTab(page, QStringLiteral("People"));

        GridDecl artists;
        artists.name = QStringLiteral("Artists");
        artists.container = upper;
        artists.query.select = QStringLiteral("select * from vw_ARTIST ");
        artists.query.parentWhere = [this] { return QStringLiteral("where MANDATOR_ID = '%1' ").arg(m_mandatorId); };
        artists.query.defaultOrder = QStringLiteral("NAME");
        artists.columns = {QStringLiteral("NAME")};
        addGrid(artists);
        detail(QStringLiteral("Commission"), QStringLiteral("vw_COMMISSION"), u'A');
        detail(QStringLiteral("Payment"), QStringLiteral("vw_PAYMENT"), u'B');
        loadGrids();
    }
    QString artistId() const
    {
        const DataSet* master = panel(QStringLiteral("Artists")).dataSet();
        return master->currentRow() < 0 ? QString() : master->fieldValue(QStringLiteral("ID")).toString();
    }
    QTabWidget* sub = nullptr;

private:
    void detail(const QString& name, const QString& view, QChar initial)
    {
        GridDecl grid;
        grid.name = name;
        grid.pageControl = sub;
        grid.master = QStringLiteral("Artists");
        grid.shownFor = [initial](const DataSet& master) {
            return master.fieldValue(QStringLiteral("NAME")).toString().startsWith(initial);
        };
        grid.query.select = QStringLiteral("select * from ") + view + u' ';
        grid.query.parentWhere = [this] { return QStringLiteral("where ARTIST_ID = %1 ").arg(SqlQuote(artistId())); };
        grid.query.defaultOrder = QStringLiteral("ID");
        grid.columns = {QStringLiteral("ID")};
        grid.newRecord = [this, name](DataSet& row) {
            row.setValue(QStringLiteral("ARTIST_ID"), artistId());
            if (name == u"Payment") {
                row.setValue(QStringLiteral("DATE"), QStringLiteral("2024-01-01 00:00:00"));
                row.setValue(QStringLiteral("CURRENCY"), QStringLiteral("EUR"));
            }
        };
        addGrid(grid);
    }
    QString m_mandatorId;
};

} // namespace

TEST(GridPanel, ADetailTabShowsOnlyForTheMasterRowsItBelongsTo)
{
    FakeDialogs dialogs;
    TestDatabase db;
    FakeHost host{db.connectionString()};
    const QString m = db.addMandator(QStringLiteral("M"));
    const QString ann = db.addArtist(m, QStringLiteral("Ann"));
    db.addArtist(m, QStringLiteral("Bob"));
    db.addArtist(m, QStringLiteral("Cy"));
    db.addCommission(ann, QStringLiteral("Portrait"));
    auto* window = host.open(std::make_unique<SubTabWindow>(host, m));
    DataSet* artists = window->panel(QStringLiteral("Artists")).dataSet();
    GridPanel& commissions = window->panel(QStringLiteral("Commission"));
    GridPanel& payments = window->panel(QStringLiteral("Payment"));
    QTabWidget* sub = window->sub;
    const auto shown = [&](GridPanel& panel) {
        return sub->isTabVisible(sub->indexOf(&panel)) && panel.isShown();
    };

    // Ann: only the commissions, read; the payments are neither shown nor read.
    EXPECT_TRUE(shown(commissions));
    EXPECT_FALSE(shown(payments));
    EXPECT_EQ(commissions.dataSet()->rowCount(), 1);
    EXPECT_FALSE(payments.isLoaded());
    // Bob: the payments tab, made current.
    artists->next();
    EXPECT_FALSE(shown(commissions));
    EXPECT_TRUE(shown(payments));
    EXPECT_EQ(sub->currentWidget(), &payments);
    EXPECT_TRUE(payments.isLoaded());
    // Cy: no tab and no page at all.
    artists->next();
    EXPECT_FALSE(shown(commissions));
    EXPECT_FALSE(shown(payments));
    // Renamed and saved, the row shows the tab it now belongs to without moving.
    artists->edit();
    artists->setValue(QStringLiteral("NAME"), QStringLiteral("Bea"));
    artists->post();
    EXPECT_TRUE(shown(payments));

    // A master row and its detail rows are never edited at once: starting
    // one saves the other first.
    payments.dataSet()->append();
    payments.dataSet()->setValue(QStringLiteral("AMOUNT"), 12.5);
    artists->edit();
    EXPECT_EQ(payments.dataSet()->state(), DataSetState::Browse);
    EXPECT_EQ(db.scalar(u"select count(*) from PAYMENT"_qs).toInt(), 1);
    artists->setValue(QStringLiteral("NAME"), QStringLiteral("Bella"));
    payments.dataSet()->edit();
    EXPECT_EQ(artists->state(), DataSetState::Browse);
    EXPECT_EQ(db.scalar(u"select count(*) from ARTIST where NAME = 'Bella'"_qs).toInt(), 1);
    payments.dataSet()->cancel();
    artists->edit();
    artists->setValue(QStringLiteral("NAME"), QStringLiteral("Bo"));
    payments.dataSet()->append();
    EXPECT_EQ(db.scalar(u"select count(*) from ARTIST where NAME = 'Bo'"_qs).toInt(), 1);
    payments.dataSet()->cancel();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'|').toStdString();
}
