#pragma once
// How a module tells the program that an operation asked for on the command line (data id -2) failed: it shows the
// user why, in its own words, and then raises this error. The program ends the run with its error result and adds
// no message of its own, so the failure is never reported as done.

#include <stdexcept>

namespace Velt::Framework {

class CCommandLineFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Velt::Framework
