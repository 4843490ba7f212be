/*
 * Installs the system packages that are missing and then restarts the program. g_setup lets a
 * ScopedInstallerSetup swap the package table, runner and program file for the duration of a
 * scope; otherwise the real system setup is used. RunPrerequisiteInstaller walks the table and,
 * for each package, calls GetLocalOrDownloadedExe and then the package tool. TemporaryPackage
 * deletes a downloaded file once it has been used.
 */
#include "app/PrerequisiteInstaller.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "common/Errors.h"
#include "platform/BuildInfo.h"
#include "platform/Download.h"
#include "platform/SectorSize.h"
#include "platform/ShellDecorations.h"
#include "platform/ShellExecute.h"
#include "platform/Termination.h"
#include "platform/UserFolders.h"

namespace kestrum {

namespace {

// Null unless a ScopedInstallerSetup is alive; it points at that scope's own copy.
const InstallerSetup* g_setup = nullptr;

const QString kRebootMessage = QStringLiteral("Physical Sector Size changed. Please reboot the computer.");

// A downloaded package is removed once it was installed, or when the run
// stops on the way; a package from ../Redist is never touched.
class TemporaryPackage {
public:
    explicit TemporaryPackage(const TGetLocalOrDownloadedExeResult& exe) : m_exe(exe) {}
    ~TemporaryPackage()
    {
        // Only downloads are removed. The exists check also covers a download that was already
        // deleted.
        if (m_exe.isTemp && QFile::exists(m_exe.filename))
            QFile::remove(m_exe.filename);
    }
    TemporaryPackage(const TemporaryPackage&) = delete;
    TemporaryPackage& operator=(const TemporaryPackage&) = delete;

private:
    TGetLocalOrDownloadedExeResult m_exe;
};

void installPackage(InstallerView& view, const InstallerSetup& setup, const PrerequisitePackage& package)
{
    const TGetLocalOrDownloadedExeResult exe = GetLocalOrDownloadedExe(view, package);
    // From here on, the downloaded file is removed however the function ends, including when the
    // throw below fires.
    const TemporaryPackage cleanup(exe);
    const QStringList arguments = PackageToolArguments(exe.filename);
    const QString tool = QString::fromUtf16(kPackageTool);
    // The package tool's exit code is not looked at: the restarted program
    // probes again and offers the installation once more if it is still missing.
    const int result = setup.run(QStringLiteral("runas"), tool, arguments, QString(), true);
    // A negative runner result means the tool could not be started at all. A non-negative result
    // means it ran, whatever its outcome.
    if (result < 0)
        throw Error(QStringLiteral("The installation could not be started (pkexec %1 %2): %3")
                        .arg(tool, arguments.join(u' '), ShellExecuteErrorText(result)));
}

} // namespace

InstallerSetup InstallerSetup::system()
{
    InstallerSetup setup;
    setup.packages = PrerequisitePackages();
    setup.run = ShellExecuteWait;
    setup.programFile = ProgramFile();
    setup.bitness = ProgramBitness();
    return setup;
}

const InstallerSetup& CurrentInstallerSetup()
{
    // Built on the first call, even when a scoped setup is active at that moment.
    static const InstallerSetup system = InstallerSetup::system();
    return g_setup ? *g_setup : system;
}

ScopedInstallerSetup::ScopedInstallerSetup(const InstallerSetup& setup) : m_previous(g_setup), m_setup(setup)
{
    // Scopes nest: each one restores the setup that was current before it, so they must end in
    // reverse order of creation.
    g_setup = &m_setup;
}

ScopedInstallerSetup::~ScopedInstallerSetup()
{
    g_setup = m_previous;
}

QList<Component> MissingComponents()
{
    QList<Component> missing;
    for (const PrerequisitePackage& package : CurrentInstallerSetup().packages)
        if (!missing.contains(package.component) && !ComponentInstalled(package.component))
            missing.append(package.component);
    return missing;
}

bool FileMatchesSha256(const QString& path, const QString& expected)
{
    if (expected.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read error while hashing counts as a mismatch, just like a file that cannot be opened.
    if (!hash.addData(&file))
        return false;
    // The digest is lower-case hex, so expected is lower-cased before comparing.
    return QString::fromLatin1(hash.result().toHex()) == expected.toLower();
}

TGetLocalOrDownloadedExeResult GetLocalOrDownloadedExe(InstallerView& view, const PrerequisitePackage& package)
{
    const InstallerSetup& setup = CurrentInstallerSetup();
    const PackageFile& file = package.fileFor(setup.bitness);
    TGetLocalOrDownloadedExeResult result;
    const QString local =
        QDir::cleanPath(QFileInfo(setup.programFile).absolutePath() + QStringLiteral("/../Redist/") + file.fileName);
    if (QFileInfo(local).isFile()) {
        // Packages shipped beside the program are as trusted as the program itself.
        result.filename = local;
    } else {
        view.setWaitText(QStringLiteral("Downloading %1...").arg(package.displayName));
        result.filename = GetTempDirectory() + u'/' + file.fileName;
        result.isTemp = true;
        // The file name is percent-encoded, so any character other than letters, digits and -._~
        // is escaped in the URL.
        const QString url = RedistDownloadFolder(package) + QString::fromLatin1(QUrl::toPercentEncoding(file.fileName));
        DownloadProgress* progress = view.showProgress();
        try {
            DownloadFile(url, result.filename, progress);
        } catch (...) {
            // The progress bar is hidden on the failure path too, before the error goes to the
            // caller.
            view.hideProgress();
            throw;
        }
        view.hideProgress();
        if (!FileMatchesSha256(result.filename, file.sha256)) {
            QFile::remove(result.filename);
            throw Error(QStringLiteral("The downloaded file %1 does not have the expected SHA-256 digest. "
                                       "It was deleted and nothing was installed from it.")
                            .arg(file.fileName));
        }
    }
    view.setWaitText(QStringLiteral("Installing %1...").arg(package.displayName));
    return result;
}

InstallerOutcome RunPrerequisiteInstaller(InstallerView& view, const QList<Component>& missing)
{
    const InstallerSetup& setup = CurrentInstallerSetup();
    view.beginWait();
    try {
        for (const PrerequisitePackage& package : setup.packages) {
            if (!missing.contains(package.component))
                continue;
            // A true result from the sector size check stops the run before this package is
            // installed. Packages earlier in the table stay installed.
            if (package.checkSectorSizeFirst && CheckPhysicalSectorSize()) {
                view.warning(kRebootMessage);
                RequestTermination();
                view.endWait();
                return InstallerOutcome::RebootRequested;
            }
            installPackage(view, setup, package);
        }
    } catch (...) {
        // The wait state is ended before any error leaves, as the header promises. The menu stays
        // off.
        view.endWait();
        throw;
    }
    view.endWait();
    // The new instance starts normally and finds the components.
    setup.run(QStringLiteral("open"), setup.programFile, {}, QFileInfo(setup.programFile).absolutePath(), false);
    view.close();
    return InstallerOutcome::Restarted;
}

} // namespace kestrum
