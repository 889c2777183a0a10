#pragma once
// The reader of ISHNE Holter files that the IshneReader plug-in registers in the kernel's input registry.

#include "plugins/kernel/HolterManager.h"

namespace Velt {

class CISHNEHolterManager : public CHolterManager {
public:
    // The path of the plug-in library that made the reader, which decides where its parameter file lies.
    explicit CISHNEHolterManager(std::string libraryPath = {}) : m_LibraryPath(std::move(libraryPath)) {}

    // The file starts with "ISHNE1.0" and the resolutions of its used lead slots are equal; never throws.
    bool CanRead(const std::string& path) override;
    // A new CISHNEHolter for the file; its errors pass to the caller.
    std::unique_ptr<CHolter> Open(const std::string& path) override;
    const char* GetFileExtension() const override { return "ecg"; }
    const char* GetFormatName() const override { return "ISHNE"; }

private:
    std::string m_LibraryPath;
};

} // namespace Velt
