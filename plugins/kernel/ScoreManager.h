#pragma once
// The score registry (revision "1.38") for plug-ins that compute scores, with its composed scores: a score made of
// up to three named scores and two weights. CComposedSerializator writes the composed scores to a boost archive and
// reads them back.

#include "plugins/kernel/PluginRevision.h"

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velt::PluginSystem {

class CScoreManager {
public:
    static constexpr const char* kRevisionMark = "$Revision: 1.38 $";

    // How the parts of a composed score combine; the values are those the score plug-ins define.
    enum ComposedKind : std::int32_t {};

    struct ComposedScore {
        ComposedKind m_Kind = ComposedKind(0);
        std::string m_FirstName;
        float Weight1 = 0.0f;
        std::string m_SecondName;
        float Weight2 = 0.0f;
        std::string m_ThirdName;

        bool operator==(const ComposedScore&) const = default;

        template <class Archive> void serialize(Archive& archive, const unsigned /*version*/) {
            std::int32_t kind = m_Kind;
            archive& boost::serialization::make_nvp("kind", kind);
            m_Kind = ComposedKind(kind);
            archive& boost::serialization::make_nvp("first", m_FirstName);
            archive& BOOST_SERIALIZATION_NVP(Weight1);
            archive& boost::serialization::make_nvp("second", m_SecondName);
            archive& BOOST_SERIALIZATION_NVP(Weight2);
            archive& boost::serialization::make_nvp("third", m_ThirdName);
        }
    };

    CScoreManager() : m_Revision(RevisionFromMark(kRevisionMark)), m_RevisionMark(kRevisionMark) {}

    std::vector<ComposedScore>& GetComposedScores() { return m_ComposedScores; }
    const std::vector<ComposedScore>& GetComposedScores() const { return m_ComposedScores; }

    void Register(const std::string& name, void* object) {
        if (object)
            m_Objects[name] = object;
    }
    void* Find(const std::string& name) const {
        auto it = m_Objects.find(name);
        return it == m_Objects.end() ? nullptr : it->second;
    }
    const std::string& GetRevision() const { return m_Revision; }

private:
    std::list<std::shared_ptr<void>> m_Entries;
    std::map<std::string, std::shared_ptr<void>> m_Table;
    std::vector<ComposedScore> m_ComposedScores;
    std::list<std::shared_ptr<void>> m_Further;
    std::map<std::string, void*> m_Objects; // not owned
    std::string m_Revision;
    std::string m_RevisionMark;
};

// Saves and loads the composed scores of a score registry; loading replaces the registry's scores.
class CComposedSerializator {
public:
    explicit CComposedSerializator(CScoreManager& manager) : m_Manager(manager) {}

    template <class Archive> void serialize(Archive& archive, const unsigned /*version*/) {
        archive& boost::serialization::make_nvp("ComposedScorers", m_Manager.GetComposedScores());
    }

private:
    CScoreManager& m_Manager;
};

} // namespace Velt::PluginSystem

BOOST_CLASS_VERSION(Velt::PluginSystem::CScoreManager::ComposedScore, 0)
BOOST_CLASS_VERSION(Velt::PluginSystem::CComposedSerializator, 0)
