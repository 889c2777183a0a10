#pragma once
// The reader interface of format plug-ins: one object per input plug-in, registered in the kernel's input registry
// under its format name. A reader answers whether a file is of its format and opens it into a new recording.

#include <memory>
#include <string>

#include "model/Holter.h"

namespace Velt {

class CHolterManager {
public:
    virtual ~CHolterManager() = default;

    // True when the file is of this reader's format. Never throws: an unreadable file is simply not accepted.
    virtual bool CanRead(const std::string& path) = 0;
    // Opens the file into a new recording owned by the caller; null when the reader gives up without an error.
    virtual std::unique_ptr<CHolter> Open(const std::string& path) = 0;
    // The format's file extension without the dot, a static text of the plug-in.
    virtual const char* GetFileExtension() const = 0;
    // The format's name, the reader's key in the input registry; a static text of the plug-in.
    virtual const char* GetFormatName() const = 0;
};

} // namespace Velt
