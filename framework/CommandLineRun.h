#pragma once
// A module's pair of command-line options: one that runs its work on the open recording, one that names the
// settings file the run uses. The module offers the pair when the program gathers its options, and runs from the
// parsed line: the named file's settings are loaded and the file is kept for the run when it exists; after the run
// the module goes back to the settings file it had. A run that fails ends the program's run with its error result.
// Header only: the modules that use it link the option parser themselves.

#include "framework/CommandLineFailure.h"
#include "framework/Module.h"

#include <boost/any.hpp>
#include <boost/program_options.hpp>

#include <fstream>
#include <functional>
#include <iostream>
#include <string>

namespace Velt::Framework {

struct SCommandLineRun {
    const char* group;         // the heading of the pair in the program's help: "Trigger Jitter options"
    const char* runOption;     // "triggerJitter"
    const char* runHelp;       // "Run Trigger Jitter"
    const char* settingOption; // "TJSetting"
    const char* settingHelp;   // "[Optional] Path to TriggerJitter Setting INI file"
    const char* work;          // in the messages: "Running Trigger Jitter....", "Trigger Jitter done"
    const char* failure;       // the error of a run that failed: "The trigger jitter was not performed"
};

// Adds the pair to the options description the program sends while it gathers its options.
inline void AddCommandLineRunOptions(const SCommandLineRun& run, boost::any& data) {
    namespace po = boost::program_options;
    po::options_description* description = nullptr;
    CastData(data, description);
    if (!description)
        return;
    po::options_description group(run.group, 80);
    group.add_options()(run.runOption, run.runHelp)(run.settingOption, po::value<std::string>(), run.settingHelp);
    description->add(group);
}

// Runs from the parsed command line the program sends. load reads a settings file into the module's settings;
// work runs the module's work and tells whether it was done. settingsPath is the module's settings file.
inline void RunFromCommandLine(const SCommandLineRun& run, const boost::program_options::variables_map& map,
                               std::string& settingsPath, const std::function<void(const std::string&)>& load,
                               const std::function<bool()>& work) {
    const std::string remembered = settingsPath;
    if (map.count(run.settingOption)) {
        const std::string path = map[run.settingOption].as<std::string>();
        load(path);
        if (std::ifstream(path))
            settingsPath = path;
        load(settingsPath);
    }
    if (map.count(run.runOption)) {
        std::cout << "Running " << run.work << "...." << std::endl;
        const bool done = work();
        settingsPath = remembered;
        // A refused or failed run is not reported as done, and the program ends with its error result.
        if (!done)
            throw CCommandLineFailure(run.failure);
        std::cout << run.work << " done" << std::endl;
    }
    settingsPath = remembered;
}

} // namespace Velt::Framework
