#include "graphics/viewer/AnnotationDrawing.h"

#include "graphics/viewer/ECGDrawing.h"
#include "platform/ui/Snapshot.h"
#include "tests/platform/gdi/GuiApplication.h"
#include "tests/support/SyntheticECG.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using namespace Velt::AnnotationSpecification;
using Velt::CECGAnnotation;
using Velt::CLeadID;
namespace Lead = Velt::LeadSpecification;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A strip of 1000 x 210 pixels, 0.2 pixels a sample (5000 samples across) and 0.5 pixels a count; the marks' inset runs
// from y = 5 to 205 with its middle at 105.
const CRect kStrip(0, 0, 1000, 210);
constexpr double kPixelsPerSample = 0.2;
constexpr double kPixelsPerCount = 0.5;

class AnnotationDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        m_ecg = Velt::TestSupport::MakeSyntheticECG();
        m_leadII = m_ecg->FindLead(Lead::LEAD_II);
        m_options.Defaults();
    }

    CECGAnnotation Annotation(ANNOTATION_TYPE type, double start, double end, bool onLeadII = true) const {
        CECGAnnotation annotation{Velt::CAnnotationID(type)};
        annotation.SetStart(start);
        annotation.SetEnd(end);
        annotation.SetLeadID(onLeadII ? CLeadID(Lead::LEAD_II, "") : CLeadID(Lead::LEAD_NOT_PRESENT, ""));
        return annotation;
    }
    CRect Draw(CDC& dc, const CECGAnnotation& annotation, const std::vector<CRect>* occupied = nullptr,
               const COLORREF* selected = nullptr, const Velt::CTemplatesContainer* templates = nullptr) {
        const bool leadless = annotation.GetLeadID().GetSpec() == Lead::LEAD_NOT_PRESENT;
        return DrawAnnotation(&dc, &annotation, m_options.GetOptions(annotation.GetAnnotationID()),
                              leadless ? nullptr : m_leadII, kStrip, kPixelsPerSample, kPixelsPerCount, 0, 5000,
                              occupied, selected, templates);
    }

    std::unique_ptr<Velt::CECG> m_ecg;
    Velt::CShortDataChannel* m_leadII = nullptr;
    CAnnModesOptions m_options;
};

TEST_F(AnnotationDrawingTest, IntervalMarksSitAtTheirSamplesWithTheLabelCentredBetween) {
    m_options.GetOptions(AM_BEAT)->DisplayRegion = false;
    const COLORREF caliper = m_options.GetOptions(AM_BEAT)->CaliperColor;
    CImageDC dc(1000, 210);
    // Samples 1000 and 1100 of lead II are 0: marks at x = 200 and 220, a quarter of the inset up and down.
    const CRect label = Draw(dc, Annotation(AT_BEAT_NORMAL, 1000, 1100));
    for (int x : {200, 220}) {
        EXPECT_EQ(dc.GetPixel(x, 55), caliper) << x;
        EXPECT_EQ(dc.GetPixel(x, 154), caliper) << x;
        EXPECT_EQ(dc.GetPixel(x, 155), kWhite) << x;
        EXPECT_EQ(dc.GetPixel(x, 54), kWhite) << x;
    }
    EXPECT_EQ(label.top, 55);
    EXPECT_NEAR((label.left + label.right) / 2.0, 210.0, 1.0);
    EXPECT_EQ(label.Width(), dc.GetTextExtent(Velt::CAnnotationID(AT_BEAT_NORMAL).GetLabel()).cx);
    // The mark follows the amplitude of the trace: lead II is 0.2 mV (40 counts, 20 pixels) at sample 1300.
    CImageDC raised(1000, 210);
    Draw(raised, Annotation(AT_BEAT_NORMAL, 1300, 1300));
    EXPECT_EQ(raised.GetPixel(260, 35), caliper);
    EXPECT_EQ(raised.GetPixel(260, 134), caliper);
}

