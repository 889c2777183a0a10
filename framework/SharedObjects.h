#pragma once
// The objects the main program shares with the modules by name, each name declared here once together with the type
// of the value published under it. Publishers and readers go through the typed calls of the communication manager
// (PublishSharedObject, GetSharedObject, FindSharedObject) with these keys, so a name is never written out twice
// and a value is always read with the type it was published with. A new shared object joins the list below.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Velt {
class CFamilyMeasuresManager;
struct LEAD_INVERSION_NODE;
} // namespace Velt
namespace Velt::PluginSystem {
class CKernel;
}
namespace Velt::Graphics {
class CGridOptions;
class CSignalOptions;
class CAnnModesOptions;
} // namespace Velt::Graphics
namespace Velt::Core {
class CShortCutKeys;
class CVeltColorref;
} // namespace Velt::Core
namespace Velt::Sordel {
class CVeltBeatDetectorOptions;
class CVELTRhythmAnalysisOptions;
class CQTAnalysisOptions;
} // namespace Velt::Sordel
namespace Velt::Editing {
struct CDataEditingOptions;
}

namespace Velt::Framework {

// The name of a shared object and the type of the value stored under it.
template <class T> class CSharedKey {
public:
    using ValueType = T;

    constexpr explicit CSharedKey(const char* name) : m_Name(name) {}
    constexpr const char* Name() const { return m_Name; }

private:
    const char* m_Name;
};

// Per annotation type: may the user add it, may the user delete it.
using AnnotationRights = std::map<unsigned, std::pair<bool, bool>>;

namespace SharedObjects {

// The program's name and version text ("Qenda v3.2.0").
inline constexpr CSharedKey<std::string> kQuorvelNameVersion{"QuorvelNameVersion"};
inline constexpr CSharedKey<PluginSystem::CKernel*> kKernel{"Kernel"};
// The configuration folder, ending in "/".
inline constexpr CSharedKey<std::string> kConfigurationPath{"ConfigurationPath"};
inline constexpr CSharedKey<Graphics::CGridOptions*> kGridOptions{"GridOptions"};
inline constexpr CSharedKey<Graphics::CSignalOptions*> kSignalOption{"SignalOption"};
inline constexpr CSharedKey<Graphics::CAnnModesOptions*> kAnnOptions{"AnnOptions"};
inline constexpr CSharedKey<Core::CVeltColorref*> kSelectedRegionColor{"SelectedRegionColor"};
inline constexpr CSharedKey<Velt::Core::CShortCutKeys*> kShortCutKeysMap{"ShortCutKeysMap"};
// The analysis options in force.
inline constexpr CSharedKey<Sordel::CVeltBeatDetectorOptions*> kBeatDetectorOptions{"BeatDetectorOptions"};
inline constexpr CSharedKey<Sordel::CVELTRhythmAnalysisOptions*> kRhythmAnalysisOptions{"RhythmAnalysisOptions"};
inline constexpr CSharedKey<Sordel::CQTAnalysisOptions*> kQTAnalysisOptions{"QTAnalysisOptions"};
// The measure stores of the open recording's families groups, one per group.
inline constexpr CSharedKey<std::vector<CFamilyMeasuresManager>*> kFamiliesMeasuresManager{"FamiliesMeasuresManager"};
// Whether CaseKeeper started the program (a copy, published again after the command line).
inline constexpr CSharedKey<bool> kCalledFromPatientList{"CalledFromPatientList"};
// The channels of the open recording with their inverted flags.
inline constexpr CSharedKey<std::vector<LEAD_INVERSION_NODE>*> kLeadsIndexInversion{"LeadsIndexInversion"};
inline constexpr CSharedKey<Editing::CDataEditingOptions*> kDataEditingOptions{"DataEditingOptions"};
// The annotation rights in force: those of multiday-analysed recordings or the ordinary ones.
inline constexpr CSharedKey<AnnotationRights*> kAnnotationEditingOptions{"AnnotationEditingOptions"};

} // namespace SharedObjects

} // namespace Velt::Framework
