#include "platform/ui/Snapshot.h"

#include "platform/gdi/DC.h"
#include "platform/os/Paths.h"
#include "platform/ui/Wnd.h"

#include <QPixmap>
#include <QWidget>

namespace Velt::Platform {

std::filesystem::path SnapshotFolder() {
    const std::string explicitFolder = GetEnvironment("VELT_SNAPSHOT_DIR");
    if (!explicitFolder.empty())
        return explicitFolder;
    const std::string bin = GetEnvironment("VELT_BIN_DIR");
    if (!bin.empty())
        return std::filesystem::path(bin).parent_path() / "snapshots";
    return std::filesystem::current_path() / "snapshots";
}

std::filesystem::path SaveSnapshot(const QImage& image, const std::string& name) {
    if (image.isNull())
        return {};
    std::string safe = name.empty() ? std::string("snapshot") : name;
    for (char& c : safe)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            c = '_';
    const std::filesystem::path folder = SnapshotFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path path = folder / (safe + ".png");
    if (!image.save(QString::fromStdString(path.string()), "PNG"))
        return {};
    return path;
}

std::filesystem::path SaveSnapshot(CWnd& window, const std::string& name) {
    if (!window.Widget())
        return {};
    return SaveSnapshot(window.Widget()->grab().toImage(), name);
}

std::filesystem::path SaveSnapshot(const CDC& dc, const std::string& name) {
    return dc.Image() ? SaveSnapshot(*dc.Image(), name) : std::filesystem::path();
}

} // namespace Velt::Platform
