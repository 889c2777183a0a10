#include "IshneTestFiles.h"

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace Velt::Ishne::Test {

namespace fs = std::filesystem;

} // namespace Velt::Ishne::Test

#include <cmath>

namespace Velt::Ishne::Test {

std::ostream& operator<<(std::ostream& out, const SAnn& a) {
    return out << "{" << a.type << ", " << a.start << ", " << a.end << (a.label.empty() ? "" : ", " + a.label) << "}";
}

std::vector<SAnn> TopLevel(const CECGAnnotationSet& set) {
    std::vector<SAnn> list;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it) {
        const CECGAnnotation& a = **it;
        SAnn entry{int(a.GetType()), std::isnan(a.GetStart()) ? -1 : a.GetStart(),
                   std::isnan(a.GetEnd()) ? -1 : a.GetEnd()};
        if (a.GetAnnotationID().IsCustom())
            entry.label = a.GetAnnotationID().GetLabel();
        list.push_back(entry);
    }
    return list;
}

} // namespace Velt::Ishne::Test
