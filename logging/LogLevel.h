#pragma once
// Levels of log records and handlers. ALL and OFF are levels of handlers only: a record always carries 1 to 7.

#include <cstdint>

namespace Velt::Logging {

enum LogLevel : std::int32_t {
    ALL = 0,
    FINEST = 1,
    FINER = 2,
    FINE = 3,
    CONFIG = 4,
    INFO = 5,
    WARNING = 6,
    SEVERE = 7,
    OFF = 8,
};

// The printed name of a level ("ALL" ... "OFF"); "UNKNOWN" for a value outside the table.
const char* LevelName(LogLevel level);

} // namespace Velt::Logging
