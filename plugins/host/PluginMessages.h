#pragma once

#include <QString>

// The messages of the plug-in host; every %s that names a plug-in is its full path.
namespace kestrum::PluginMessages {

inline QString FailedToLoad() { return QStringLiteral("Failed to load %s"); }
inline QString NotValid() { return QStringLiteral("%s is not a valid KESTRUM2 Statistics Plugin"); }
inline QString FunctionNotFound() { return QStringLiteral("Function %s not found in %s"); }
inline QString CallFailed() { return QStringLiteral("Call to %s failed in %s"); }
// A buffer whose counts run past its end: export, path, what ran past.
inline QString UnreadableAnswer() { return QStringLiteral("%s in %s wrote an answer that cannot be read: %s."); }
// Plug-ins write through connections of their own; an open transaction of
// the caller's would keep them waiting until the busy time-out.
inline QString CalledInTransaction() { return QStringLiteral("Plug-ins cannot be called while a transaction is open."); }

} // namespace kestrum::PluginMessages
