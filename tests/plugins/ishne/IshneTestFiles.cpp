#include "IshneTestFiles.h"

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace Velt::Ishne::Test {

namespace fs = std::filesystem;

CTempFolder::CTempFolder() {
    static std::atomic<int> counter{0};
    m_Path = fs::temp_directory_path() /
             ("velt-ishne-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
    fs::remove_all(m_Path);
    fs::create_directories(m_Path);
}

CTempFolder::~CTempFolder() {
    std::error_code ec;
    fs::remove_all(m_Path, ec);
}

std::string CTempFolder::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string CTempFolder::Write(const std::string& name, const std::string& text) const {
    return Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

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
