/*
 * Wraps dlopen, dlsym and dlclose around an owning handle: load replaces any earlier library, the
 * Closer closes it when the handle is reset or destroyed, and symbol looks names up in the current
 * one.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <QFile>

namespace kestrum {

void SharedLibrary::Closer::operator()(void* handle) const
{
    dlclose(handle);
}

bool SharedLibrary::load(const QString& path)
{
    // Closes any previous library and clears its error first, so a failed load leaves nothing
    // loaded.
    unload();
    // RTLD_LOCAL keeps one library's symbols from satisfying another's.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        m_error = reason ? QString::fromLocal8Bit(reason) : QString();
        return false;
    }
    m_handle.reset(handle);
    return true;
}

void SharedLibrary::unload()
{
    m_handle.reset();
    m_error.clear();
}

void* SharedLibrary::symbol(const char* name) const
{
    if (!m_handle)
        return nullptr;
    // Clears a pending dlerror text so a dlerror after this lookup reports this lookup only.
    dlerror();
    return dlsym(m_handle.get(), name);
}

} // namespace kestrum
