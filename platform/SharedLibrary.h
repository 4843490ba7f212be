#pragma once

#include <memory>

#include <QString>

namespace kestrum {

// One shared object loaded with dlopen, unloaded when the object goes.
// Symbols resolve at load time (RTLD_NOW), so a library with a missing
// dependency fails to load instead of failing on its first call.
class SharedLibrary {
public:
    SharedLibrary() = default;
    explicit SharedLibrary(const QString& path) { load(path); }
    SharedLibrary(SharedLibrary&&) noexcept = default;
    SharedLibrary& operator=(SharedLibrary&&) noexcept = default;

    // False when the file cannot be loaded; errorString() then says why.
    bool load(const QString& path);
    void unload();
    bool isLoaded() const { return m_handle != nullptr; }
    QString errorString() const { return m_error; }

    // The address of an exported symbol, or nullptr when it is not exported.
    void* symbol(const char* name) const;
    template <typename Function>
    Function function(const char* name) const
    {
        return reinterpret_cast<Function>(symbol(name));
    }

private:
    struct Closer {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Closer> m_handle;
    QString m_error;
};

} // namespace kestrum
