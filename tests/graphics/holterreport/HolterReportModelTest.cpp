/*
 * Pins the wording and the page model of the Holter report without drawing anything. The caption
 * test converts the table's UTF-8 text back to Windows-1252 and compares it with the rows of
 * kCp1252Captions, so the expected bytes do not depend on the encoding under test. The page tests
 * build CHolterReportPage from a report type or from bitmaps, call its setters and read its public
 * fields directly. The tests share only constant rows, so they can run in any order.
 */
#include "graphics/holterreport/HolterReportPage.h"
#include "graphics/holterreport/HolterReportTranslationTable.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

using namespace Velt;
using namespace Velt::Graphics;
using namespace Velt::AnnotationSpecification;

namespace {

// The captions as the printed report carries them: Windows-1252 bytes, one per letter.
struct SCp1252Row {
    // Passed to GetString as the caption number; the rows run from 0 to 61 without a gap.
    unsigned id;
    const char* english;
    const char* italian;
    const char* french;
};
// Some literals are cut in two after an accented byte because a hex escape takes in every hex
// digit that follows. Written in one piece, "Donn\xe9es" would be read as the escape \xe9e
// followed by "s". The cut is needed only before 0-9 and a-f, so "pr\xe9sente" can stay whole.
const SCp1252Row kCp1252Captions[] = {
    {0, "Continuous ECG Report", "Rapporto d'analisi di Holter", "Rapport d'Analyse du Holter"},
    {1, "Subject Data", "Soggetto", "Patient"},
    {2, "Study & Visit Data", "Studio e Visita", "Recherche & Visite"},
    {3, "Machine Data", "Dati Dispositivo", "Dispositif"},
    {4, "Analysis Data", "Dati Analisi",
     "Donn\xe9"
     "es de l'Analyse"},
    {5, "Treatment", "Trattamento",
     "M\xe9"
     "dications"},
    {6, "Name", "Nome", "Nom"},
    {7, "Date of Birth", "Data di Nascita", "Date de Naissance"},
    {8, "Age", "Et\xe0", "Age"},
    {9, "Gender", "Genere", "Sexe"},
    {10, "Protocol ID", "ID Protocollo", "ID du Protocole"},
    {11, "Site ID", "ID Sito", "ID d'Enplacement"},
    {12, "Investigator ID", "Investigator ID", "ID du Chercheur"},
    {13, "Visit ID", "ID Visita", "ID de Visite"},
    {14, "Date & Time", "Date e Ora", "Date et Heure"},
    {15, "Duration", "Durata",
     "Dur\xe9"
     "e"},
    {16, "Device", "Dispositivo", "Type d'Enregistreur"},
    {17, "Device ID", "ID Dispositivo", "ID d'Enregistreur"},
    {18, "Manufacturer", "Produttore", "Fabricant"},
    {19, "Analyzed Data", "Dati Analizzati",
     "Donn\xe9"
     "es Analys\xe9"
     "es"},
    {20, "Noise", "Rumore", "Bruit"},
    {21, "Total QRS", "QRS Totali", "QRS Total"},
    {22, "Avr", "Medio", "Moy"},
    {23, "at", "alle", "\xe0"},
    {24, "of", "di", "de"},
    {25, "in", "in", "en"},
    {26, "page", "pagina", "page"},
    {27, "Beats", "Battiti", "Battements"},
    {28, "Total Number", "Totale", "Total"},
    {29, "total duration", "durata totale",
     "dur\xe9"
     "e total"},
    {30, "Atrial Fibrillation", "Fibrillazione Atriale", "Fibrillation Auriculaire"},
    {31, "Atrial Flutter", "Flutter Atriale", "Flutter Auriculaire"},
    {32, "Atrial Tachycardia", "Tachicardia Atriale", "Tachycardie Auriculaire"},
    {33, "PERMANENT Atrial Fibrillation", "Fibrillazione Atriale PERMANENTE", "Fibrillation Auriculaire PERMANENT"},
    {34, "Referred by", "Refertato da",
     "R\xe9"
     "f\xe9renc\xe9 par"},
    {35, "RR Average", "RR Medio", "RR Moy"},
    {36, "with extrema", "con estremi", "avec extreme"},
    {37, "and Standard Deviation", "e Deviazione Standard", "et Ecart Type"},
    {38, "RR window", "Finestra RR", "Fenetre RR"},
    {39, "minute(s)", "minuto/i", "minute(s)"},
    {40, "Time-Rhythm Plot", "Aritmie", "Arythmies"},
    {41, "No Rhythm Annotation Available", "Non sono presenti annotazioni di tipo ritmo",
     "Aucune arythmie pr\xe9sente"},
    {42, "Pauses", "Pausa", "Pause"},
    {43, "Prolonged RR Interval", "Intervallo RR Prolungato", "Intervalle RR Prolong\xe9"},
    {44, "V Bigeminy", "Bigeminismo V", "Big\xe9min\xe9s V"},
    {45, "SV Bigeminy", "Bigeminismo SV", "Big\xe9min\xe9s SV"},
    {46, "V Trigeminy", "Trigeminismo V", "Trig\xe9min\xe9s V"},
    {47, "SV Trigeminy", "Trigeminismo SV", "Trig\xe9min\xe9s SV"},
    {48, "Ventricular Tachycardia", "Tachicardia Ventricolare", "Tachycardie Ventriculaire"},
    {49, "Supraventricular Tachycardia", "Tachicardia Supraventricolare", "Tachycardie Supraventriculaire"},
    {50, "Bradycardia", "Bradicardia", "Bradycardie"},
    {51, "Isolated V", "V Isolata",
     "V Isol\xe9"
     "es"},
    {52, "Isolated S", "S Isolata",
     "S Isol\xe9"
     "es"},
    {53, "Ventricular Couplets", "Coppia Ventricolare", "Doublet Ventriculaire"},
    {54, "Supraventricular Couplets", "Coppia Supraventricolare", "Doublet Supraventriculaire"},
    {55, "Ventricular Run", "Run Ventricolare", "Salve Ventriculaire"},
    {56, "Supraventricular Run", "Run Supraventricolare", "Salve Supraventriculaire"},
    {57, "Atrioventricular Block", "Blocco Atrioventricolare", "Bloc Atrio-ventriculaire"},
    {58, "Channel", "Canale", "Conducteur"},
    {59, "Ventricular Fibrillation", "Fibrillazione Ventricolare", "Fibrillation Ventriculaire"},
    {60, "Ventricular Flutter", "Flutter Ventricolare", "Flutter Ventriculaire"},
    {61, "Torsade de Pointes", "Torsade de Pointes", "Torsade de Pointes"},
};

// UTF-8 to Windows-1252 through the C library; "<not cp1252>" when a character has no single byte there.
std::string ToCp1252(const std::string& utf8) {
    // The target encoding comes first and the source second.
    iconv_t cd = iconv_open("WINDOWS-1252", "UTF-8");
    // iconv_open reports failure as -1 cast to its handle type, not as a null pointer.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "<no converter>";
    // iconv wants a pointer to non-const characters, hence a copy of the constant argument.
    std::string in = utf8;
    // A character takes at least one byte in UTF-8 and at most one in Windows-1252, so this buffer
    // cannot run full, and an empty input still gets four bytes.
    std::string out(in.size() * 2 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size(), dstLeft = out.size();
    // iconv advances both pointers and counts both sizes down as it goes. It returns -1 when it
    // stops at a sequence it cannot convert.
    const std::size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Closed before the result is looked at, so that the failure path releases the converter too.
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1))
        return "<not cp1252>";
    // What is left of the buffer gives the written length: "Et\xe0" is 4 bytes in UTF-8, the
    // buffer holds 12, 9 remain, and the result keeps 3.
    out.resize(out.size() - dstLeft);
    return out;
}

