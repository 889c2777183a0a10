#pragma once
// The report module's own captions (ids 1000 to 1040) in English, French and Italian, on top of the Holter report's.

#include "graphics/holterreport/HolterReportTranslationTable.h"

namespace Velt::ReportMaker {

class CReportMakerTranslationTable : public Velt::Graphics::CHolterReportTranslationTable {
public:
    CReportMakerTranslationTable();
    ~CReportMakerTranslationTable() override = default;
};

// The caption of id in the language, from one table built once.
const std::string& ReportCaption(unsigned short language, unsigned id);

} // namespace Velt::ReportMaker
