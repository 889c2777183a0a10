#pragma once
// The Holter report of one recording as numbered pages: the summary page, the plot page, the episode pages, the pages
// of the items other modules offer and the full-disclosure pages, each drawn on demand onto any device context, and the
// whole report written as a PDF file (one 300 dpi picture per page, with the page's words as invisible text so that
// they can be searched).

#include "framework/ItemToPrint.h"
#include "graphics/ecgreport/PdfDocument.h"
#include "graphics/holterreport/HolterPageRendering.h"
#include "graphics/report/ECGStrip.h"
#include "graphics/report/PictureBands.h"
#include "model/HolterECG.h"
#include "model/JobProgress.h"
#include "modules/reportmaker/ReportMakerOptions.h"
#include "modules/reportmaker/ReportStatistics.h"
#include "platform/gdi/DC.h"

#include <QImage>

#include <boost/date_time/posix_time/ptime.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    // The option values the "Analysis Settings" box lists, when the program shares its option objects.
    struct SBeatDetection {
        int ChannelMask = 0;
        int NoiseSensitivity = -1;
    };
    struct SRhythmAnalysis {
        int PrematureIndex = 0, RRpWindowSize = 0, ProlongedRRInterval = 0;
        int PauseThreshold = 0, BradyThreshold = 0, BradyDuration = 0; // durations in ms
        int VentricularTachyThreshold = 0, SupraVentricularTachyThreshold = 0, TachyDuration = 0;
        int AfibDuration = 0; // s
    };
    struct SBeatMeasure {
        int ChannelMask = 0, AnalyzeVM = 0, TimeBinDimension = 0;
        int StartSTEPWindow = 0, NrOfElevationPoints = 0, ElevationPointsInterval = 0;
    };
    std::optional<SBeatDetection> BeatDetectionOptions;
    std::optional<SRhythmAnalysis> RhythmAnalysisOptions;
    std::optional<SBeatMeasure> BeatMeasureOptions;
};

class CReportDocument : public CJobProgress {
public:
    // Draws one page of an item: fills the request's bitmap (and its words) through the item's module.
    using ItemPageSource = std::function<void(Velt::Framework::CItemToPrint&)>;

    // items: those of other modules, with their page counts; the selected ones follow the episode pages.
    CReportDocument(Velt::CHolter& recording, const CReportMakerOptions& options, SAnalysisState state,
                    std::vector<ReportItem> items = {}, ItemPageSource source = {});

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
    // no partial file. False when RequestStop stopped it: nothing was written and a file of that name stays.
    bool WritePdf(const std::string& path);
    // A running WritePdf is asked to stop (from any thread) through RequestStop: it stops before its next page.
    // Progress of a running WritePdf: percent and a status text.
    int GetProgress() const override;
    std::string GetOutputStatus() const;

