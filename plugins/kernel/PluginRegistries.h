#pragma once
// The kernel's registries for plug-in kinds that no plug-in of this suite provides yet. They carry their revisions
// so that such plug-ins can check them, and keep what they are given until the kernel ends.

#include "plugins/kernel/PluginRevision.h"

#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace Velt::PluginSystem {

// Revision "1.8": named objects that belong to their plug-in, shaped like the output registry.
class CNamedObjectRegistry {
public:
    static constexpr const char* kRevisionMark = "$Revision: 1.8 $";

    CNamedObjectRegistry() : m_RevisionMark(kRevisionMark), m_Revision(RevisionFromMark(kRevisionMark)) {}

    void Register(const std::string& name, void* object) {
        if (!object)
            return;
        m_Objects[name] = object;
        Registered(name);
    }
    void GetNames(std::list<std::string>& out) const {
        out.clear();
        for (const auto& entry : m_Objects)
            out.push_back(entry.first);
    }
    void* Find(const std::string& name) const {
        auto it = m_Objects.find(name);
        return it == m_Objects.end() ? nullptr : it->second;
    }
    const std::string& GetRevision() const { return m_Revision; }

    boost::signals2::signal<void(const std::string&)> Registered;

private:
    std::map<std::string, void*> m_Objects;
    std::string m_RevisionMark;
    std::string m_Revision;
};

// Revision "1.11": named shared objects and a list of files that the registry removes from the disk when it ends
// (temporary files that plug-ins hand over for cleaning up).
class CSharedObjectRegistry {
public:
    static constexpr const char* kRevisionMark = "$Revision: 1.11 $";

    CSharedObjectRegistry() : m_Revision(RevisionFromMark(kRevisionMark)), m_RevisionMark(kRevisionMark) {}
    ~CSharedObjectRegistry();
    CSharedObjectRegistry(const CSharedObjectRegistry&) = delete;
    CSharedObjectRegistry& operator=(const CSharedObjectRegistry&) = delete;

    void Register(const std::string& name, std::shared_ptr<void> object) {
        m_Objects[name] = std::move(object);
        Registered(name);
    }
    std::shared_ptr<void> Find(const std::string& name) const {
        auto it = m_Objects.find(name);
        return it == m_Objects.end() ? nullptr : it->second;
    }
    void AddFileToRemove(const std::string& path) { m_Files.push_back(path); }
    const std::string& GetRevision() const { return m_Revision; }

    boost::signals2::signal<void(const std::string&)> Registered;
    std::int32_t m_Value = 0;

private:
    std::map<std::string, std::shared_ptr<void>> m_Objects;
    std::string m_Revision;
    std::string m_RevisionMark;
    std::list<std::string> m_Files;
};

// What a validating plug-in works with: named shared objects, the validation levels and a text.
struct CValidationRecord {
    std::map<std::string, std::shared_ptr<void>> m_Objects;
    std::map<std::string, int> m_Levels;
    std::string m_Text;
};

// Revision "1.13": a list of shared objects and one validation record, whose levels are filled at creation.
class CValidationRegistry {
public:
    static constexpr const char* kRevisionMark = "$Revision: 1.13 $";

    CValidationRegistry();

    void Register(std::shared_ptr<void> object) {
        m_Objects.push_back(std::move(object));
        Registered();
    }
    const CValidationRecord& GetValidation() const { return m_Validation; }
    CValidationRecord& GetValidation() { return m_Validation; }
    std::size_t GetObjectCount() const { return m_Objects.size(); }
    const std::string& GetRevision() const { return m_Revision; }

    boost::signals2::signal<void()> Registered;

private:
    std::list<std::shared_ptr<void>> m_Objects;
    CValidationRecord m_Validation;
    std::string m_Revision;
    std::string m_RevisionMark;
};

} // namespace Velt::PluginSystem
