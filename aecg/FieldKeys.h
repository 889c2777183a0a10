#pragma once

#include <string>

namespace Velt::Aecg {

// The tag path for a field key such as "SUBJECTID" or "SUBJECT_DOB_@VALUE"; an empty key or one that begins with
// "/" is a path already. A key the table does not know comes back in capitals without its suffix (no path matches
// it).
std::string ExpandFieldKey(const char* key);

// Splits the leading steps off a tag path: the first step's name and index, then either its attribute or its child
// step's name and index. On return the path holds what is left below the child. An empty path, or one of "/" only,
// gives false.
bool SplitTagPath(std::string& path, std::string& first, std::string& child, std::string& attribute,
                  std::string& firstIndex, std::string& childIndex);

} // namespace Velt::Aecg
