#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

#include "app/PrerequisitePackages.h"

// The installer run: started as "kestrum2 /installredist" when a component is
// missing, it installs the missing packages (from ../Redist beside the program
// or downloaded and checked), then starts the program again normally. It runs
// as the user; only the package tool runs as the administrator, through
// pkexec. Qt Core only: the window it reports to is an InstallerView.
namespace kestrum {

class DownloadProgress;

// What the installer run shows while it works (the main window).
class InstallerView {
public:
    virtual ~InstallerView() = default;
    // Hourglass and wait label, pending events processed; then the whole main
    // menu off, pending events processed. The menu stays off: this instance ends.
    virtual void beginWait() = 0;
    // A new wait-label text, then pending events are processed.
    virtual void setWaitText(const QString& text) = 0;
    // The progress bar at minimum and position 0, shown; it receives the download's progress.
    virtual DownloadProgress* showProgress() = 0;
    virtual void hideProgress() = 0;
    // Default cursor, wait label hidden, pending events processed.
    virtual void endWait() = 0;
    virtual void warning(const QString& text) = 0;
    // The program was started again: this window closes.
    virtual void close() = 0;
};

using ProgramRunner = std::function<int(const QString& verb, const QString& file, const QStringList& parameters,
                                        const QString& directory, bool wait)>;

// What the installer run uses of the system. Tests install their own table,
// runner and program file with ScopedInstallerSetup.
struct InstallerSetup {
    QList<PrerequisitePackage> packages;
    ProgramRunner run;
    QString programFile;
    int bitness = 64;

    // The real table, ShellExecuteWait, the running program, ProgramBitness.
    static InstallerSetup system();
};

const InstallerSetup& CurrentInstallerSetup();

class ScopedInstallerSetup {
public:
    explicit ScopedInstallerSetup(const InstallerSetup& setup);
    ~ScopedInstallerSetup();
    ScopedInstallerSetup(const ScopedInstallerSetup&) = delete;
    ScopedInstallerSetup& operator=(const ScopedInstallerSetup&) = delete;

private:
    const InstallerSetup* m_previous;
    InstallerSetup m_setup;
};

// The components of the package table that are missing, in table order.
QList<Component> MissingComponents();

struct TGetLocalOrDownloadedExeResult {
    QString filename; // full path of the package file
    bool isTemp = false; // downloaded into the temporary folder; deleted after its installation
};

// The package file for this build: ../Redist/FILE beside the program when it
// is there, else downloaded into GetTempDirectory() ("Downloading NAME...",
// with the progress bar) and checked against its SHA-256 digest. Sets the wait
// label to "Installing NAME..." in both cases. A download that does not match
// its digest is deleted and raises an error.
TGetLocalOrDownloadedExeResult GetLocalOrDownloadedExe(InstallerView& view, const PrerequisitePackage& package);

// True when the file's SHA-256 is the expected lower-case hex digest; an empty
// digest matches nothing.
bool FileMatchesSha256(const QString& path, const QString& expected);

enum class InstallerOutcome {
    Restarted,       // the packages were installed and the program started again
    RebootRequested, // the disk setting changed; the program ends without installing
};

// The installer run for the missing components, in table order. Errors are
// raised after the cursor was reset and the wait label hidden; the menu stays
// disabled and the window open, for the caller to show the error.
InstallerOutcome RunPrerequisiteInstaller(InstallerView& view, const QList<Component>& missing);

} // namespace kestrum