TEST_F(AnnotationDrawingTest, LabelsMoveOffTheOnesAlreadyDrawn) {
    CImageDC dc(1000, 210);
    const CRect first = Draw(dc, Annotation(AT_BEAT_NORMAL, 1000, 1100));
    std::vector<CRect> occupied = {first};
    const CRect below = Draw(dc, Annotation(AT_BEAT_PVC, 1002, 1098), &occupied);
    EXPECT_EQ(below.top, first.top + first.Height()) << "beats move down";
    // Noise labels hang from the marks' lower end and move up instead.
    CECGAnnotation region{Velt::NoiseRegionAnnotationID()};
    region.SetStart(3000);
    region.SetEnd(3100);
    region.SetLeadID(CLeadID(Lead::LEAD_II, ""));
    const CRect alone = Draw(dc, region);
    EXPECT_EQ(alone.bottom, 105 + 50) << "hangs from the lower end of the marks";
    occupied = {alone};
    const CRect moved = Draw(dc, region, &occupied);
    EXPECT_EQ(moved.bottom, alone.top);
}

TEST_F(AnnotationDrawingTest, SelectedAnnotationsAreShadedInTheSelectionColour) {
    m_options.GetOptions(AM_BEAT)->DisplayRegion = false;
    Velt::CECGAnnotationSet set;
    auto beat = set.AddAnnotationOfType(AT_BEAT_NORMAL);
    *beat = Annotation(AT_BEAT_NORMAL, 1000, 1100);
    auto marker = set.AddAnnotationOfType(AT_BEAT_PVC);
    *marker = Annotation(AT_BEAT_PVC, 3000, std::nan(""));
    // The selection holds equal copies, not the set's own annotations.
    CECGAnnotation beatCopy = *beat, markerCopy = *marker;
    const std::vector<CECGAnnotation*> selection = {&beatCopy, &markerCopy};
    const COLORREF red = RGB(255, 0, 0);
    CImageDC dc(1000, 210);
    DrawAnnotationSet(&dc, &set, &m_options, m_leadII, kStrip, kPixelsPerSample, kPixelsPerCount, 0, 5000, &selection,
                      &red, nullptr, nullptr);
    // Red over white at 40/255 between the marks; an 11-pixel highlight around the single mark at x = 600.
    EXPECT_NEAR(GetGValue(dc.GetPixel(210, 100)), 215, 1);
    EXPECT_EQ(GetRValue(dc.GetPixel(210, 100)), 255);
    EXPECT_NEAR(GetGValue(dc.GetPixel(595, 100)), 215, 1);
    EXPECT_NEAR(GetGValue(dc.GetPixel(605, 100)), 215, 1);
    EXPECT_EQ(dc.GetPixel(607, 100), kWhite);
    EXPECT_EQ(dc.GetPixel(400, 100), kWhite);
}

TEST_F(AnnotationDrawingTest, LabelTextsFollowModeTemplateAndSecondaryLabel) {
    Velt::CTemplatesContainer templates;
    auto beatTemplate = std::make_shared<Velt::CTemplateECG>(5, AT_BEAT_NORMAL);
    beatTemplate->m_nRank = 3;
    templates[5] = beatTemplate;
    CImageDC dc(1000, 210);
    auto width = [&](const std::string& text) { return dc.GetTextExtent(text).cx; };
    const std::string normal = Velt::CAnnotationID(AT_BEAT_NORMAL).GetLabel();

    CECGAnnotation beat = Annotation(AT_BEAT_NORMAL, 1000, 1100);
    beat.SetTemplateNumber(5);
    EXPECT_EQ(Draw(dc, beat, nullptr, nullptr, &templates).Width(), width(normal)) << "no category unless asked";
    m_options.GetOptions(AM_BEAT)->DrawCategory = true;
    EXPECT_EQ(Draw(dc, beat, nullptr, nullptr, &templates).Width(), width(normal + "3"));
    m_options.GetOptions(AM_BEAT)->SecondaryLabel = "Beat";
    EXPECT_EQ(Draw(dc, beat, nullptr, nullptr, &templates).Width(), width("Beat"));
    EXPECT_EQ(Draw(dc, Annotation(AT_UBEAT_NORMAL, 1000, 1100)).Width(), width("*"));

    // A marker with a start only is labelled across, on one line beside the mark, as every other label.
    CECGAnnotation marker{Velt::CAnnotationID(AM_MARKER, "Mark")};
    marker.SetStart(2000);
    marker.SetLeadID(CLeadID(Lead::LEAD_II, ""));
    const CRect across = Draw(dc, marker);
    EXPECT_EQ(across.Width(), width("Mark"));
    EXPECT_EQ(across.Height(), dc.GetTextExtent("Mark").cy) << "one line, not one letter under the other";
    EXPECT_EQ(across.left, 400 + 2) << "beside the mark";
}

