#include "app/CommandLine.h"

#include "app/ProductInfo.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

namespace Quorvel {

namespace {

// The usual styles without guessing: a name is taken only as written in full, so that a shortened or unknown word
// ("--analyze", "--save") is refused instead of running the one option it happens to begin.
constexpr int kCommandLineStyle = po::command_line_style::default_style & ~po::command_line_style::allow_guessing;

constexpr std::size_t kHelpLineLength = 80;

// One paragraph in lines of at most width characters, broken where there is a space (the space dropped); a word
// longer than a line is kept whole.
std::vector<std::string_view> WrapParagraph(std::string_view text, std::size_t width) {
    std::vector<std::string_view> lines;
    if (text.empty())
        lines.push_back(text); // an empty paragraph stays an empty line
    std::size_t begin = 0;
    while (begin < text.size()) {
        if (!lines.empty() && text[begin] == ' ')
            ++begin;
        std::size_t end = std::min(text.size(), begin + width);
        if (end < text.size() && text[end] != ' ' && text[end - 1] != ' ') {
            const std::size_t space = text.rfind(' ', end - 1);
            if (space != std::string_view::npos && space > begin)
                end = space;
            else
                end = std::min(text.size(), text.find(' ', end));
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return lines;
}

// "  -i [ --input ] arg": what stands in the name column for the option.
std::string HelpHead(const po::option_description& option) {
    return "  " + option.format_name() + ' ' + option.format_parameter();
}

// The option whose help a line of program_options' text begins; null when none is known.
const po::option_description* OptionOfHelpLine(const po::options_description& visible, const std::string& line) {
    const po::option_description* found = nullptr;
    std::size_t length = 0;
    for (const auto& option : visible.options()) {
        const std::string head = HelpHead(*option);
        if (head.size() > length && line.compare(0, head.size(), head) == 0 &&
            (line.size() == head.size() || line[head.size()] == ' ' || head.back() == ' ')) {
            found = option.get();
            length = head.size();
        }
    }
    return found;
}

void PrintOptionHelp(std::ostream& out, const po::option_description& option, std::size_t column) {
    const std::string head = HelpHead(option);
    out << head;
    const std::string& description = option.description();
    if (!description.empty()) {
        const std::string indent(column, ' ');
        out << (head.size() >= column ? "\n" + indent : std::string(column - head.size(), ' '));
        const std::size_t width = kHelpLineLength - 1 - std::min(column, kHelpLineLength / 2); // as program_options
        std::size_t begin = 0;
        for (bool first = true; begin <= description.size(); first = false) {
            const std::size_t end = std::min(description.size(), description.find('\n', begin));
            const std::vector<std::string_view> lines =
                WrapParagraph(std::string_view(description).substr(begin, end - begin), width);
            for (std::size_t i = 0; i < lines.size(); ++i)
                out << (first && i == 0 ? "" : "\n" + indent) << lines[i];
            begin = end + 1;
        }
    }
    out << '\n';
}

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

void PrintHelp(std::ostream& out, const po::options_description& visible) {
    // Captions come from program_options' own text (the groups are not reachable otherwise); each option's lines
    // are laid out here.
    std::ostringstream text;
    text << visible;
    const std::size_t column = visible.get_option_column_width();
    std::istringstream lines(text.str());
    bool ownLines = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) == 0) {
            const po::option_description* option = OptionOfHelpLine(visible, line);
            ownLines = option != nullptr;
            if (ownLines) {
                PrintOptionHelp(out, *option, column);
                continue;
            }
        } else if (line.empty() || line[0] != ' ') {
            ownLines = false;
        }
        if (!ownLines)
            out << line << '\n';
    }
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
