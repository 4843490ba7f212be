#pragma once

#include <QUuid>

#include "windows/DataWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace kestrum {

class FolderListView;

// One commission: its events in workflow order, the quotes of the current
// "quote" event and the uploads of the current upload event on the sub-tabs
// below them, and the folder with the commission's files. The annotations of
// quote and upload events are written by the program after every change of
// their rows. Opened through OpenDbObject("COMMISSION", id).
class TCommissionForm : public DataWindow {
    Q_OBJECT
public:
    explicit TCommissionForm(WindowHost& host, QWidget* parent = nullptr);

    QUuid CommissionId; // set by the opener before Init

    void Init() override;
    bool showsRecord(const QString& kind, const QString& id) const override;

    // The SQL texts of the grids (this window has no search text).
    QString BuildCommissionEventQuery(const QString& searchText);
    QString BuildQuoteQuery(const QString& searchText);
    QString BuildUploadQuery(const QString& searchText);

    QString commissionName() const { return CommissionName; }
    QString savedFolder() const { return SavedFolder; }
    // What the window says about the last quote saved without a local amount.
    QString quoteNote() const;

protected:
    void goBack() override; // "<": the Artist/Client window, on this commission
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString commissionKey() const; // CommissionId as the tables hold it
    QString currentEventId() const;
    void buildEventsPage();
    void buildFilesPage();
    void declareEvents();
    void declareQuotes();
    void declareUploads();

    void RegnerateQuoteAnnotation();
    void RegnerateUploadAnnotation();
    void writeAnnotation(const QString& text);
    void openUpload();

    void ShowFolder(const QString& path);
    void selectFolder();
    void saveFolder();
    void openFolder();
    void openFolderItem(const QString& path);

    QString CommissionName;
    QString SavedFolder;
    bool m_writingAnnotation = false; // the program, not the user, writes an event's annotation

    QWidget* m_eventsPage = nullptr;
    QWidget* m_eventsPanel = nullptr;
    QSplitter* m_splitter = nullptr;
    QTabWidget* m_subTabs = nullptr;
    QLabel* m_quoteNote = nullptr;
    QString m_pendingQuoteNote;
    QWidget* m_filesPage = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    FolderListView* m_folderList = nullptr;
};

} // namespace kestrum
