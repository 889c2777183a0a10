#pragma once
// One bound plug-in library. Binding loads the library and looks up the five entry points that every format
// plug-in exports with C linkage; the library stays loaded until the last reference to its CPlugin goes.

#include "platform/os/SharedLibrary.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Velt::PluginSystem {

class CKernel;

// The entry points, as a plug-in library exports them.
using RegisterPluginFunction = bool (*)(CKernel&);
using PluginTextFunction = const char* (*)();

class CPlugin {
public:
    // Loads and binds the library at path. Throws std::runtime_error "Could not load '%s': %s" when the library
    // cannot be loaded, "'%s' is not a valid plugin" when an entry point is missing, and a refusal when the file
    // or its folder could be changed by another user.
    explicit CPlugin(const std::string& path);
    ~CPlugin();
    CPlugin(const CPlugin&) = delete;
    CPlugin& operator=(const CPlugin&) = delete;

    bool Register(CKernel& kernel) const { return m_Register(kernel); }
    const char* GetVersion() const { return m_Version(); }
    const char* GetName() const { return m_Name(); }
    const char* GetInfo() const { return m_Info(); }
    const char* GetAuthor() const { return m_Author(); }

    const std::string& GetFilePath() const { return m_FilePath; }
    std::int32_t GetLoadCount() const { return m_LoadCount; }

private:
    std::string m_FilePath;
    std::int32_t m_LoadCount = 0;
    Velt::Platform::CSharedLibrary m_Library;
    std::function<bool(CKernel&)> m_Register;
    std::function<const char*()> m_Version;
    std::function<const char*()> m_Name;
    std::function<const char*()> m_Info;
    std::function<const char*()> m_Author;
};

// Throws std::runtime_error when the plug-in file, or the folder that holds it, may be changed by a user other than
// the one running the program (or root): loading it would run that user's code with our rights.
void CheckPluginFileOwnership(const std::string& path);

} // namespace Velt::PluginSystem
