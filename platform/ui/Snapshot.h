#pragma once
// PNG snapshots of what a test drew, so that a reviewer can look at it: written to $VELT_SNAPSHOT_DIR, else to
// "snapshots" beside the build's bin folder ($VELT_BIN_DIR/../snapshots), else to "snapshots" in the working folder.

#include <QImage>
#include <filesystem>
#include <string>

namespace Velt::Platform {

class CDC;
class CWnd;

std::filesystem::path SnapshotFolder();
// Writes name.png (name may contain only letters, digits, '-', '_' and '.'; others become '_'); returns the path,
// empty when the image could not be written.
std::filesystem::path SaveSnapshot(const QImage& image, const std::string& name);
std::filesystem::path SaveSnapshot(CWnd& window, const std::string& name);
std::filesystem::path SaveSnapshot(const CDC& dc, const std::string& name);

} // namespace Velt::Platform
