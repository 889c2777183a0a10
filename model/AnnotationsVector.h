#pragma once
// The payloads with which the review pages tell each other what the user selected: a named list of annotations (the
// current selection, in navigation order) and the one annotation to show now. Payloads sent with the immediate
// priority live only during the send; a receiver copies what it keeps.

#include "model/ECGAnnotation.h"

#include <string>
#include <vector>

namespace Velt {

// A named list of annotations; empty name and list when made.
class CAnnotationsVector {
public:
    std::string m_Name;
    std::vector<CECGAnnotationPtr> m_Annotations;
};

// The annotation to show now (null and an empty text when made); the text names the selection it belongs to, as
// "<selection name> ( 1 of <count> )".
class CAnnotationActive {
public:
    std::string m_Text;
    CECGAnnotationPtr m_pAnnotation;
};

} // namespace Velt
