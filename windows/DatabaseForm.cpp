/*
 * Builds the root data window with three grids, for mandators, the backup history and the
 * settings, each declared in the constructor through addGrid with lambdas that the grid's data set
 * calls around edit, post, open and delete. Init must run after construction: it asks for and
 * checks the password, and only on success marks the session and loads the grids; otherwise the
 * window is released without its close query. The settings hooks act on a row by its NAME: backup
 * path and currency values are checked, NEW_PASSWORD starts a confirmed password change and
 * deleting it removes the protection. The RunSession is shared: its password is set on a change
 * and cleared on removal.
 */
#include "windows/DatabaseForm.h"

#include <QFileInfo>

#include "books/RowRules.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Password.h"
#include "windows/ConfigValueDelegate.h"
#include "windows/DataGrid.h"
#include "windows/Dialogs.h"
#include "windows/RunSession.h"
#include "windows/WindowHost.h"
#include "windows/core/RowOps.h"

namespace kestrum {

namespace {

// Name of the settings row whose VALUE is a password to set; every comparison with it ignores
// case.
const QString kNewPassword = QStringLiteral("NEW_PASSWORD");

// Leading and trailing blanks go, so "  Smith " becomes "Smith" and an all-blank entry becomes
// empty.
QString trimmedText(const DataSet& row, const QString& field)
{
    return row.value(field).toString().trimmed();
}

// A non-zero searchDelayMs keeps the search box, and the empty goBackHint leaves out the "<"
// button.
WindowStyle databaseStyle()
{
    WindowStyle style;
    style.headColor = QColor(0x8A, 0x2B, 0xE2); // blue-violet
    style.headFontColor = Qt::white;
    style.searchDelayMs = 100;
    style.helpFile = QStringLiteral("HELP_DatabaseWindow.md");
    return style; // no "<" button: there is no level above
}

} // namespace

// The grids are declared here so that their panels exist before Init loads them.
DatabaseForm::DatabaseForm(WindowHost& host, RunSession& session, QWidget* parent)
    : DataWindow(host, QStringLiteral("DatabaseForm"), databaseStyle(), parent), m_session(session)
{
    declareMandators();
    declareBackups();
    declareSettings();
}

void DatabaseForm::declareMandators()
{
    GridDecl grid;
    grid.name = QStringLiteral("Mandator");
    grid.caption = QStringLiteral("Mandators");
    grid.query.select = QStringLiteral("select * from vw_MANDATOR ");
    grid.query.defaultOrder = QStringLiteral("NAME");
    // The view query reads every column, but only NAME is shown; openMandator still reads ID from
    // the row.
    grid.columns = {GridColumn(u"NAME")};
    // With a deleteTable and no onDelete, GridPanel::deleteRow sends a delete through the window's
    // confirmed cascading delete on MANDATOR.
    grid.deleteTable = QStringLiteral("MANDATOR");
    grid.openTable = QStringLiteral("MANDATOR");
    // mainField makes GridPanel::worthKeeping keep a new row on a pending post only when its
    // trimmed NAME is not empty.
    grid.mainField = QStringLiteral("NAME");
    grid.newRecord = [this](DataSet& row) { SetNewRowIds(row, connection()); };
    grid.beforePost = [](DataSet& row) {
        row.setValue(QStringLiteral("NAME"), trimmedText(row, QStringLiteral("NAME")));
    };
    // onOpen takes the place of GridPanel's default open; openTable is still set, and either one
    // is enough for the Open button to be built.
    grid.onOpen = [this] { openMandator(); };
    addGrid(std::move(grid));
}

void DatabaseForm::openMandator()
{
    DataSet& mandators = *panel(QStringLiteral("Mandator")).dataSet();
    // A new row nobody typed into is no mandator yet: it is neither saved nor opened.
    if (mandators.state() == DataSetState::Insert && !mandators.isModified()) {
        Dialogs::instance().beep();
        return;
    }
    // A changed or typed-into new row is saved first, so the mandator window opens on a row that
    // is in the database.
    if (mandators.isEditing())
        mandators.post();
    // With no current row the id stays null and the beep branch is taken.
    const QVariant id = mandators.currentRow() < 0 ? QVariant() : mandators.fieldValue(QStringLiteral("ID"));
    if (id.isNull()) {
        Dialogs::instance().beep();
        return;
    }
    host().OpenDbObject(QStringLiteral("MANDATOR"), QUuid::fromString(id.toString()));
}

void DatabaseForm::declareBackups()
{
    GridDecl grid;
    grid.name = QStringLiteral("TextBackup");
    grid.caption = QStringLiteral("Backups");
    grid.tabName = QStringLiteral("tsTextDumps");
    grid.query.select = QStringLiteral("select BAK_ID, BAK_DATE, BAK_LINES, ANNOTATION, CHECKSUM from vw_BACKUP ");
    grid.query.defaultOrder = QStringLiteral("BAK_ID");
    grid.baseTable = QStringLiteral("BACKUP");
    grid.keyColumn = QStringLiteral("BAK_ID");
    grid.keyField = QStringLiteral("BAK_ID");
    // CHECKSUM is read with the rows but is no column of the grid.
    grid.columns = {GridColumn(u"BAK_ID"), GridColumn(u"BAK_DATE"), GridColumn(u"BAK_LINES"),
                    GridColumn(u"ANNOTATION")};
    grid.readOnlyFields = {QStringLiteral("BAK_ID"), QStringLiteral("BAK_DATE"), QStringLiteral("BAK_LINES"),
                           QStringLiteral("CHECKSUM")};
    // The navigator has no insert or delete button; refuseInsert also aborts an insert from the
    // keyboard with SilentAbort in GridPanel's beforeInsert hook.
    grid.navButtons = NavFirst | NavPrior | NavNext | NavLast | NavEdit | NavPost | NavCancel;
    grid.startOnLastRow = true; // the newest backup is current
    grid.refuseInsert = true;
    // Editing a backup row therefore skips the CheckRowNotDeleted test.
    grid.guardDeletedRows = false;
    grid.beforePost = [](DataSet& row) {
        row.setValue(QStringLiteral("ANNOTATION"), trimmedText(row, QStringLiteral("ANNOTATION")));
    };
    addGrid(std::move(grid));
}

void DatabaseForm::declareSettings()
{
    GridDecl grid;
    grid.name = QStringLiteral("Config");
    grid.caption = QStringLiteral("Settings");
    grid.query.select = QStringLiteral("select * from vw_CONFIG ");
    grid.query.defaultOrder = QStringLiteral("NAME");
    grid.baseTable = QStringLiteral("CONFIG");
    grid.keyColumn = QStringLiteral("NAME");
    grid.keyField = QStringLiteral("NAME");
    GridColumn name(u"NAME");
    name.width = 123;
    GridColumn value(u"VALUE");
    value.width = 200;
    GridColumn help(u"HELP_TEXT");
    help.width = 300;
    grid.columns = {name, value, help};
    // Only VALUE is left editable; NAME is also the key used to find the row again after a
    // requery.
    grid.readOnlyFields = {QStringLiteral("NAME"), QStringLiteral("HELP_TEXT")};
    grid.navButtons = NavFirst | NavPrior | NavNext | NavLast | NavEdit | NavPost | NavCancel;
    grid.refuseInsert = true;
    grid.guardDeletedRows = false;
    grid.beforeEdit = [this](DataSet& row) { ttConfigBeforeEdit(row); };
    grid.beforePost = [this](DataSet& row) { ttConfigBeforePost(row); };
    // onDelete takes the place of the cascading delete in GridPanel::deleteRow, so a delete here
    // only reaches ttConfigBeforeDelete.
    grid.onDelete = [this](DataSet& row) { ttConfigBeforeDelete(row); };
    DataGrid* settings = addGrid(std::move(grid)).grid();
    // The delegate is created with the grid as its parent.
    settings->setItemDelegate(new ConfigValueDelegate(settings));
}

void DatabaseForm::Init()
{
    // The caption is the one the opener set.
    setCaption(windowTitle());
    // The prompt returns nullopt when its dialog is cancelled and the typed text otherwise; the
    // result is kept for passwordAccepted().
    m_passwordAccepted = CheckPassword(connection(), m_session.KestrumZipPassword, [this]() -> std::optional<QString> {
        bool ok = false;
        const QString entered =
            Dialogs::instance().inputText(this, QStringLiteral("Enter password:"), QString(), true, &ok);
        if (!ok)
            return std::nullopt;
        return entered;
    });
    // On refusal no grid is loaded and the window is dropped without asking about pending edits.
    if (!m_passwordAccepted) {
        releaseWithoutCloseQuery();
        return;
    }
    m_session.DatabaseOpenedOnce = true;
    loadGrids();
}

// SilentAbort stops the edit of a READ_ONLY setting before the row enters edit state, with no
// message.
void DatabaseForm::ttConfigBeforeEdit(DataSet& config)
{
    if (config.value(QStringLiteral("READ_ONLY")).toBool())
        throw SilentAbort();
}

// VALUE is trimmed before any check, so the checked path, currency code and password are all
// compared without outer blanks.
void DatabaseForm::ttConfigBeforePost(DataSet& config)
{
    const QString value = trimmedText(config, QStringLiteral("VALUE"));
    config.setValue(QStringLiteral("VALUE"), value);
    const QString name = config.value(QStringLiteral("NAME")).toString();
    if (name.compare(QStringLiteral("BACKUP_PATH"), Qt::CaseInsensitive) == 0) {
        config.setValue(QStringLiteral("VALUE"), CheckedBackupPath(value));
    } else if (name.compare(QStringLiteral("LOCAL_CURRENCY"), Qt::CaseInsensitive) == 0) {
        config.setValue(QStringLiteral("VALUE"), CheckedCurrencyCode(value));
    } else if (name.compare(kNewPassword, Qt::CaseInsensitive) == 0) {
        if (!value.isEmpty())
            setNewPassword(config, value);
    }
}

// Runs inside beforePost, so whatever it leaves in VALUE is what gets saved.
void DatabaseForm::setNewPassword(DataSet& config, const QString& password)
{
    // Only a salted hash is kept and the backups are encrypted with the new
    // password, so a typo would lock the user out for good: it is typed twice.
    bool ok = false;
    const QString repeated =
        Dialogs::instance().inputText(this, QStringLiteral("Repeat the new password:"), QString(), true, &ok);
    // Cancelling the second prompt only clears the value; a typed mismatch also shows a warning.
    // Either way nothing is stored and the row saves empty.
    if (!ok || repeated.trimmed() != password) {
        if (ok)
            Dialogs::instance().warning(this, QStringLiteral("The passwords do not match. The password was not changed."));
        config.setValue(QStringLiteral("VALUE"), QString());
        return;
    }
    // The result of StoreNewPassword picks the message: true shows "Password changed", false shows
    // "Password protection enabled".
    const bool changed = StoreNewPassword(connection(), password);
    Dialogs::instance().information(this, changed ? QStringLiteral("Password changed")
                                                  : QStringLiteral("Password protection enabled"));
    // The session keeps the new password in memory for the rest of the run.
    m_session.KestrumZipPassword = password;
    // The clear password is never stored: the row is saved empty.
    config.setValue(QStringLiteral("VALUE"), QString());
}

void DatabaseForm::ttConfigBeforeDelete(DataSet& config)
{
    // Settings are never deleted; the delete key on NEW_PASSWORD only removes the protection.
    if (config.value(QStringLiteral("NAME")).toString().compare(kNewPassword, Qt::CaseInsensitive) == 0)
        removePassword();
}

// Called from the delete hook of the NEW_PASSWORD row.
void DatabaseForm::removePassword()
{
    if (!IsPasswordProtected(connection())) {
        Dialogs::instance().warning(this, QStringLiteral("Nothing to remove. Database is not password protected."));
        return;
    }
    // The question has Cancel as well, and only Yes goes on; No and Cancel leave the stored hash
    // in place.
    if (Dialogs::instance().question(this, QStringLiteral("Do you really want to disable password protection?"), true)
        != Answer::Yes)
        return;
    // Both the stored hash and the session's password are cleared, in that order.
    RemovePasswordHash(connection());
    m_session.KestrumZipPassword.clear();
    Dialogs::instance().information(this, QStringLiteral("Password protection disabled"));
}

} // namespace kestrum
