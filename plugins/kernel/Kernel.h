#pragma once
// The plug-in kernel: the one object through which a program reaches its format plug-ins. It loads plug-in
// libraries from single files or whole folders, lets each register a reader or a writer in its registries, keeps
// every library loaded until the kernel ends, and answers questions about the loaded plug-ins. The kernel logs its
// own work, and lends its logger to the plug-ins, under the name "PluginSystem".

#include "logging/Logger.h"
#include "plugins/kernel/InputPluginRegistry.h"
#include "plugins/kernel/OutputPluginRegistry.h"
#include "plugins/kernel/Plugin.h"
#include "plugins/kernel/PluginRegistries.h"
#include "plugins/kernel/ScoreManager.h"

#include <boost/signals2/signal.hpp>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velt::PluginSystem {

// The extension of plug-in libraries; a folder scan never loads any other file.
inline constexpr const char* kPluginExtension = ".so";

class CKernel {
public:
    CKernel();
    ~CKernel();
    CKernel(const CKernel&) = delete;
    CKernel& operator=(const CKernel&) = delete;

    // The process-wide kernel, made on first use and destroyed at process exit.
    static CKernel& Instance();

    // Loads the library at path, or every plug-in library of the folder at path (and of its sub-folders when
    // recurse is set) whose extension matches extension (compared without regard to case; null: any plug-in
    // library). Loading a single file reports every failure as std::runtime_error; a folder reports failures in
    // the log only, unless it offers exactly one candidate.
    void LoadPluginsFromFolder(const std::string& path, const char* extension, bool recurse);
    void LoadPluginsFromFolder(const char* path, const char* extension, bool recurse);

    // Appends the key of every loaded plug-in, in key order, without clearing the list first.
    void GetPluginNames(std::list<std::string>& out) const;
    // The texts of a loaded plug-in's entry points; "Plugin '%s' not loaded" for an unknown key.
    const char* GetPluginVersion(const std::string& key) const;
    const char* GetPluginName(const std::string& key) const;
    const char* GetPluginInfo(const std::string& key) const;
    const char* GetPluginAuthor(const std::string& key) const;
    bool IsPluginLoaded(const std::string& key) const { return m_Plugins.count(key) != 0; }

    // The printable list of loaded plug-ins, each line ended by the separator.
    std::string ListPlugins(const std::string& separator) const;

    Logging::CLogger* GetLogger() { return &m_Logger; }

    CInputPluginRegistry& GetInputRegistry() { return m_InputRegistry; }
    COutputPluginRegistry& GetOutputRegistry() { return m_OutputRegistry; }
    CValidationRegistry& GetValidationRegistry() { return m_ValidationRegistry; }
    CSharedObjectRegistry& GetSharedObjectRegistry() { return m_SharedObjectRegistry; }
    CScoreManager& GetScoreManager() { return m_ScoreManager; }
    CNamedObjectRegistry& GetNamedObjectRegistry() { return m_NamedObjectRegistry; }

    // Fires with the key of a plug-in just added to the plug-in list.
    boost::signals2::signal<void(const std::string&)> PluginAdded;

private:
    const CPlugin& GetPlugin(const std::string& key) const;
    void LoadCandidate(const std::string& key, const char* extension, bool fromFolder, bool onlyCandidate);

    std::map<std::string, std::shared_ptr<CPlugin>> m_Plugins;
    // Libraries whose RegisterPlugin ran but that were not added: whatever they may have handed to a registry
    // keeps its code mapped until the registries are gone.
    std::vector<std::shared_ptr<CPlugin>> m_RetainedPlugins;
    Logging::CLogger m_Logger;
    CValidationRegistry m_ValidationRegistry;     // revision 1.13
    CSharedObjectRegistry m_SharedObjectRegistry; // revision 1.11
    CScoreManager m_ScoreManager;                 // revision 1.38
    CNamedObjectRegistry m_NamedObjectRegistry;   // revision 1.8
    CInputPluginRegistry m_InputRegistry;         // revision 1.4
    COutputPluginRegistry m_OutputRegistry;       // revision 1.6
};

// The process-wide kernel; never null.
CKernel* GetPluginKernel();

// The folder that all keys share, with "\" and "/" taken as the same; empty when they share none or there are no
// keys. Keys that are not paths are left out.
std::string CommonPluginFolder(const std::list<std::string>& keys);
// A version text as lists show it: "$Revision:" becomes the given replacement and " $" goes.
std::string FormatPluginVersion(const std::string& version, const std::string& revisionReplacement = "V.");

} // namespace Velt::PluginSystem
