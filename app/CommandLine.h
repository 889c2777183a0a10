#pragma once
// The option descriptions of the main program's command line and its early pass, which runs before the
// configuration folder exists and reads only what the start-up needs.

#include <boost/program_options.hpp>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Quorvel {

namespace po = boost::program_options;

// Adds the groups that modules declare (each appends its own group to the visible description).
using ModuleGroupsCallback = std::function<void(po::options_description& visible)>;

// Fills the visible description (with the usage caption) and the complete one (the visible options plus the hidden
// group). The merging group is added only when mergeAvailable is set.
void BuildOptionsDescription(po::options_description& complete, po::options_description& visible,
                             const ModuleGroupsCallback& moduleGroups, bool mergeAvailable);

// "\nUsage: Qenda.exe [Options]\n\nAvailable Options"
std::string UsageCaption();

// The help text of the visible description, laid out as program_options lays it out (captions, an indented column of
// option names, descriptions beside them within 80 columns), except that a description is broken only between words:
// a word longer than its column stands whole on a line of its own instead of being cut in two.
void PrintHelp(std::ostream& out, const po::options_description& visible);

struct SEarlyOptions {
    bool hide = false;
    bool patList = false;
    bool logger = false;
    bool configFolderGiven = false;
    std::string configFolder;
};

// The early pass: unknown options and errors are ignored; when parsing fails as a whole, the start-up options are
// read on their own, and only when one of them cannot be read do the defaults stay.
SEarlyOptions ParseEarlyCommandLine(const std::vector<std::string>& words);

// Parses the words against the description; an option no group declares, or a word that belongs to no option,
// raises a program_options error.
po::variables_map ParseFullCommandLine(const std::vector<std::string>& words, const po::options_description& complete);

// The lines of a next-files list: every line, empty ones included, without line ends.
std::vector<std::string> ReadNextFilesList(const std::string& path);

} // namespace Quorvel