// Walks all rows in all three languages and checks each caption twice, by its converted bytes and
// by its UTF-8 length.
TEST(HolterReportTranslationTableTest, EveryCaptionOfEveryLanguageIsItsWindows1252Text) {
    const CHolterReportTranslationTable table;
    EXPECT_EQ(table.GetDefaultLanguage(), kReportEnglish);
    // A row lost from the list would simply go untested, so the count is fixed before the loop
    // relies on it.
    ASSERT_EQ(std::size(kCp1252Captions), 62u);
    for (const SCp1252Row& row : kCp1252Captions) {
        for (const auto& [language, bytes] :
             {std::pair{kReportEnglish, row.english}, std::pair{kReportItalian, row.italian},
              std::pair{kReportFrench, row.french}}) {
            const std::string text = table.GetString(language, row.id);
            // Compares contents, since the left side is a std::string. A failed conversion yields
            // one of the bracketed markers, which match no caption and so appear in the failure
            // message.
            EXPECT_EQ(ToCp1252(text), bytes) << "id " << row.id << " language " << language;
            // Accented letters are two UTF-8 bytes and one Windows-1252 byte; nothing else differs.
            std::size_t accents = 0;
            // Where plain char is signed, \xe9 is negative and would never reach 0x80, so the cast
            // to unsigned has to come first.
            for (const char c : std::string(bytes))
                accents += static_cast<unsigned char>(c) >= 0x80;
            // "Donn\xe9es Analys\xe9es" has 17 Windows-1252 bytes and two accents, so its UTF-8
            // text must be 19 bytes long.
            EXPECT_EQ(text.size(), std::string(bytes).size() + accents) << text;
        }
    }
    // A language the report does not have falls back to English.
    EXPECT_EQ(table.GetString(7, 1), "Subject Data");
}

