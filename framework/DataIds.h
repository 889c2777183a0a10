#pragma once
// The data ids of the messages between modules, and the names of the modules that other modules address by name.
// Every id and every such name is declared here once: a module that sends or handles one of them includes this
// header and never writes the number or the name itself. A new id joins the list below with its payload.

namespace Velt::Framework {

namespace DataIds {

// The recording is closed; no payload. Receivers drop their pointers into it.
inline constexpr unsigned int kDataClear = 0;
// The opening of a recording has ended (whether or not one opened); no payload.
inline constexpr unsigned int kDataLoadingEnded = 1;
// The recording is about to be closed; no payload.
inline constexpr unsigned int kDataClosing = 2;
// The opened recording: a Velt::CHolter*, borrowed until kDataClear.
inline constexpr unsigned int kDataRecording = 3;
// A module offers its logger to the others: a Velt::Logging::CLogger*.
inline constexpr unsigned int kDataLogger = 4;
// Data were edited: a Velt::Editing::CChangedDataDetails*, owned by the sender until the message was handled.
inline constexpr unsigned int kDataEdited = 5;
// The shared display options, the editing rights or the recording's editability changed; no payload.
inline constexpr unsigned int kDataOptionsChanged = 6;
// The annotation to show now: a CAnnotationActive* (framework/AnnotationSelection.h).
inline constexpr unsigned int kDataActiveAnnotation = 7;
// A named list of annotations for the pages to show (an empty list makes them drop theirs): a CAnnotationsVector*
// (framework/AnnotationSelection.h) from the review pages.
inline constexpr unsigned int kDataAnnotationList = 8;
// The position of the current selection as a sample index of the recording (a double).
inline constexpr unsigned int kDataSelection = 9;
// Asks the main frame to bring a page to the front: a pair of a page name and a list of page names.
inline constexpr unsigned int kDataShowPage = 11;
// The display modifiers changed (one was switched on or off, or the leads to invert changed): views fetch and draw
// their signal again; no payload.
inline constexpr unsigned int kDataModifiersChanged = 12;
// A shortcut feature's name (std::string) for the module that handles the feature's group.
inline constexpr unsigned int kDataShortcutFeature = 13;
// Switches a display modifier on or off (a bool), or asks its state (a bool*). Asked of kBriselModuleName with a
// bool*: whether ST analysis is available.
inline constexpr unsigned int kDataModifierState = static_cast<unsigned int>(-1);
// The command line: asked (MM_ASK_DATA) with a boost::program_options::options_description* to which each module
// adds its option group, later sent with the parsed boost::program_options::variables_map*.
inline constexpr unsigned int kDataCommandLine = static_cast<unsigned int>(-2);
// The parsed command line (boost::program_options::variables_map*), sent to every module before any of its
// operations runs: a module checks the settings files its options name and fails the command line
// (framework/CommandLineFailure.h) when one cannot be used, so that no analysis is spent on a run that cannot end.
inline constexpr unsigned int kDataCommandLineCheck = static_cast<unsigned int>(-6);
// Asked of every module before a report is printed: a std::vector<std::pair<std::string, int>>* of entries, each an
// item the module offers for the report (its caption, the module's number for it); an entry with kPrePrintStop stops
// the printing (its text, when not empty, is shown). Sent to an item's module with a Velt::Framework::CItemToPrint*
// (framework/ItemToPrint.h): draw one page of the item into the request's bitmap.
inline constexpr unsigned int kDataPrePrint = static_cast<unsigned int>(-3);
inline constexpr int kPrePrintStop = -2147483647 - 1;
// Asked of an item's module with a Velt::Framework::CItemToPrint*: the number of pages of the item (PageCount).
inline constexpr unsigned int kDataReportPageCount = static_cast<unsigned int>(-4);
// The recording status (Velt::Editing::CHolterStatus*): asked of the status module for a copy, or sent to it to
// replace the status.
inline constexpr unsigned int kDataStatus = static_cast<unsigned int>(-5);

} // namespace DataIds

namespace ModuleNames {

// The main program's application object.
inline constexpr const char* kAppModuleName = "01A_QuorvelApp";
// The module that keeps the open recording's status.
inline constexpr const char* kStatusModuleName = "01B_HolterStatus";
// The main program's main frame.
inline constexpr const char* kMainFrameModuleName = "QuorvelMainFrame";
// The display modifiers: the vertical shift correction, the display low-pass filter and the lead inversion.
inline constexpr const char* kVerticalShiftModuleName = "02A_QuorvelVerticalShift(CVS)";
inline constexpr const char* kLowPassModuleName = "02B_QuorvelLPFilter(LPF)";
inline constexpr const char* kLeadInversionModuleName = "02C_QuorvelLeadInversion(INL)";
// The commands that undo an editing step and take the undo back; the key table delivers their shortcuts by these names.
inline constexpr const char* kUndoModuleName = "Undo";
inline constexpr const char* kRedoModuleName = "Redo";
// "Generic Display": the sheet of the shared display options.
inline constexpr const char* kDrawingOptionsModuleName = "QuorvelDrawingOptions";
// The module of the merging library; the command line offers merging only when it is registered.
inline constexpr const char* kMergerModuleName = "RecordJoiner_Module";
// "Rebuild Templates"; the recording status records a template generation from a change it sends, and the templates
// page rebuilds its template leads on its full-state change.
inline constexpr const char* kTemplateBuilderModuleName = "09_TemplateBuilder";
// The run of beat measures; the recording status records a beat-to-beat analysis from a change it sends.
inline constexpr const char* kBeatByBeatModuleName = "10_BeatByBeat";
// "Delete All Measures"; the recording status clears its beat-to-beat flags on a change it sends.
inline constexpr const char* kBeatToBeatDeleteModuleName = "10C_BeatToBeatDeleteMeasuresModule";
// The templates page.
inline constexpr const char* kTemplatesModuleName = "Templates";
// The editor page, which shows the beats of a template and which the review pages bring forward after a selection.
inline constexpr const char* kStripEditorPageName = "Strip Editor";
// The sibling library of ST analysis, outside this suite; without it no ST measures are made.
inline constexpr const char* kBriselModuleName = "11_Brisel";

} // namespace ModuleNames

} // namespace Velt::Framework
