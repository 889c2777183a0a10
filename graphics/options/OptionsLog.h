#pragma once
// Where the option classes report what they cannot say through their results (a file that could not be read and
// was replaced by defaults, and why). Standard error until the program installs its logger.

#include <functional>
#include <string>

namespace Velt::Graphics {

using OptionsLogHandler = std::function<void(const std::string& text)>;

// Installs the handler of option log records and returns the previous one; an empty handler restores standard error.
OptionsLogHandler SetOptionsLogHandler(OptionsLogHandler handler);
void LogOptionsRecord(const std::string& text);

} // namespace Velt::Graphics
