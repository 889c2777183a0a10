#pragma once
// A shared library loaded at run time (dlopen). A library the original names "Name.dll" is "Name.so" here, looked
// up in the same places: a name with a folder is taken as it is, a bare name in the working folder and then the
// executable's folder, never in the system's library folders.

#include <filesystem>
#include <string>

namespace Velt::Platform {

class CSharedLibrary {
public:
    CSharedLibrary() = default;
    explicit CSharedLibrary(const std::filesystem::path& path) { Load(path); }
    ~CSharedLibrary() { Unload(); }
    CSharedLibrary(const CSharedLibrary&) = delete;
    CSharedLibrary& operator=(const CSharedLibrary&) = delete;
    CSharedLibrary(CSharedLibrary&& other) noexcept;
    CSharedLibrary& operator=(CSharedLibrary&& other) noexcept;

    // False, with the loader's message in LastError, when the library cannot be loaded.
    bool Load(const std::filesystem::path& path);
    void Unload();
    bool IsLoaded() const { return m_pHandle != nullptr; }
    // The address of an exported symbol, or null (LastError says why).
    void* Symbol(const std::string& name);
    template <class T> T Function(const std::string& name) { return reinterpret_cast<T>(Symbol(name)); }
    const std::string& LastError() const { return m_LastError; }
    const std::filesystem::path& Path() const { return m_Path; }

    // "Name.dll" -> "Name.so"; other names are kept.
    static std::string LibraryFileName(const std::string& name);
    // Where a library name is looked up (see above); the name itself when nothing is found.
    static std::filesystem::path Resolve(const std::filesystem::path& name);

private:
    void* m_pHandle = nullptr;
    std::filesystem::path m_Path;
    std::string m_LastError;
};

} // namespace Velt::Platform
