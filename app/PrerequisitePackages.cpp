#include "app/PrerequisitePackages.h"

#include <QStringList>

#include "platform/PlatformProbes.h"

namespace kestrum {

QList<PrerequisitePackage> PrerequisitePackages()
{
    // xdg-utils is architecture-independent: one file serves both builds. The
    // digest is the one the Debian 12 archive lists for this file.
    const PackageFile xdgUtils{QStringLiteral("xdg-utils_1.1.3-4.1_all.deb"),
                               QStringLiteral("0e31caa8c34643f7eedb4d373ee61943c09061275b5fa727524fc568d0a9e332")};
    PrerequisitePackage desktopHandler{Component::DesktopHandler,
                                       QStringLiteral("Desktop handler (xdg-utils)"),
                                       QStringLiteral("https://deb.debian.org/debian/pool/main/x/xdg-utils/"),
                                       xdgUtils,
                                       xdgUtils,
                                       true};
    return {desktopHandler};
}

bool ComponentInstalled(Component component)
{
    switch (component) {
    case Component::DesktopHandler:
        return DesktopHandlerInstalled();
    }
    return true;
}

QString RedistDownloadFolder(const PrerequisitePackage& package)
{
    QString folder = qEnvironmentVariable("KESTRUM2_REDIST_URL");
    if (folder.isEmpty())
        folder = package.downloadFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QStringList PackageToolArguments(const QString& packagePath)
{
    // The path is absolute, so apt-get takes it for a file, never for an
    // option or a package name.
    return {QStringLiteral("install"), QStringLiteral("-y"), packagePath};
}

} // namespace kestrum
