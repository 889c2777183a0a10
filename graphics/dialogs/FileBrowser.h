#pragma once
// The file open and save chooser of the programs: hands the chosen files back as paths together with their
// folder. The selection is the chooser's own list of chosen files, so names of any form (apostrophes, spaces) and
// selections of any length come back complete.

#include "platform/ui/FileDialog.h"

#include <boost/filesystem/path.hpp>

#include <iterator>
#include <vector>

namespace Velt::Graphics {

class CFileBrowser : public Velt::Platform::CFileDialog {
public:
    static constexpr unsigned long DefaultFlags = 0x81206;

    // open, default extension, initial file name, flags, filter ("CSV File(*.csv)|*.csv||"), initial folder,
    // parent; null pointers leave a setting unset.
    CFileBrowser(bool open, const char* defaultExtension, const char* fileName, unsigned long flags, const char* filter,
                 const char* initialFolder, Velt::Platform::CWnd* parent = nullptr);

    const boost::filesystem::path* begin() const { return m_Chosen.data(); }
    const boost::filesystem::path* end() const { return m_Chosen.data() + m_Chosen.size(); }
    std::reverse_iterator<const boost::filesystem::path*> rbegin() const {
        return std::reverse_iterator<const boost::filesystem::path*>(end());
    }
    std::reverse_iterator<const boost::filesystem::path*> rend() const {
        return std::reverse_iterator<const boost::filesystem::path*>(begin());
    }
    unsigned size() const { return static_cast<unsigned>(m_Chosen.size()); }
    const boost::filesystem::path& directory() const { return m_Directory; }

protected:
    bool OnFileNameOK() override;
    void PopulateSelection();

private:
    std::vector<boost::filesystem::path> m_Chosen;
    boost::filesystem::path m_Directory;
};

} // namespace Velt::Graphics