TEST_F(AnnotationDrawingTest, LeadlessNoiseSpansTheWholeInsetAndDisabledKindsDrawNothing) {
    CECGAnnotation noise{Velt::NoiseRegionAnnotationID()};
    noise.SetStart(1000);
    noise.SetEnd(2000);
    const COLORREF caliper = m_options.GetOptions(AM_NOISE)->CaliperColor;
    CImageDC dc(1000, 210);
    const CRect label = Draw(dc, noise);
    // The end mark (the start mark lies under the shaded region) runs the inset's full height.
    EXPECT_EQ(dc.GetPixel(400, 5), caliper);
    EXPECT_EQ(dc.GetPixel(400, 204), caliper);
    EXPECT_EQ(label.bottom, 205) << "the label hangs from the marks' lower end";
    EXPECT_NE(dc.GetPixel(300, 20), kWhite) << "the region is shaded";
    // With a band, the region is 10 pixels high at the band offset and there is no label.
    CAnnOptions* options = m_options.GetOptions(AM_NOISE);
    options->bBandRegion = true;
    options->BandOffset = 20;
    CImageDC band(1000, 210);
    EXPECT_TRUE(Draw(band, noise).IsRectEmpty());
    EXPECT_NE(band.GetPixel(300, 20), kWhite);
    EXPECT_NE(band.GetPixel(300, 29), kWhite);
    EXPECT_EQ(band.GetPixel(300, 19), kWhite);
    EXPECT_EQ(band.GetPixel(300, 30), kWhite);
    // A disabled kind, a kind without options and a lead-less annotation over a lead draw nothing.
    options->Enabled = false;
    m_options.RemoveOpts(AM_BEAT, true);
    CImageDC nothing(1000, 210);
    Draw(nothing, noise);
    Draw(nothing, Annotation(AT_BEAT_NORMAL, 1000, 1100));
    DrawAnnotation(&nothing, &noise, m_options.GetOptions(AM_TIME_PERIOD), m_leadII, kStrip, kPixelsPerSample,
                   kPixelsPerCount, 0, 5000, nullptr, nullptr, nullptr);
    for (int x = 0; x < 1000; x += 5)
        for (int y = 0; y < 210; y += 5)
            ASSERT_EQ(nothing.GetPixel(x, y), kWhite) << x << "," << y;
}

