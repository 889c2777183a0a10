#pragma once
// One change of an annotation made by the template generator: the annotation after and before the change, with
// copies of its children.

#include "model/ECGAnnotation.h"

#include <vector>

namespace Velt::Sordel {

struct CChangesObject {
    CECGAnnotationPtr m_pAnnotation;    // the new state
    CECGAnnotationPtr m_pOldAnnotation; // the old state
    std::vector<CECGAnnotation> m_vChildren;
};

} // namespace Velt::Sordel
