#pragma once
// The payloads of a page's selection: the named list of annotations a page selected (data id 8) and the annotation
// to show first (data id 7). Payloads sent with the immediate priority live only during the send; receivers copy
// what they keep.

#include <memory>
#include <string>
#include <vector>

namespace Velt {
class CECGAnnotation;
}

namespace Velt::Framework {

class CAnnotationsVector {
public:
    std::string name;
    std::vector<std::shared_ptr<Velt::CECGAnnotation>> annotations;
};

class CAnnotationActive {
public:
    // The selection's name followed by " ( 1 of <count> )"; empty when new.
    std::string text;
    Velt::CECGAnnotation* annotation = nullptr;
};

} // namespace Velt::Framework
