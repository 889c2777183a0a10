#include "modules/scanengine/LongAnalysisSettings.h"

#include "modules/scanengine/PPageBeatDetectionsOptions.h"
#include "modules/scanengine/RhythmOptionsPropertyPage.h"
#include "modules/scanengine/ScanEngineOptions.h"

#include "model/Holter.h"
#include "platform/os/UserPrompt.h"

#include <memory>

namespace Velt::ScanEngine {

using namespace Velt::Platform;
using Sordel::CPPageBeatDetectionsOptions;
using Sordel::CRhythmOptionsPropertyPage;

bool EditLongAnalysisSettings(const SLongAnalysisSettingsRequest& request) {
    Sordel::CVeltBeatDetectorOptions detector;
    Sordel::CVELTRhythmAnalysisOptions rhythm;
    detector.LoadFromIniFile(request.optionsFile);
    rhythm.LoadFromIniFile(request.optionsFile);
    // The day-by-day run merges no templates and looks for no supraventricular beats.
    detector.SetAutoMerge(0);
    rhythm.SetDetectSBeats(0);

    // The pages outlive the sheet that refers to them.
    CPPageBeatDetectionsOptions detection(detector, request.recording, false, false, kMultidayMinuteCount, true);
    CRhythmOptionsPropertyPage rhythmPage(rhythm, false, true);
    std::unique_ptr<CPPageBeatDetectionsOptions> usedDetection;
    std::unique_ptr<CRhythmOptionsPropertyPage> usedRhythm;
    if (request.usedDetector && request.usedRhythm) {
        usedDetection = std::make_unique<CPPageBeatDetectionsOptions>(*request.usedDetector, request.recording, true,
                                                                      false, kMultidayMinuteCount, true);
        usedDetection->m_psp.pszTitle = "Beat Detection Settings Currently Used";
        usedRhythm = std::make_unique<CRhythmOptionsPropertyPage>(*request.usedRhythm, true, true);
        usedRhythm->m_psp.pszTitle = "Rhythm Analysis Settings Currently Used";
    }
    CPropertySheet sheet("Multiday Detection Options");
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    if (usedDetection)
        sheet.AddPage(usedDetection.get());
    sheet.AddPage(&detection);
    if (usedRhythm)
        sheet.AddPage(usedRhythm.get());
    sheet.AddPage(&rhythmPage);
    if (sheet.DoModal() != IDOK)
        return false;

    detection.GetOptions(detector);
    rhythmPage.GetOptions(rhythm);
    if (!SaveOptions(request.optionsFile, detector, rhythm)) {
        // Closing the sheet with OK must not look like success when the settings were not kept.
        MessageBox("The multiday detection settings could not be written to " + request.optionsFile + ".", {},
                   MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

} // namespace Velt::ScanEngine
