#pragma once
// A GoogleTest fixture for tests that run the built Quorvel as a child process: a folder of its own per test with a
// private configuration folder ("config") and a folder for the captured outputs ("run"), removed afterwards.

#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace Velt::TestSupport {

class CProgramTest : public ::testing::Test {
protected:
    // Skips the test unless Quorvel and every named library of the program folder are built.
    void SetUpProgram(const std::string& folderPrefix, const std::vector<std::string>& requiredFiles = {}) {
        const char* bin = std::getenv("VELT_BIN_DIR");
        if (!bin || !std::filesystem::exists(std::filesystem::path(bin) / "Quorvel"))
            GTEST_SKIP() << "the Quorvel program is not built (VELT_BIN_DIR)";
        for (const std::string& file : requiredFiles)
            if (!std::filesystem::exists(std::filesystem::path(bin) / file))
                GTEST_SKIP() << file << " is not built";
        m_Program = std::filesystem::path(bin) / "Quorvel";
        m_Folder =
            std::filesystem::temp_directory_path() / (folderPrefix + "-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder / "config");
        std::filesystem::create_directories(m_Folder / "run");
    }
    void TearDown() override {
        if (!m_Folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_Folder, ignored);
        }
    }

    SProgramRun Run(const std::vector<std::string>& arguments) {
        // The outputs live in a folder of their own so a recording's folder can be made read-only.
        return RunProgram(m_Program, arguments, m_Folder / "config", m_Folder / "run");
    }

    std::filesystem::path m_Program;
    std::filesystem::path m_Folder;
};

} // namespace Velt::TestSupport
