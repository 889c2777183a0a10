#pragma once
// A module's pair of command-line options: one that runs its work on the open recording, one that names the
// settings file the run uses. The module offers the pair when the program gathers its options, and runs from the
// parsed line: the named file's settings are loaded and the file is kept for the run; after the run
// the module goes back to the settings file it had. A named settings file that cannot be read, and a run that fails,
// end the program's run with its error result.
// Header only: the modules that use it link the option parser themselves.

#include "framework/CommandLineFailure.h"
#include "framework/Module.h"

#include <boost/any.hpp>
#include <boost/program_options.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <utility>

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

// Why a settings file named on the command line cannot be read, or nothing when it can.
inline std::string UnreadableFileReason(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        return "no such file";
    if (!std::filesystem::is_regular_file(status))
        return "not a regular file";
    if (!std::ifstream(path))
        return "it cannot be opened for reading";
    return {};
}

// Checks the settings file the command-line option names, when the line names one: load reads the file and tells
// why its settings cannot be used as written (nothing when they can). A file that does not exist, is no regular
// file or cannot be used ends the program's run with its error result, in the one form every settings option
// uses: "Unable to read the settings file <path> (--<option>): <reason>". Tells the file named, or nothing.
inline std::string CheckSettingsFileOption(const char* option, const boost::program_options::variables_map& map,
                                           const std::function<std::string(const std::string&)>& load,
                                           std::ostream& console = std::cout) {
    if (!map.count(option))
        return {};
    const std::string path = map[option].as<std::string>();
    std::string why = UnreadableFileReason(path);
    if (why.empty())
        why = load(path);
    if (!why.empty())
        FailCommandLine("Unable to read the settings file " + path + " (--" + option + "): " + why, console);
    return path;
}

// The same, from the parsed command line the program sends before anything runs (data id kDataCommandLineCheck):
// load reads the file into settings of its own, so that the module's stay as they are.
inline void CheckSettingsFileOption(const char* option, boost::any& data,
                                    const std::function<std::string(const std::string&)>& load) {
    boost::program_options::variables_map* map = nullptr;
    CastData(data, map);
    if (map)
        CheckSettingsFileOption(option, *map, load);
}

// Gives a text the value it is given back when the scope ends, however it ends.
class CTextKept {
public:
    CTextKept(std::string& text, std::string value) : m_Text(text), m_Value(std::move(value)) {}
    CTextKept(const CTextKept&) = delete;
    CTextKept& operator=(const CTextKept&) = delete;
    ~CTextKept() { m_Text = m_Value; }

private:
    std::string& m_Text;
    std::string m_Value;
};

// Passes what a run writes on to the console and keeps a copy, so that the reason a run gives for failing can also
// go to standard error.
class CKeptOutput : public std::streambuf {
public:
    explicit CKeptOutput(std::ostream& out) : m_Out(out) {}
    const std::string& Kept() const { return m_Kept; }

protected:
    int overflow(int c) override {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        m_Kept.push_back(char(c));
        m_Out.put(char(c));
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        m_Kept.append(text, std::size_t(count));
        m_Out.write(text, count);
        return count;
    }
    int sync() override {
        m_Out.flush();
        return 0;
    }

private:
    std::ostream& m_Out;
    std::string m_Kept;
};

// Runs a command-line operation whose messages go to out. When it tells that it was not done, the reason it wrote
// (or fallback, when it wrote none) also goes to standard error, and the program's run ends with its error result:
// a refused or failed run is never reported as done.
inline void RunOrFailCommandLine(std::ostream& out, const std::string& fallback,
                                 const std::function<bool(std::ostream&)>& work) {
    CKeptOutput kept(out);
    std::ostream through(&kept);
    const bool done = work(through);
    through.flush();
    if (done)
        return;
    std::string reason = kept.Kept();
    while (!reason.empty() && reason.back() == '\n')
        reason.pop_back();
    if (reason.empty())
        reason = fallback;
    std::cerr << reason << std::endl;
    throw CCommandLineFailure(reason);
}

// Runs from the parsed command line the program sends. load reads a settings file into the module's settings and
// tells why they cannot be used as written (nothing when they can); work runs the module's work, writing its messages
// to the stream it is given, and tells whether it was done. settingsPath is the module's settings file. A settings
// file that cannot be read or used, or a run that is refused or fails, ends the program's run with its error result
// and the reason on standard error.
inline void RunFromCommandLine(const SCommandLineRun& run, const boost::program_options::variables_map& map,
                               std::string& settingsPath, const std::function<std::string(const std::string&)>& load,
                               const std::function<bool(std::ostream&)>& work) {
    const std::string remembered = settingsPath;
    // The run was asked for with these settings: it never goes on silently with others.
    if (const std::string path = CheckSettingsFileOption(run.settingOption, map, load); !path.empty())
        settingsPath = path;
    if (map.count(run.runOption)) {
        std::cout << "Running " << run.work << "...." << std::endl;
        // Whatever the run ends with, the module goes back to its own settings file.
        const CTextKept restore(settingsPath, remembered);
        RunOrFailCommandLine(std::cout, run.failure, work);
        std::cout << run.work << " done" << std::endl;
    }
    settingsPath = remembered;
}

} // namespace Velt::Framework
