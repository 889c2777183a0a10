#pragma once
// The Holter report of one recording as numbered pages: the summary page, the plot page, the episode pages and the
// full-disclosure pages, each drawn on demand onto any device context, and the whole report written as a PDF file
// (one 300 dpi picture per page, with the page's words as invisible text so that they can be searched).

#include "modules/reportmaker/ReportMakerOptions.h"
#include "modules/reportmaker/ReportStatistics.h"
#include "platform/gdi/DC.h"

#include <atomic>
#include <string>
#include <vector>

namespace Velt {
class CHolter;
}

namespace Velt::ReportMaker {

// What the report shows of the analyses done (from the recording status).
struct SAnalysisState {
    std::string SoftwareText;
    bool BeatDetection = false;
    bool RhythmAnalysis = false;
    bool BeatMeasure = false;
    bool Multiday = false;
    int STChannelMask = 0; // the leads of the QT analysis options
};

class CReportDocument {
public:
    CReportDocument(Velt::CHolter& recording, const CReportMakerOptions& options, SAnalysisState state);

    // Recomputes the episode pages and the page numbers.
    void ComputePageLayout();
    int ReportPageCount() const { return m_nReportPages; }
    int TotalPageCount() const { return m_nTotalPages; }
    int FirstFullDisclosurePage() const { return m_nFirstFullDisclosure; }
    int LastFullDisclosurePage() const { return m_nLastFullDisclosure; }
    const std::vector<EpisodePage>& EpisodePages() const { return m_EpisodePages; }

    // Draws page p (from 1) in the rectangle at s pixels per millimetre.
    void PrintReportPage(Velt::Platform::CDC* dc, Velt::Platform::CRect rect, int page, float s);
    // The words of page p, one line each, as they are drawn (formatting removed).
    std::vector<std::string> PageTexts(int page);

    // Writes every page; the file is replaced only once the new one is complete. runtime_error on failure, leaving
    // no partial file.
    void WritePdf(const std::string& path);

    // Progress of a running WritePdf: percent and a status text.
    int GetOutputProgress() const;
    std::string GetOutputStatus() const;

    // The summary page's boxes' lines.
    std::vector<std::string> AnalysisSettingsLines(int* height) const;
    std::vector<std::string> ReviewLines() const;

private:
    Velt::Graphics::CHolterReportPage SummaryPage();
    void DrawEpisodePage(Velt::Platform::CDC* dc, Velt::Platform::CRect title, float r, int index);
    void DrawFullDisclosurePage(Velt::Platform::CDC* dc, Velt::Platform::CSize size, float s, int page);
    Velt::Platform::CSize Paper() const;

    Velt::CHolter& m_Recording;
    CReportMakerOptions m_Options;
    SAnalysisState m_State;
    std::vector<EpisodePage> m_EpisodePages;
    int m_nReportPages = 0;
    int m_nTotalPages = 0;
    int m_nFirstFullDisclosure = -1;
    int m_nLastFullDisclosure = -1;
    std::atomic<int> m_nPhase{-1};
    std::atomic<int> m_nCurrentPage{0};
};

} // namespace Velt::ReportMaker