    // The summary page's boxes' lines.
    std::vector<std::string> AnalysisSettingsLines(int* height) const;
    std::vector<std::string> ReviewLines() const;

private:
    Velt::Graphics::CHolterReportPage SummaryPage();
    // The words of the summary page's boxes, one line each.
    std::vector<std::string> SummaryTexts(Velt::Graphics::CHolterReportPage& page);
    void DrawEpisodePage(Velt::Platform::CDC* dc, Velt::Platform::CRect title, float r, int index);
    // What a full-disclosure page shows, read from the recording: its samples and its texts. Drawing it reads
    // nothing else, so pages can be drawn on several threads at once.
    struct SFullDisclosureSource {
        int page = 0;
        int leads = 1;
        int seconds = 0;
        unsigned rate = 0;
        unsigned first = 0;
        Velt::CHolterECGPtr chunk;
        std::vector<std::size_t> chosen;
        std::string subject, title, hookUp, counter;
        boost::posix_time::ptime start;
        // The rows each of the 60 traces reaches, when found once for a page drawn in parts.
        std::vector<Velt::Graphics::SSignalRows> traceRows;
    };
    // Trace i of a full-disclosure page (none where its lead or its samples are missing).
    struct STrace {
        Velt::Platform::CRect line;
        const std::int16_t* begin;
        const std::int16_t* end;
        double pixelsPerCount;
        std::int16_t invalid;
    };
    static Velt::Graphics::CSignalOptions FullDisclosureSignal(float s);
    static std::optional<STrace> FullDisclosureTrace(Velt::Platform::CSize size, float s,
                                                     const SFullDisclosureSource& source, int i);
    static void FindTraceRows(Velt::Platform::CSize size, float s, SFullDisclosureSource& source);
    SFullDisclosureSource ReadFullDisclosure(int page) const;
    // With a band, the traces whose rows miss it are left out (the context's drawing is clipped to the band).
    static void DrawFullDisclosure(Velt::Platform::CDC* dc, Velt::Platform::CSize size, float s,
                                   const SFullDisclosureSource& source, const Velt::Platform::CRect* band = nullptr);
    void DrawFullDisclosurePage(Velt::Platform::CDC* dc, Velt::Platform::CSize size, float s, int page);
    // A page made ready to be drawn: its layout and the picture it shows (which the page points to).
    struct SPreparedPage {
        Velt::Graphics::CHolterReportPage page;
        Velt::Platform::CBitmap bitmap;
        Velt::Framework::CItemToPrint request;
        // A full-disclosure page whose picture the PDF draws as it is packed, a part of its rows at a time.
        std::optional<SFullDisclosureSource> fullDisclosure;
    };
    // fullDisclosureLater: a full-disclosure page is given the source of its picture instead of the picture.
    std::unique_ptr<SPreparedPage> PreparePage(Velt::Platform::CSize size, int page, float s,
                                               bool fullDisclosureLater = false);
    // Draws the prepared page p in the rectangle; drawPicture, when given, draws the picture of its slot.
    void DrawPreparedPage(Velt::Platform::CDC* dc, Velt::Platform::CRect rect, SPreparedPage& prepared, int page,
                          const Velt::Graphics::HolterSlotPictureDrawing& drawPicture = {});
    // The page's pixels packed as the PDF's picture of it.
    class CPicturePool;
    Velt::Graphics::SPackedPicture PackPage(SPreparedPage& prepared, int page, Velt::Platform::CSize pixels, float s,
                                            Velt::Graphics::CBandThreads& threads, CPicturePool& pool, int parts);
    Velt::Platform::CSize Paper() const;
    // The item and the page of it that report page p shows; false when p is no item page.
    bool FindItemPage(int p, const ReportItem** item, int* index) const;
    // The request for page index of an item, its rectangle the content area of a page of the given size.
    void FillItemRequest(Velt::Framework::CItemToPrint& request, const ReportItem& item, int index,
                         Velt::Platform::CSize size, float s) const;

    Velt::CHolter& m_Recording;
    CReportMakerOptions m_Options;
    SAnalysisState m_State;
    std::vector<EpisodePage> m_EpisodePages;
    std::vector<ReportItem> m_Items;
    ItemPageSource m_ItemSource;
    // The words of the item page drawn last (m_nItemTextsPage), for its searchable text.
    std::vector<std::string> m_ItemTexts;
    int m_nItemTextsPage = -1;
    // The words of the summary page as last drawn or asked for, until the layout is computed again.
    std::vector<std::string> m_SummaryTexts;
    bool m_bSummaryTexts = false;
    int m_nReportPages = 0;
    int m_nTotalPages = 0;
    int m_nFirstFullDisclosure = -1;
    int m_nLastFullDisclosure = -1;
    // When the report was printed, shown in every page's footer.
    boost::posix_time::ptime m_PrintTime;
    std::atomic<int> m_nPhase{-1};
    std::atomic<int> m_nCurrentPage{0};
};

} // namespace Velt::ReportMaker
