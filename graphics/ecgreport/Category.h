#pragma once
// One framed text box of an ECG report page: a title, a width in percent of its row, the frame and font, and the
// lines it shows, which are made at print time from the ECG and its annotated-ECG document (subject, study and
// visit, measurements, interpretations, all annotations) or, for Custom boxes, from the template's lines with their
// text keys resolved.

#include "aecg/AnnotatedECG.h"
#include "graphics/ecgreport/ReportTypes.h"
#include "graphics/ecgreport/TemplateXml.h"
#include "graphics/options/ReportRectOptions.h"
#include "model/ECG.h"

#include <string>
#include <vector>

namespace Velt::Graphics {

class CCategory {
public:
    explicit CCategory(CATEGORY_TYPES type = CTS_NONE, int width = 0, const std::string& undef = "");
    CCategory(const std::string& title, int width, const std::vector<std::string>& lines,
              const CReportRectOptions& options, CATEGORY_TYPES type, const std::string& undef);
    CCategory(const CCategory&) = default;
    CCategory& operator=(const CCategory&) = default;
    virtual ~CCategory() = default;

    void Defaults(CATEGORY_TYPES type, int width, const std::string& undef);
    // Reads a Category element. Errors: "Width attribute into Category tag not valid or not found.",
    // "Type attribute into Category tag not found.", "Name attribute into Category tag not found.",
    // "Type attribute into Category tag not valid ( ... )".
    void LoadFromXML(const CXmlElement& element);
    // The lines to print; types 4 and 7 also keep them as their Fields.
    std::vector<std::string> Items(Velt::Aecg::CAnnotatedECG* document, const Velt::CECG& ecg);

    CATEGORY_TYPES Type() const { return m_Type; }
    std::string Title() const { return m_Title; }
    void Title(const std::string& title) { m_Title = title; }
    int PercentDimension() const { return m_PercentDimension; }
    void PercentDimension(int width) { m_PercentDimension = width; }
    std::vector<std::string> Fields() const { return m_Fields; }
    void AddField(const std::string& line) { m_Fields.push_back(line); }
    CReportRectOptions Options() const { return m_Options; }
    std::string Undef() const { return m_Undef; }

    // The listing of every annotation of the ECG and of its representative beat.
    std::vector<std::string> GetAnnotationsToPrint(const Velt::CECG& ecg) const;

private:
    void FormatAnnotationMarkerNumeric(Velt::CECGAnnotationSet* set, std::vector<std::string>& lines) const;
    void FormatAnnotationInterpretations(Velt::CECGAnnotationSet* set, std::vector<std::string>& lines) const;
    void FormatAnnotationDurationAmplitude(Velt::CECGAnnotationSet* set, const Velt::CECG& ecg,
                                           std::vector<std::string>& lines) const;
    std::vector<std::string> Measurements(const Velt::CECG& ecg);

    CATEGORY_TYPES m_Type = CTS_NONE;
    std::string m_Title;
    int m_PercentDimension = 0;
    std::vector<std::string> m_Fields;
    CReportRectOptions m_Options;
    std::string m_Undef;
};

} // namespace Velt::Graphics
