#pragma once

#include <QString>

namespace kestrum {

// Files and folders the desktop opens for the program: documents in their
// programs, folders in the file manager (web and mail addresses go through
// OpenLink). Every call goes through here, so tests can record them instead
// of starting anything.
class DesktopService {
public:
    virtual ~DesktopService() = default;

    // An existing file or folder, by its absolute path.
    virtual void openPath(const QString& path) = 0;

    static DesktopService& instance();
    // Replaces the service (tests); nullptr restores the desktop's. Not owned.
    static void setInstance(DesktopService* service);
};

} // namespace kestrum
