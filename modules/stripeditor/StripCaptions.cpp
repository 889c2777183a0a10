#include "modules/stripeditor/StripCaptions.h"

namespace Velt::StripEditor {

using namespace Velt::AnnotationSpecification;

namespace {

const Velt::Core::SReportText kCaptions[] = {
    {kCaptionSelectedStrips, "Selected Strips", "Strip Selezionate", "Strip S\u00e9lectionn\u00e9"},
    {kCaptionAutomaticStrips, "Automatic Strips", "Strip Automatiche", "Strip Automatique"},
    {kCaptionTotalLength, "Total Length", "Lunghezza Totale", "Dur\u00e9e totale"},
    {kCaptionStarting, "starting", "inizia", "commence"},
    {kCaptionLongest, "Longest", "Ep. pi\u00f9 lungo", "Ep. le plus long"},
    {kCaptionFastest, "Fastest", "Ep. pi\u00f9 veloce", "Ep. le plus rapide"},
    {kCaptionSlowest, "Slowest", "Ep. pi\u00f9 lento", "Ep. le plus lent"},
    {kCaptionShortest, "Shortest", "Ep. pi\u00f9 corto", "Ep. le plus court"},
    {kCaptionVentricularBeatOf, "Ventricular Beat of", "Battito Ventricolare del", "Battement Ventriculaire du"},
};

} // namespace

void AddStripCaptions(Velt::Core::CTranslationTable& table) {
    table.SetReportTexts(kCaptions);
}

std::string GetBeatTypeName(ANNOTATION_TYPE type) {
    switch (type) {
    case AT_BEAT_UNKNOWN:
        return "Unknown";
    case AT_BEAT_ARTEFACT:
        return "Artefact";
    case AT_BEAT_NORMAL:
        return "Normal";
    case AT_BEAT_SPRVNT:
        return "Supraventricular";
    case AT_BEAT_CALIB:
        return "Calibration Pulse";
    case AT_BEAT_BBB:
        return "Bundle Branch Block";
    case AT_BEAT_PACE:
        return "Paced";
    case AT_BEAT_PVC:
        return "Ventricular";
    case AT_BEAT_VESC:
        return "Ventricular Escape";
    case AT_BEAT_FUSION:
        return "Fusion";
    default:
        return GetAnnotationTypeLabel(type);
    }
}

} // namespace Velt::StripEditor
