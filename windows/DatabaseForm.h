#pragma once

#include "windows/DataWindow.h"

namespace kestrum {

struct RunSession;

// The first data window and the root of navigation: mandators, the backup
// history and the settings. Opening it asks for the password when one is set.
class DatabaseForm : public DataWindow {
    Q_OBJECT
public:
    DatabaseForm(WindowHost& host, RunSession& session, QWidget* parent = nullptr);

    // Checks the password, then loads the three grids. When the password
    // prompt is cancelled the window closes itself and Init returns false.
    void Init() override;
    bool passwordAccepted() const { return m_passwordAccepted; }

private:
    void declareMandators();
    void declareBackups();
    void declareSettings();
    // Double-click, Enter and "Open" on the Mandators grid.
    void openMandator();

    // Settings grid rules.
    void ttConfigBeforeEdit(DataSet& config);
    void ttConfigBeforePost(DataSet& config);
    void ttConfigBeforeDelete(DataSet& config);
    void setNewPassword(DataSet& config, const QString& password);
    void removePassword();

    RunSession& m_session;
    bool m_passwordAccepted = false;
};

} // namespace kestrum
