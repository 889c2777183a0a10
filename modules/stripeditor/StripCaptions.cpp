/*
 * Supplies the words printed on strips as one static table and hands it to the report's
 * translation table on request.
 */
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

} // namespace Velt::StripEditor
