#pragma once
// The output registry: the writers that output plug-ins registered, keyed by name in byte-wise order. The registry
// does not own them: a writer lives as long as the plug-in library that made it.

#include "plugins/kernel/HolterOutPutInterface.h"

#include <boost/signals2/signal.hpp>

#include <list>
#include <map>
#include <string>

namespace Velt::PluginSystem {

class COutputPluginRegistry {
public:
    static constexpr const char* kRevisionMark = "$Revision: 1.6 $";

    COutputPluginRegistry();
    ~COutputPluginRegistry();
    COutputPluginRegistry(const COutputPluginRegistry&) = delete;
    COutputPluginRegistry& operator=(const COutputPluginRegistry&) = delete;

    // Stores the writer under its name, replacing (not deleting) one stored there before; null is ignored.
    void Register(CHolterOutPutInterface* writer);

    // Clears the list, then appends every writer's name in name order; empty when no writer is loaded.
    void GetNames(std::list<std::string>& out) const;
    // The writer stored under exactly that name, or null.
    CHolterOutPutInterface* Find(const std::string& name) const;

    // Writes the recording with the writer of that name; an unknown name is "Output format %s is not supported".
    void Save(CHolter* holter, const std::string& name, const std::string& path);

    const std::string& GetRevision() const { return m_Revision; }
    const std::string& GetRevisionMark() const { return m_RevisionMark; }

    // Fires with the name of the writer just stored.
    boost::signals2::signal<void(const std::string&)> Registered;

private:
    std::map<std::string, CHolterOutPutInterface*> m_Writers;
    std::string m_RevisionMark;
    std::string m_Revision;
};

} // namespace Velt::PluginSystem
