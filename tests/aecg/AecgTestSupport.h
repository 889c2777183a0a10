#pragma once

#include "aecg/AnnotatedECG.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace Velt::Aecg::Test {

// The folder of public aECG reference files (schema and examples), or empty when it is absent.
inline std::filesystem::path SharedAecgFolder() {
    const char* root = std::getenv("VELT_SHARED_DATA");
    if (root == nullptr)
        return {};
    std::filesystem::path folder = std::filesystem::path(root) / "aecg";
    return std::filesystem::exists(folder / "schema") ? folder : std::filesystem::path();
}

inline bool HasProgram(const char* name) {
    std::string command = std::string("command -v ") + name + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs a command line built from fixed parts and test-owned paths; gives its exit status and output.
inline int RunCommand(const std::string& command, std::string* output = nullptr) {
    std::string full = command + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    std::string text;
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    int status = pclose(pipe);
    if (output)
        *output = text;
    return WEXITSTATUS(status);
}

inline std::filesystem::path TempFile(const std::string& name) {
    auto folder = std::filesystem::temp_directory_path() / ("velt_aecg_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder / name;
}

// Fills every attribute, text and list of the tree (through the element operations only), so that a written
// document shows every class. Recursive shapes are followed a few levels deep.
void FillEverything(CTag& tag, int depth = 0);

// A document in the shape a recording converts to: subject, trial, control variables and one rhythm series with a
// time sequence and three lead sequences of the given samples.
void BuildRhythmDocument(CAnnotatedECG& doc, int samplesPerLead, int rate = 200);

// One signal of an EDF file, its 16-bit records turned into physical values.
struct EdfSignal {
    std::string label;
    int samplesPerRecord = 0;
    double physicalMin = 0, physicalMax = 0, digitalMin = 0, digitalMax = 0;
    std::vector<double> values;
};

// Reads an EDF file (as the biosig tools write it from an aECG document); false when it is cut short.
bool ReadEdf(const std::filesystem::path& path, std::vector<EdfSignal>& signals, double& recordSeconds);

} // namespace Velt::Aecg::Test
