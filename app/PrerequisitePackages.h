#pragma once

#include <QList>
#include <QString>

// The system packages the program may install for itself, in the order the
// installer run installs them.
namespace kestrum {

// What can be missing at run time. The database engine, Qt and the other
// libraries are linked: without them the program does not start at all.
enum class Component {
    DesktopHandler, // xdg-open: web links, mail addresses and folders
};

struct PackageFile {
    QString fileName;
    // SHA-256 of the file, lower-case hex. A downloaded package that does not
    // match it is deleted and never installed.
    QString sha256;
};

struct PrerequisitePackage {
    Component component;
    QString displayName;
    // The web folder that holds fileName; KESTRUM2_REDIST_URL replaces it.
    QString downloadFolder;
    PackageFile amd64;
    PackageFile i386; // the same file as amd64 for architecture-independent packages
    // The disk's sector size is checked before this package is installed.
    bool checkSectorSizeFirst = false;

    // The file for a build of this pointer width (ProgramBitness).
    const PackageFile& fileFor(int bitness) const { return bitness == 32 ? i386 : amd64; }
};

// The table, in installation order.
QList<PrerequisitePackage> PrerequisitePackages();

// Whether the component is there, asked of CurrentPlatformProbes().
bool ComponentInstalled(Component component);

// The folder a package is downloaded from: KESTRUM2_REDIST_URL when set (a
// mirror holding the same file names), else the package's own folder; always
// with a trailing '/'.
QString RedistDownloadFolder(const PrerequisitePackage& package);

// The package tool and its arguments for installing one package file.
inline constexpr char16_t kPackageTool[] = u"apt-get";
QStringList PackageToolArguments(const QString& packagePath);

} // namespace kestrum
