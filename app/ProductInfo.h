#pragma once
// The product's identity as it appears in texts, file contents and folder names. The executable is Quorvel; the
// product name it shows and stores is this one.

namespace Quorvel {

inline constexpr const char* kProductName = "Qenda";
inline constexpr const char* kProductVersion = "3.2.0";
// Written into Ver.txt, session files and logs; also the communication manager's logger name.
inline constexpr const char* kNameVersion = "Qenda v3.2.0";
inline constexpr const char* kAppModuleName = "01A_QuorvelApp";
inline constexpr const char* kStatusModuleName = "01B_HolterStatus";
inline constexpr const char* kMainFrameModuleName = "QuorvelMainFrame";
inline constexpr const char* kMergerModuleName = "RecordJoiner_Module";
// The log the log page writes in the configuration folder when the log is switched on.
inline constexpr const char* kLogFileName = "Logging.txt";

// Data ids of the messages between modules.
enum EDataId : unsigned int {
    kDataClear = 0,
    kDataLoadingEnded = 1,
    kDataClosing = 2,
    kDataRecording = 3,
    kDataEdited = 5,
    kDataOptionsChanged = 6,
    kDataSelection = 9,
    kDataShowPage = 11,
    kDataShortcutFeature = 13,
    kDataModifierState = static_cast<unsigned int>(-1),
    kDataCommandLine = static_cast<unsigned int>(-2),
    kDataStatus = static_cast<unsigned int>(-5),
};

// Results of the full command-line pass, which a hidden run returns as its exit code.
enum ECommandLineResult : int {
    kResultParseError = 0,
    kResultDone = 1,
    kResultCannotOpen = -1,
    kResultException = -2,
    kResultHelpPrinted = -3,
};

} // namespace Quorvel
