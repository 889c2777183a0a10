#include "app/CommandLine.h"

#include "app/ProductInfo.h"

#include <fstream>

namespace Quorvel {

namespace {

// The usual styles without guessing: a name is taken only as written in full, so that a shortened or unknown word
// ("--analyze", "--save") is refused instead of running the one option it happens to begin.
constexpr int kCommandLineStyle = po::command_line_style::default_style & ~po::command_line_style::allow_guessing;

} // namespace

std::string UsageCaption() {
    return std::string("\nUsage: ") + kProductName + ".exe [Options]\n\nAvailable Options";
}

void BuildOptionsDescription(po::options_description& complete, po::options_description& visible,
                             const ModuleGroupsCallback& moduleGroups, bool mergeAvailable) {
    po::options_description input("Input options", 80);
    input.add_options()("input,i", po::value<std::string>(), "Path to input record ")(
        "demographics,d", po::value<std::string>(), "Path to INI file containing demographics values to be added.")(
        "saveSession", "Automatically Save Session file")("hide,h", "Hide program GUI");
    visible.add(input);

    if (moduleGroups)
        moduleGroups(visible);

    po::options_description plugins("Plugins options", 80);
    plugins.add_options()("plugins,p", po::value<std::vector<std::string>>()->composing(),
                          "Path to folder/s (multiple values allowed) containing the plugins to load. The default is "
                          ".\\Plugins")("recursePlugins,c", "recurse in the plugins folder.")("listPlugins,t",
                                                                                              "List loaded plugins.");
    visible.add(plugins);

    po::options_description help("Help Options", 80);
    help.add_options()("version", "Print version message")("help,?", "Produce help message");
    visible.add(help);

    if (mergeAvailable) {
        po::options_description merging("Merging options", 80);
        merging.add_options()("merge", po::value<std::vector<std::string>>()->composing(),
                              "Merge with the record at this path. Multipe values allowed. ");
        visible.add(merging);
    }

    po::options_description hidden("Hidden options", 80);
    hidden.add_options()("patList",
                         "Used by patient list to communicate to quorvel it is the caller of the command line")(
        "nextFilesPatList", po::value<std::string>(), "File containing a list of paths for next button")(
        "configFolder", po::value<std::string>(), "Set the configuration folder path")(
        "unconfirm", "Unconfirm a record if confirmed")("logger", "Activate logger");

    complete.add(visible).add(hidden);
}

SEarlyOptions ParseEarlyCommandLine(const std::vector<std::string>& words) {
    SEarlyOptions early;
    po::options_description visible(UsageCaption(), 80);
    po::options_description complete(80);
    BuildOptionsDescription(complete, visible, {}, true);
    po::variables_map map;
    try {
        po::store(po::command_line_parser(words).options(complete).style(kCommandLineStyle).allow_unregistered().run(),
                  map);
    } catch (const std::exception&) {
        // A mistake elsewhere on the line (an option without its value, an empty "--input=") still leaves the
        // start-up options as the user wrote them: a batch run stays hidden and keeps to its own configuration
        // folder while the full pass says what is wrong. They are read from their own words alone.
        std::vector<std::string> startUpWords;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string& word = words[i];
            if (word == "--hide" || word == "-h" || word == "--patList" || word == "--logger")
                startUpWords.push_back(word);
            else if (word.rfind("--configFolder=", 0) == 0) // taken apart: an empty name stays a name
                startUpWords.insert(startUpWords.end(), {"--configFolder", word.substr(15)});
            else if (word == "--configFolder" && i + 1 < words.size())
                startUpWords.insert(startUpWords.end(), {word, words[++i]});
        }
        po::options_description startUp(80);
        startUp.add_options()("hide,h", "")("patList", "")("logger", "")("configFolder", po::value<std::string>(), "");
        map.clear();
        try {
            po::store(po::command_line_parser(startUpWords).options(startUp).style(kCommandLineStyle).run(), map);
        } catch (const std::exception&) {
            return early; // a start-up option itself cannot be read: every start-up value stays at its default
        }
    }
    early.hide = map.count("hide") != 0;
    early.patList = map.count("patList") != 0;
    early.logger = map.count("logger") != 0;
    if (map.count("configFolder")) {
        early.configFolderGiven = true;
        // An empty name stays empty (no folder), never the root folder.
        const std::string folder = map["configFolder"].as<std::string>();
        early.configFolder = folder.empty() ? folder : folder + "/";
    }
    return early;
}

po::variables_map ParseFullCommandLine(const std::vector<std::string>& words, const po::options_description& complete) {
    const po::parsed_options parsed = po::command_line_parser(words).options(complete).style(kCommandLineStyle).run();
    // The parser keeps a word that belongs to no option aside, and storing would drop it without a word: a file
    // named on its own would simply not be opened.
    for (const auto& option : parsed.options)
        if (option.string_key.empty() && !option.original_tokens.empty())
            throw po::error("unexpected argument '" + option.original_tokens.front() +
                            "' (a recording is named with --input)");
    po::variables_map map;
    po::store(parsed, map);
    po::notify(map);
    return map;
}

std::vector<std::string> ReadNextFilesList(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace Quorvel
