#pragma once
// The description of one generic ECG report: the paper (landscape A4 or Letter), margins and band heights, header
// and footer texts, an optional header bitmap and the pages in print order. Filled by the caller, from what the ECG
// viewer shows, or from an XML report template.

#include "graphics/ecgreport/ReportPage.h"
#include "graphics/ecgreport/TemplateXml.h"
#include "graphics/options/ECGViewOptions.h"

#include <string>
#include <vector>

namespace Velt::Graphics {

// A size in micrometres (paper) or pixels, width first.
struct CReportSize {
    long cx = 0;
    long cy = 0;
    bool operator==(const CReportSize&) const = default;
};

// A template adds at most this many pages.
inline constexpr std::size_t kMostTemplatePages = 1000;

class CReportOptions {
public:
    static const CReportSize A4;
    static const CReportSize Letter;

    CReportOptions();
    CReportOptions(const CReportOptions&) = default;
    CReportOptions& operator=(const CReportOptions&) = default;
    virtual ~CReportOptions() = default;

    // Every member but the pages back to its default.
    void Defaults();
    void AddDefaultPage(REPORT_TYPES type);
    void AddPageCompatibleECGView(CECGViewOptions& options);
    // Reads a report template into these options. A file that does not exist changes nothing and raises nothing;
    // every other failure is a runtime_error (the reader's message, or a template error's text; "Too many Page
    // elements (at most 1000)") and leaves the options as far as they were read.
    void LoadConfigurationFromFile(const std::string& fileName);
    // The same from a parsed template.
    void LoadConfiguration(const CTemplateDocument& document);

    // A size in micrometres at a resolution in dots per inch, each side rounded to whole tenths of an inch.
    static CReportSize GetPixelSize(CReportSize micrometres, int dotsPerInch);

    static void LoadFieldFromXML(const CXmlElement& element, const std::string& path, std::string& target) {
        Graphics::LoadFieldFromXML(element, path, target);
    }
    static void LoadFieldFromXML(const CXmlElement& element, const std::string& path, int& target) {
        Graphics::LoadFieldFromXML(element, path, target);
    }
    static void LoadFieldFromXML(const CXmlElement& element, const std::string& path, float& target) {
        Graphics::LoadFieldFromXML(element, path, target);
    }

    std::vector<CReportPage> Pages;
    std::string FooterText;
    std::string FooterTextPageCounter;
    int HasHeaderBitmap = 0;
    std::string BitmapHeaderFileName;
    std::string HeaderTextLeft;
    std::string HeaderTextRight;
    int HeaderHeight = 10;
    int FooterHeight = 5;
    int MarginTopBot = 5;
    int MarginLeftRight = 10;
    CReportSize PageSize = A4;
};

} // namespace Velt::Graphics
