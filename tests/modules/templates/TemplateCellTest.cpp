// The template cell: the window of each complex type around the QRS reference, templates that cannot be drawn, and
// the drawing itself (a trace inside the cell, options left as they were).

#include "modules/templates/TemplateCell.h"

#include "model/AnnotationTypes.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace AS = Velt::AnnotationSpecification;
using namespace Velt::TemplateView;

// A 1.2 s template at 200 Hz of two leads, a spike at the reference, and its marks: a Q onset at q (none for q < 0)
// and the detection mark of its beat type at markAt (none for markAt < 0).
std::unique_ptr<Velt::CTemplateECG> MakeTemplate(double q, double markAt = -1, int onsets = 1) {
    auto templ = std::make_unique<Velt::CTemplateECG>(1, AS::AT_BEAT_NORMAL);
    for (int lead = 0; lead < 2; ++lead) {
        auto channel = templ->AddChannel(Velt::LeadSpecification::LEAD_SPECIFICATION(5 + lead), 200, 200, 240);
        for (int i = 0; i < 240; ++i)
            channel->push_back(std::int16_t(std::abs(i - 80) < 4 ? 200 : 0));
    }
    Velt::CECGAnnotationSet* set = templ->AddAnnotationSet();
    for (int k = 0; q >= 0 && k < onsets; ++k)
        set->AddAnnotationOfType(AS::AT_QON)->SetStart(q);
    if (markAt >= 0)
        set->AddAnnotationOfType(AS::AT_BEAT_NORMAL)->SetStart(markAt);
    return templ;
}

// The columns of the picture where something other than white was drawn, as (first, last); (-1, -1) for none.
std::pair<int, int> InkColumns(const QImage& image) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) != QColor(Qt::white)) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

TEST(TemplateCell, WindowOfEachComplexTypeAroundTheReference) {
    struct Case {
        double q;
        int type;
        int before, after;
        float seconds;
    };
    const Case cases[] = {{60, kPQRST, 60, 180, 1.2f},
                          {60, kPQRS, 60, 40, 0.5f},
                          {60, kQRS, 40, 40, 0.4f},
                          {60, kQRST, 40, 160, 1.0f},
                          // Nothing before an onset at the first sample: no PQRST or PQRS window, QRS and QRST stand.
                          {0, kPQRST, 0, 240, -1},
                          {0, kPQRS, 0, 40, -1},
                          {0, kQRS, 40, 40, 0.4f},
                          {0, kQRST, 40, 160, 1.0f},
                          {60, 7, -1, -1, -1}};
    for (const Case& c : cases) {
        const auto templ = MakeTemplate(c.q);
        int before = 0, after = 0;
        EXPECT_FLOAT_EQ(ComputeWindow(*templ, c.type, before, after), c.seconds) << c.q << " " << c.type;
        EXPECT_EQ(before, c.before) << c.q << " " << c.type;
        EXPECT_EQ(after, c.after) << c.q << " " << c.type;
    }
}

TEST(TemplateCell, ReferenceIsTheOneOnsetOrElseTheDetectionMark) {
    double reference = 0;
    EXPECT_TRUE(FindQrsReference(*MakeTemplate(60, 80), reference));
    EXPECT_EQ(reference, 60);
    // Templates the generator makes carry only their detection mark.
    EXPECT_TRUE(FindQrsReference(*MakeTemplate(-1, 80), reference));
    EXPECT_EQ(reference, 80);
    EXPECT_FALSE(FindQrsReference(*MakeTemplate(60, -1, 2), reference));
    EXPECT_FALSE(FindQrsReference(*MakeTemplate(-1, -1), reference));
    int before = 0, after = 0;
    EXPECT_LT(ComputeWindow(*MakeTemplate(60, -1, 2), kQRS, before, after), 0);
}

TEST(TemplateCell, DrawsInsideTheCellAndLeavesTheOptions) {
    Velt::Platform::EnsureApplication();
    Velt::Graphics::CECGViewOptions options;
    options.RhythmOptions.GridOptions.bDrawGrid = false;
    options.RepBeatOptions.GridOptions.bDrawGrid = false;
    const Velt::Graphics::CECGViewOptions before = options;
    const auto templ = MakeTemplate(60, 80);
    Velt::Platform::CImageDC dc(200, 200);
    const Velt::Platform::CRect cell(20, 10, 140, 190);
    DrawTemplateCell(&dc, cell, *templ, options, kQRS, {0, 1}, false, false);
    const auto [first, last] = InkColumns(dc.Picture());
    EXPECT_GE(first, cell.left);
    EXPECT_LE(last, cell.right);
    EXPECT_GT(last - first, 0);
    // The spike 20 samples after the reference, in a 0.4 s window of 80 samples over 120 pixels.
    const int spike = cell.left + int((80 - 20) * 120.0 / 80.0);
    bool dark = false;
    for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = spike - 8; x <= spike + 8; ++x)
            dark = dark || dc.Picture().pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(dark) << "the spike is drawn where its sample falls";
    EXPECT_EQ(options.ActiveViewOptions()->SecondsPerLead,
              const_cast<Velt::Graphics::CECGViewOptions&>(before).ActiveViewOptions()->SecondsPerLead);
    EXPECT_EQ(options.ActiveViewOptions()->MilliVoltsPerLead,
              const_cast<Velt::Graphics::CECGViewOptions&>(before).ActiveViewOptions()->MilliVoltsPerLead);

    // A template without a window leaves the cell as it was.
    Velt::Platform::CImageDC blank(200, 200);
    DrawTemplateCell(&blank, cell, *MakeTemplate(60, -1, 2), options, kQRS, {0, 1}, false, false);
    EXPECT_EQ(InkColumns(blank.Picture()).first, -1);
}