TEST_F(AnnotationDrawingTest, AmplitudeTicksAndTangentBandsFollowTheirTwoAmplitudes) {
    // Samples 1000 and 1100 at x = 200 and 220; amplitudes of 40 and -20 counts at y = 85 and 115.
    auto twoAmplitudes = [](ANNOTATION_MODE mode, double start, double end, double first, double second) {
        CECGAnnotation annotation{Velt::CAnnotationID(mode, "A")};
        annotation.SetStart(start);
        annotation.SetEnd(end);
        annotation.GetExtent().SetSecondStart(first);
        annotation.GetExtent().SetSecondEnd(second);
        annotation.SetLeadID(CLeadID(Lead::LEAD_II, ""));
        return annotation;
    };
    CAnnOptions* amplitude = m_options.GetOptions(AM_AMPLITUDE);
    amplitude->DisplayCaliper = true;
    amplitude->DisplayLabel = false;
    amplitude->DisplayRegion = false;
    const COLORREF caliper = amplitude->CaliperColor;
    CImageDC ticks(1000, 210);
    // Ticks a sixth of the inset (33 pixels) either side of each mark's x.
    EXPECT_TRUE(Draw(ticks, twoAmplitudes(AM_AMPLITUDE, 1000, 1100, 40, -20)).IsRectEmpty()) << "no label rectangle";
    EXPECT_EQ(ticks.GetPixel(167, 85), caliper);
    EXPECT_EQ(ticks.GetPixel(232, 85), caliper);
    EXPECT_EQ(ticks.GetPixel(233, 85), kWhite);
    EXPECT_EQ(ticks.GetPixel(187, 115), caliper);
    EXPECT_EQ(ticks.GetPixel(252, 115), caliper);
    // With the region, the box between the ticks is shaded; ticks that would leave the strip draw nothing.
    amplitude->DisplayRegion = true;
    CImageDC region(1000, 210);
    Draw(region, twoAmplitudes(AM_AMPLITUDE, 1000, 1100, 40, -20));
    Draw(region, twoAmplitudes(AM_AMPLITUDE, 50, 4000, 40, -20));
    EXPECT_NE(region.GetPixel(240, 100), kWhite);
    EXPECT_EQ(region.GetPixel(260, 100), kWhite);
    EXPECT_EQ(region.GetPixel(400, 100), kWhite) << "x = 10 - 33 starts left of the strip";

    // Tangents: a flat one gets a band 10 pixels high, a steep one a band 10 pixels wide, both round the line.
    CAnnOptions* tangent = m_options.GetOptions(AM_TANGENT);
    tangent->DisplayCaliper = true;
    tangent->DisplayLabel = false;
    tangent->DisplayRegion = true;
    CImageDC flat(1000, 210);
    Draw(flat, twoAmplitudes(AM_TANGENT, 1000, 2000, 20, 20));
    EXPECT_NE(flat.GetPixel(300, 91), kWhite);
    EXPECT_NE(flat.GetPixel(300, 98), kWhite);
    EXPECT_EQ(flat.GetPixel(300, 88), kWhite);
    EXPECT_EQ(flat.GetPixel(300, 102), kWhite);
    CImageDC steep(1000, 210);
    Draw(steep, twoAmplitudes(AM_TANGENT, 1000, 1010, 40, -40));
    EXPECT_NE(steep.GetPixel(197, 105), kWhite);
    EXPECT_NE(steep.GetPixel(205, 105), kWhite);
    EXPECT_EQ(steep.GetPixel(193, 105), kWhite);
    EXPECT_EQ(steep.GetPixel(210, 105), kWhite);
}

TEST_F(AnnotationDrawingTest, AnnotatedStripSnapshot) {
    // Lead II for 10 s with beats, an unconfirmed beat, a lead-less noise region and one selected beat, drawn the
    // way the viewer draws it, for a person to look at.
    auto& set = *m_ecg->AddAnnotationSet();
    for (int second = 0; second < 10; ++second) {
        auto beat = set.AddAnnotationOfType(second == 6 ? AT_UBEAT_NORMAL : second == 3 ? AT_BEAT_PVC : AT_BEAT_NORMAL);
        beat->SetStart(second * 500 + 230);
        beat->SetEnd(second * 500 + 270);
        beat->SetLeadID(CLeadID(Lead::LEAD_II, ""));
    }
    auto noise = set.AddAnnotation(Velt::NoiseRegionAnnotationID());
    noise->SetStart(3800);
    noise->SetEnd(4400);
    CECGAnnotation selected = **std::next(set.begin(), 4);
    const std::vector<CECGAnnotation*> selection = {&selected};
    CECGDrawOptions options;
    options.ViewOptions.LeadPerColumn = 1;
    options.ViewOptions.CalPulseInside = false;
    options.ViewOptions.LeadsOrderSingleLine = {CLeadID(Lead::LEAD_II, "")};
    CImageDC dc(1200, 300);
    DrawECG(&dc, m_ecg.get(), &set, CRect(0, 0, 1200, 300), &selection, options, true, nullptr, nullptr, true, nullptr);
    SaveSnapshot(dc, "ecg-strip-annotations");
    // The beats' end marks stand at their samples: 84 + (k x 0.2064) pixels.
    const double h = (1116 - 84) / 5000.0;
    const COLORREF caliper = options.AnnOptions.GetOptions(AM_BEAT)->CaliperColor;
    int marks = 0;
    for (int second = 0; second < 10; ++second) {
        // The unconfirmed beat and the PVC have marks of their own colours; the noise region shades beat 8.
        if (second == 6 || second == 3 || second == 8)
            continue;
        const int x = static_cast<int>(84 + (second * 500 + 270) * h);
        for (int y = 12; y < 300; ++y)
            if (dc.GetPixel(x, y) == caliper) {
                ++marks;
                break;
            }
    }
    EXPECT_EQ(marks, 7);
}

} // namespace
