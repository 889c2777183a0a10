#pragma once
// The strip editor page's settings file ("StripEditor.txt" in the configuration folder): a text archive of the
// page's view settings, written when the page window goes and read when it is made.

#include "graphics/options/ECGDrawOptions.h"
#include "graphics/options/ECGViewOptions.h"
#include "model/AnnotationTypes.h"

#include <string>
#include <utility>
#include <vector>

namespace Velt::StripEditor {

inline constexpr const char* kStripEditorOptionsFile = "StripEditor.txt";

// The stored members of the page, in file order; each refers to the page's own member.
struct SStripEditorOptions {
    bool& centerCurrentBeat;
    Graphics::CECGViewOptions& viewOptions;
    bool& displayOverview;
    Graphics::CECGDrawOptions& overviewOptions;
    std::vector<std::pair<AnnotationSpecification::ANNOTATION_TYPE, bool>>& infoToDisplay;
    bool& reviewMeasuresMode;
    float& templateMimicSeconds;
    float& templateMimicMVolts;
};

// The settings file in a configuration folder (empty folder: none).
std::string StripEditorOptionsPath(const std::string& configurationFolder);

// Reads the settings into the page's members. On any failure (no file, an old or damaged one) the flags and the
// mimic values take their defaults (centring off, context view shown, review mode off, mimic values -1) and the
// view options, the context view's options and the RR labels keep what they hold; false then.
bool ReadStripEditorOptions(const std::string& path, const SStripEditorOptions& options);

// Writes the settings; the previous file stays when the write fails. False on failure.
bool WriteStripEditorOptions(const std::string& path, const SStripEditorOptions& options);

} // namespace Velt::StripEditor
