#pragma once

#include <QString>

namespace kestrum {

// What the main window keeps for one run of the program and the Database
// window updates: the clear password (memory only) and whether a Database
// window passed the password check, which is what lets the exit backup run.
struct RunSession {
    QString KestrumZipPassword;
    bool DatabaseOpenedOnce = false;
};

} // namespace kestrum
