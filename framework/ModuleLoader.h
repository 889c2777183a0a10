#pragma once
// Creates the main object of a module library. Libraries are named by file name only ("HistoView.so"; a name
// written "HistoView.dll" means the same library) and are loaded from the program's module folder by absolute path,
// never through the library search path, so a library of the same name elsewhere cannot take its place.

#include "framework/Object.h"

#include <filesystem>
#include <string>

namespace Velt::Framework {

// The folder module libraries are loaded from: the program's own folder unless set otherwise.
std::filesystem::path GetModuleFolder();
// Sets the module folder (tests and hosts with their own layout); an empty path restores the program's folder.
void SetModuleFolder(const std::filesystem::path& folder);

// The file name a library name stands for in the module folder: "Name.dll" becomes "Name.so"; empty when the name
// is not a plain file name (empty, "." or "..", or holding a path separator).
std::string ModuleFileName(const std::string& library);

// A new object of the library's main class, created from the run-time class that the library's GetExportedClass
// returns; null when the library, its entry point or its class cannot be found, with the reason in error. The
// library stays loaded for the life of the process; the object is never deleted by the framework. An exception of
// the object's constructor reaches the caller.
CObject* LoadExternalObject(const char* library, std::string* error = nullptr);

} // namespace Velt::Framework
