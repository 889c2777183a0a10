#pragma once
// Annotation display options by annotation mode and, where a type needs its own look, by annotation type. The
// options of an annotation are those of its type when present, else those of its mode, else none (not drawn).

#include "graphics/options/AnnOptions.h"
#include "model/AnnotationID.h"
#include "model/AnnotationTypes.h"

#include <map>
#include <string>

namespace Velt::Graphics {

class CAnnModesOptions {
public:
    using ANNOTATION_TYPE = Velt::AnnotationSpecification::ANNOTATION_TYPE;
    using ANNOTATION_MODE = Velt::AnnotationSpecification::ANNOTATION_MODE;

    CAnnModesOptions();
    CAnnModesOptions(const CAnnModesOptions&) = default;
    CAnnModesOptions& operator=(const CAnnModesOptions&) = default;
    ~CAnnModesOptions() = default;

    void Clear();
    // Clear(), then one entry per drawn mode with its standard colours; no type entries.
    void Defaults();

    // Pointers into the maps, valid until the entry is erased or the maps are cleared or assigned; null when absent.
    CAnnOptions* GetOptions(ANNOTATION_MODE mode);
    CAnnOptions* GetOptions(ANNOTATION_TYPE type);
    const CAnnOptions* GetOptions(ANNOTATION_MODE mode) const;
    const CAnnOptions* GetOptions(ANNOTATION_TYPE type) const;
    CAnnOptions* GetOptions(Velt::CAnnotationID id);
    const CAnnOptions* GetOptions(Velt::CAnnotationID id) const;

    void SetOptions(ANNOTATION_TYPE type, const CAnnOptions& options);
    // With alsoTypes, every type of the mode that already has an entry gets a copy too; absent types are not added.
    void SetOptions(ANNOTATION_MODE mode, const CAnnOptions& options, bool alsoTypes);
    void SetDrawCategory(ANNOTATION_MODE mode, bool value, bool alsoTypes);
    void SetSecondaryLabel(ANNOTATION_MODE mode, const std::string& label, bool alsoTypes);
    void RemoveOpts(ANNOTATION_TYPE type);
    void RemoveOpts(ANNOTATION_MODE mode, bool alsoTypes);

    std::map<ANNOTATION_MODE, CAnnOptions> m_mOptMode;
    std::map<ANNOTATION_TYPE, CAnnOptions> m_mOptType;

private:
    // Calls change on every type entry whose type (0 to 140) belongs to mode.
    template <typename Change> void ForEachTypeOfMode(ANNOTATION_MODE mode, Change change);
};

} // namespace Velt::Graphics