// Covers the order in which a name is found: a label carried by the id wins, as "AF own label"
// does over "Atrial Fibrillation"; then comes the caption in the asked language; then the type's
// own label.
TEST(HolterReportTranslationTableTest, AnnotationNamesFollowTheLanguage) {
    struct SCase {
        CAnnotationID id;
        unsigned short language;
        const char* expected;
    };
    // Where the type's label is the right answer, the expectation is taken from
    // GetAnnotationTypeLabel, so these cases hold whatever its wording is.
    const SCase cases[] = {
        {CAnnotationID(AT_V_RUN), kReportFrench, "Salve Ventriculaire"},
        {CAnnotationID(AT_V_RUN), kReportEnglish, GetAnnotationTypeLabel(AT_V_RUN)},
        {CAnnotationID(AT_AFIB), kReportItalian, "Fibrillazione Atriale"},
        {CAnnotationID(AT_TORSADE_DE_POINTES), kReportFrench, "Torsade de Pointes"},
        {CAnnotationID(AT_SINGLE_SVPB), kReportFrench,
         "S Isol\xc3\xa9"
         "es"},
        // Without a caption of its own a type keeps its label: AV blocks, ST episodes, beats, custom annotations.
        {CAnnotationID(AT_AVB_1), kReportItalian, GetAnnotationTypeLabel(AT_AVB_1)},
        {CAnnotationID(AT_ST_DEPRESSION), kReportFrench, GetAnnotationTypeLabel(AT_ST_DEPRESSION)},
        {CAnnotationID(AM_RHYTHM, "Wandering pacemaker"), kReportItalian, "Wandering pacemaker"},
        {CAnnotationID(AT_AFIB, "AF own label"), kReportEnglish, "AF own label"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(GetAnnotationString(c.id, c.language), c.expected) << c.id.GetLabel() << " " << c.language;
}

// Builds a page of each type in Italian and compares its rows and two plot slots with the table.
// The language is not the default one, so a title that ignored it would fail.
TEST(HolterReportPageTest, DefaultsLayOutEachPageType) {
    struct SCase {
        HOLTER_REPORT_TYPES type;
        std::size_t rows;
        HOLTER_PLOTS plot1;
        // Checked apart from the plot kind, because a slot without a plot can still have a height:
        // HRT_SUMMARY_RR expects HP_NONE with 15.
        int height1;
        HOLTER_PLOTS plot2;
        int height2;
    };
    const SCase cases[] = {
        {HRT_EMPTY, 0, HP_NONE, 0, HP_NONE, 0},
        {HRT_SUMMARY_RR, 2, HP_NONE, 15, HP_RR_AVERAGE, 30},
        {HRT_SUMMARY, 2, HP_NONE, 0, HP_NONE, 0},
        {HRT_SUMMARY_RHYTHMS_RR, 2, HP_RHYTHMS, 42, HP_RR_AVERAGE, 30},
        {HRT_SUMMARY_RHYTHMS, 2, HP_NONE, 15, HP_RHYTHMS, 45},
        // Bitmap types come only from the bitmap constructor.
        {HRT_BITMAP, 0, HP_NONE, 0, HP_NONE, 0},
        {HRT_TWO_BITMAPS, 0, HP_NONE, 0, HP_NONE, 0},
    };
    for (const SCase& c : cases) {
        const CHolterReportPage page(kReportItalian, c.type);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(page.Title, "Rapporto d'analisi di Holter");
        // Stops this test on a wrong count, as the checks below index into the rows.
        ASSERT_EQ(page.Rows.size(), c.rows);
        EXPECT_EQ(page.RowHeights.size(), c.rows);
        EXPECT_EQ(page.Plot1, c.plot1);
        EXPECT_EQ(page.Plot1Height, c.height1);
        EXPECT_EQ(page.Plot2, c.plot2);
        EXPECT_EQ(page.Plot2Height, c.height2);
        EXPECT_EQ(page.FooterText, "%DATE-TIME%");
        EXPECT_EQ(page.HeaderTextRight, "%REPORT-TYPE%");
        // Fixes only the sum of the four sizes, so changing one of them alone fails here.
        EXPECT_EQ(page.HeaderHeight + page.FooterHeight + page.MarginTopBot + page.MarginLeftRight, 25);
        // The four summary types share the same two category rows and differ only in their plots.
        if (c.rows == 2) {
            // The parentheses around the vector keep the comma inside its braces from splitting
            // the macro's arguments.
            EXPECT_EQ(page.RowHeights, (std::vector<int>{15, 10}));
            ASSERT_EQ(page.Rows[0].size(), 3u);
            EXPECT_EQ(page.Rows[0][1].Type(), HC_STUDY_VISIT_DATA);
            EXPECT_EQ(page.Rows[0][1].PercentDimension(), 40);
            EXPECT_EQ(page.Rows[0][1].Title(), "Studio e Visita");
            EXPECT_EQ(page.Rows[1][0].Title(), "Dati Analisi");
            EXPECT_EQ(page.Rows[1][0].Options().FontHeight, 4);
            EXPECT_EQ(page.Rows[1][0].Options().PenWidth, 1);
        }
    }
}

// Rows and slots are numbered from 1 and sizes run from 0 to 100. A call outside these ranges
// returns false, and the refused SetPlot calls are shown to leave the slot as it was.
TEST(HolterReportPageTest, SettersCheckSlotsRowsAndPercentages) {
    CHolterReportPage page(kReportEnglish, HRT_SUMMARY);
    // Row 4 on a page with two heights stretches the list to four entries; the skipped third one
    // is filled with 0.
    EXPECT_TRUE(page.SetCategoryHeight(4, 20));
    EXPECT_EQ(page.RowHeights, (std::vector<int>{15, 10, 0, 20}));
    EXPECT_FALSE(page.SetCategoryHeight(1, 101));
    EXPECT_FALSE(page.SetCategoryHeight(1, -1));
    EXPECT_FALSE(page.SetCategoryHeight(0, 10));

    // A fresh page is needed, because the list of heights on the first one has already grown.
    CHolterReportPage two(kReportEnglish, HRT_SUMMARY);
    const CHolterCategory custom("Notes", 50, {"a", "b"}, CReportRectOptions(), kReportEnglish);
    // Row 3 is one past the two default rows, so the page adds it and the category lands at index
    // 2.
    EXPECT_TRUE(two.AddCategory(custom, 3));
    ASSERT_EQ(two.Rows.size(), 3u);
    ASSERT_EQ(two.Rows[2].size(), 1u);
    EXPECT_EQ(two.Rows[2][0].Title(), "Notes");
    // Adding a category does not add a height, so the new row has none until SetCategoryHeight
    // sets it.
    EXPECT_EQ(two.RowHeights.size(), 2u);
    EXPECT_FALSE(two.AddCategory(custom, 0));

    // The first call names a slot that does not exist, the second a height above 100.
    EXPECT_FALSE(page.SetPlot(HP_RHYTHMS, 3, 40));
    EXPECT_FALSE(page.SetPlot(HP_RHYTHMS, 1, 101));
    EXPECT_EQ(page.Plot1, HP_NONE);
    EXPECT_EQ(page.Plot1Height, 0);
    EXPECT_TRUE(page.SetPlot(HP_RHYTHMS, 1, 100));
    EXPECT_EQ(page.Plot1, HP_RHYTHMS);
    Platform::CBitmap bitmap;
    EXPECT_FALSE(page.SetBitmap(&bitmap, 0, 50));
    EXPECT_TRUE(page.SetBitmap(&bitmap, 2, 50));
    // Compared by address: the page points to the caller's bitmap and does not hold a copy.
    EXPECT_EQ(page.Bitmap2, &bitmap);
    // SetBitmap sets the kind of the slot as well, so no separate SetPlot call is needed.
    EXPECT_EQ(page.Plot2, HP_BITMAP);

    // A category of an unknown kind keeps its title and lines.
    CHolterCategory odd("Kept", 10, {"line"}, CReportRectOptions(), kReportEnglish);
    // The kind is not recognised, yet the percentage is still taken over and goes from 10 to 20.
    odd.Defaults(static_cast<HOLTER_CATEGORIES>(7), 20);
    EXPECT_EQ(odd.Title(), "Kept");
    EXPECT_EQ(odd.Items(nullptr), std::vector<std::string>{"line"});
    EXPECT_EQ(odd.PercentDimension(), 20);
}

// Given bitmaps fill the slots from the first one on, and the used slots together take the full
// height of 100.
TEST(HolterReportPageTest, BitmapConstructorShowsWhicheverBitmapsAreGiven) {
    Platform::CBitmap first, second;
    const CHolterReportPage both(kReportEnglish, &first, &second);
    EXPECT_EQ(both.Bitmap1, &first);
    EXPECT_EQ(both.Bitmap2, &second);
    EXPECT_EQ(both.Plot1Height + both.Plot2Height, 100);
    EXPECT_TRUE(both.Rows.empty());

    // A lone second bitmap moves up into the first slot and gets the whole height, leaving the
    // second slot empty.
    const CHolterReportPage secondOnly(kReportEnglish, nullptr, &second);
    EXPECT_EQ(secondOnly.Bitmap1, &second);
    EXPECT_EQ(secondOnly.Bitmap2, nullptr);
    EXPECT_EQ(secondOnly.Plot1, HP_BITMAP);
    EXPECT_EQ(secondOnly.Plot1Height, 100);
    EXPECT_EQ(secondOnly.Plot2, HP_NONE);

    const CHolterReportPage none(kReportEnglish, nullptr, nullptr);
    EXPECT_EQ(none.Plot1, HP_NONE);
    EXPECT_EQ(none.Plot1Height, 0);
}

// A4 is 210 x 297 mm, or 8.27 x 11.69 inches, which rounds to 8.3 x 11.7; at 600 dots per inch
// that makes 4980 x 7020. Letter is 8.5 x 11 inches and needs no rounding.
TEST(HolterReportPageTest, PixelSizesRoundPaperToTenthsOfAnInch) {
    EXPECT_EQ(CHolterReportPage::GetPixelSize(CHolterReportPage::A4, 600), Platform::CSize(4980, 7020));
    EXPECT_EQ(CHolterReportPage::GetPixelSize(CHolterReportPage::A4, 300), Platform::CSize(2490, 3510));
    EXPECT_EQ(CHolterReportPage::GetPixelSize(CHolterReportPage::Letter, 300), Platform::CSize(2550, 3300));
}

} // namespace
