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
