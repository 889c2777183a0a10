#pragma once
// The system's text for an error code ("No error message available." when it has none).

#include <string>

namespace Velt::Platform {

std::string SystemErrorText(int code);
// The text of errno as it is now.
std::string LastSystemErrorText();

} // namespace Velt::Platform
