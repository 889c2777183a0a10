// holtergen: makes a synthetic Holter recording (ISHNE 1.0) with the CSV truth list of its beats and episodes, or
// checks such a pair. Test and sample support, not part of the programs.
//
//   holtergen --hours 24 --leads 3 --rate 200 --seed 1 --out sample.ecg --truth sample-truth.csv
//   holtergen --check sample.ecg --truth sample-truth.csv [--session sample.ovra]

#include "session/SessionRecord.h"
#include "tests/support/IshneCheck.h"
#include "tests/support/SessionSummary.h"
#include "tests/support/SyntheticHolter.h"
#include "tests/support/TruthCsv.h"

#include <boost/program_options.hpp>

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

namespace po = boost::program_options;
using namespace Velt::TestSupport;

namespace {

SDateTime ParseStart(const std::string& text) {
    SDateTime t;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                    &tail) != 6) {
        throw std::invalid_argument("--start must be \"YYYY-MM-DD HH:MM:SS\", not \"" + text + "\"");
    }
    return t;
}

SEventMix ParseMix(const std::string& name) {
    if (name == "typical") {
        return SEventMix::Typical();
    }
    if (name == "none") {
        return SEventMix::None();
    }
    throw std::invalid_argument("--mix must be typical or none, not \"" + name + "\"");
}

int Check(const std::string& ecg, const std::string& truthPath, const std::string& sessionPath) {
    const SHolterTruth truth = ReadTruthCsv(truthPath);
    const std::vector<std::string> problems = CheckIshneAgainstTruth(ecg, truth);
    for (const std::string& p : problems) {
        std::cerr << "holtergen: " << p << "\n";
    }
    if (!problems.empty()) {
        std::cerr << "holtergen: check failed: " << problems.size() << " problem(s)\n";
        return 1;
    }
    std::cout << "holtergen: " << ecg << " agrees with " << truthPath << ": " << truth.leads << " leads, "
              << truth.samplingRate << " Hz, " << truth.samplesPerLead << " samples per lead, " << truth.beats.size()
              << " beats, " << truth.episodes.size() << " episodes\n";
    if (sessionPath.empty())
        return 0;
    Velt::Session::SessionRecord session;
    if (!session.ReadFromFile(sessionPath)) {
        std::cerr << "holtergen: cannot open " << sessionPath << "\n";
        return 1;
    }
    std::cout << "holtergen: what the analysis saved in " << sessionPath << ", beside the truth:\n"
              << SummariseSessionAgainstTruth(session, truth);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    po::options_description options("holtergen: makes a synthetic Holter recording (ISHNE 1.0) and its truth list\n"
                                    "Options");
    double hours = 0;
    double minutes = 0;
    double seconds = 0;
    SSyntheticHolterOptions o;
    std::string out;
    std::string truth;
    std::string check;
    std::string session;
    std::string start;
    std::string mix;
    // clang-format off
    options.add_options()
        ("help,h", "show this help")
        ("hours", po::value(&hours)->default_value(0), "duration in hours (added to --minutes and --seconds)")
        ("minutes", po::value(&minutes)->default_value(0), "duration in minutes")
        ("seconds", po::value(&seconds)->default_value(0), "duration in seconds")
        ("leads", po::value(&o.leads)->default_value(3), "number of leads, 1 to 12")
        ("rate", po::value(&o.samplingRate)->default_value(200), "sampling rate in Hz, 128 to 1000")
        ("resolution", po::value(&o.resolutionMicrovolts)->default_value(5.0), "microvolts per count, 2.5 to 10")
        ("seed", po::value(&o.seed)->default_value(1), "seed; the same seed gives the same recording")
        ("start", po::value(&start)->default_value("2024-01-15 08:00:00"), "date and time of the first sample")
        ("mix", po::value(&mix)->default_value("typical"), "events and artefacts: typical or none")
        ("per-lead-count", po::bool_switch(&o.sampleCountPerLead),
            "write the per-lead sample count into the header, as some tools do (default: over all leads)")
        ("out", po::value(&out), "ISHNE file to write (.ecg)")
        ("truth", po::value(&truth), "CSV truth list to write, or to check against with --check")
        ("check", po::value(&check), "check this ISHNE file against --truth instead of making one")
        ("session", po::value(&session),
            "with --check: also print what the analysis saved in this session file beside the truth's counts");
    // clang-format on
    try {
        po::variables_map vm;
        po::store(po::parse_command_line(argc, argv, options), vm);
        po::notify(vm);
        if (vm.count("help") || argc == 1) {
            std::cout << options << "\n";
            return 0;
        }
        if (truth.empty()) {
            throw std::invalid_argument("--truth is required");
        }
        if (!check.empty()) {
            return Check(check, truth, session);
        }
        if (out.empty()) {
            throw std::invalid_argument("--out is required (or --check to check a file)");
        }
        o.durationSeconds = hours * 3600 + minutes * 60 + seconds;
        o.start = ParseStart(start);
        o.mix = ParseMix(mix);
        const auto begin = std::chrono::steady_clock::now();
        const CSyntheticHolter holter(o);
        holter.WriteIshne(out);
        WriteTruthCsv(truth, holter.Truth());
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::cout << "holtergen: wrote " << out << " (" << holter.Leads() << " leads, " << o.samplingRate << " Hz, "
                  << holter.SamplesPerLead() << " samples per lead) and " << truth << " ("
                  << holter.Truth().beats.size() << " beats, " << holter.Truth().episodes.size() << " episodes) in "
                  << took << " s\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "holtergen: " << e.what() << "\n";
        return 2;
    }
}
