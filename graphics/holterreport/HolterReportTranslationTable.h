#pragma once
// The fixed texts of the Holter report pages (box titles, line labels, plot titles, rhythm names) in English (9, the
// default), Italian (16) and French (12), by caption id 0 to 61. The report module's own captions share the ids.
// Texts are UTF-8 in memory; each one is a Windows-1252 text as the report prints it.

#include "model/AnnotationID.h"
#include "vcore/TranslationTable.h"

#include <string>

namespace Velt::Graphics {

inline constexpr unsigned short kReportEnglish = 9;
inline constexpr unsigned short kReportItalian = 16;
inline constexpr unsigned short kReportFrench = 12;

class CHolterReportTranslationTable : public Velt::Core::CTranslationTable {
public:
    CHolterReportTranslationTable();
    ~CHolterReportTranslationTable() override = default;
};

// The name of an annotation type in the report language: its label in English and for types without a caption,
// else the caption of the type.
std::string GetAnnotationString(Velt::CAnnotationID id, unsigned short language);

} // namespace Velt::Graphics
