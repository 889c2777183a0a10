#include "casekeeper/app/PatientsListApp.h"

#include "casekeeper/app/PatientsListDlg.h"
#include "platform/os/Paths.h"
#include "platform/os/UserPrompt.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/program_options.hpp>

#include <filesystem>
#include <stdexcept>

namespace Velt::CaseKeeper {

namespace fs = std::filesystem;
namespace po = boost::program_options;

std::optional<std::string> ParseConfigFolder(const std::vector<std::string>& words) {
    // Names are taken only as written in full, as the main program takes them: a shortened word ("--configF") is
    // one more unknown option, not the configuration folder.
    constexpr int style = po::command_line_style::default_style & ~po::command_line_style::allow_guessing;
    po::options_description input("Input options", 80);
    input.add_options()("configFolder", po::value<std::string>(), "Path to configuration folder");
    try {
        po::variables_map values;
        po::store(po::command_line_parser(words).options(input).style(style).allow_unregistered().run(), values);
        // An empty name (a script's empty variable) counts as none: it would make the root folder the
        // configuration folder.
        if (values.count("configFolder") && !values["configFolder"].as<std::string>().empty())
            return values["configFolder"].as<std::string>();
    } catch (const std::exception&) {
        // A line that cannot be read counts as no option at all.
    }
    return std::nullopt;
}

std::string SettleConfigFolder(const std::optional<std::string>& given) {
    if (given) {
        std::string folder = *given + "/";
        boost::replace_all(folder, "\\", "/");
        std::error_code error;
        // A folder that cannot be made: the program goes on, and its files are simply not written.
        fs::create_directory(folder, error);
        return folder;
    }
    // The main program's default folder, so that both programs share it.
    fs::path base;
    const std::string xdg = Platform::GetEnvironment("XDG_CONFIG_HOME");
    if (!xdg.empty() && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const fs::path home = Platform::HomeFolder();
        base = home.empty() ? Platform::ExecutableFolder() : home / ".config";
    }
    const fs::path folder = base / "Velt" / "Qenda";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw std::runtime_error(folder.string() + ": " + error.message());
    std::string text = folder.string() + "/";
    boost::replace_all(text, "\\", "/");
    return text;
}

CPatientsListApp::CPatientsListApp(std::vector<std::string> words) : m_Words(std::move(words)) {
    Velt::Platform::SetMessageBoxCaption("CaseKeeper");
}

int CPatientsListApp::Run(const std::function<void(CPatientsListDlg&)>& prepare) {
    m_ConfigFolder = SettleConfigFolder(ParseConfigFolder(m_Words));
    m_Options.Load(m_ConfigFolder);
    {
        CPatientsListDlg window(m_Options, m_ConfigFolder);
        if (prepare)
            prepare(window);
        window.DoModal();
    }
    m_Options.Save(m_ConfigFolder);
    return 0;
}

} // namespace Velt::CaseKeeper
