/*
 * Supplies the graphics texts by numeric id in five languages. The constant rows are copied once
 * into the per-language maps of a single shared table, built at the first request. The current
 * language is kept apart from that table and handed to it again at each access, so a language
 * change reaches the next lookup without rebuilding anything. LoadGraphicsString is the way in
 * that turns a failed lookup into a marker text instead of an exception.
 */
#include "graphics/dialogs/VGraphicsStringTable.h"

#include <iterator>

namespace Velt::Graphics {

namespace {

// These numbers are the keys of the per-language maps and also the values SetGlobalLanguage is
// meant to receive, so both uses must stay in step.
constexpr unsigned short kEnglish = 9;
constexpr unsigned short kDanish = 6;
constexpr unsigned short kFinnish = 11;
constexpr unsigned short kNorwegian = 20;
constexpr unsigned short kSwedish = 29;

// One text in all its languages. The rows are filled by position, so the field order must match
// the column order of the table: swapping two fields, say Danish and Finnish, would still compile
// and show the wrong language.
struct SRow {
    // The key in every language's map, not an index: the ids jump from 460 to 844. If an id were
    // listed twice, the later row would overwrite the earlier one.
    unsigned id;
    // Must be present in every row, since the constructor copies it without the null test the
    // other languages get.
    const char* english;
    const char* norwegian; // null: the language has no text of its own
    const char* danish;
    const char* finnish;
    const char* swedish;
};

// The translations of every language keep the printf conversions of the English text.
const SRow kRows[] = {
    {413, "Toggle Representative Beat/Rhythm data", "Skift mellom gjennomsnittlig hjertefrekvens eller rytme",
     "Skift mellemm Representative Beat og Rytmedata", "Näytä keskisyke tai rytmi",
     "Växla mellan Representativ Beat/Rhythm data"},
    {414, "Toggle On/Off leads superimposition", "Slå overlagring av avledninger av/på",
     "Slå overlejring af afledninger til/fra", "Kytkentöjen päällekkäisyys päälle/pois",
     "Slå på/av överlagring av avledningar"},
    {415, "Toggle Singleline/Multiline visualization", nullptr, nullptr, nullptr, nullptr},
    {416, "Toggle On/Off Annotations visualization", "Vis/skjul annoteringer", "Vis/skjul annoteringer",
     "Näytä/piilota merkinnät", "Visa/dölj annoteringar"},
    {417, "Time Caliper", "Tidsmåler", "Tidsmåler", "Aikamittain", "Tidsmätare"},
    {418, "Voltage Caliper", "Spenningsmåler", "Spændingsmåler", "Jännitemittain", "Spänningsmätare"},
    {419, "Print Screen Shot", "Print Screen Shot", "Print Screen Shot", "Print Screen Shot", "Print Screen Shot"},
    {420, "Display Options", "Visningsalternativer", "Visningsindstillinger", "Näyttöasetukset", "Visningsalternativ"},
    {421, "lead", "avledning", "afledning", "kytkentä", "avledning"},
    {422, "leads", "avledninger", "afledninger", "kytkentää", "avledningar"},
    {423, "second", "sekund", "sekund", "sekunti", "sekund"},
    {424, "seconds", "sekunder", "sekunder", "sekuntia", "sekunder"},
    {425, "mvolt", "mvolt", "mvolt", "mvoltti", "mvolt"},
    {426, "mvolts", "mvolt", "mvolt", "mvolttia", "mvolt"},
    {427, "The selected # of leads is invalid (must be 1 to 15)!",
     "Valgt antall avledninger er ugyldig (må være 1 til 15)!",
     "Det valgte antal afledninger er ugyldigt (skal være 1 til 15)!",
     "Valittu kytkentöjen määrä ei kelpaa (oltava 1 - 15)!",
     "Valt antal avledningar är ogiltigt (måste vara 1 till 15)!"},
    {428, "The selected # of seconds is invalid (must be 0.001 to 3600)!",
     "Valgt antall sekunder er ugyldig (må være 0.001 til 3600)!",
     "Det valgte antal sekunder er ugyldigt (skal være 0.001 til 3600)!",
     "Valittu sekuntimäärä ei kelpaa (oltava 0.001 - 3600)!",
     "Valt antal sekunder är ogiltigt (måste vara 0.001 till 3600)!"},
    {429, "The selected # of millivolts is invalid (must be 0.001 to 30)!",
     "Valgt antall millivolt er ugyldig (må være 0.001 til 30)!",
     "Det valgte antal millivolt er ugyldigt (skal være 0.001 til 30)!",
     "Valittu millivolttimäärä ei kelpaa (oltava 0.001 - 30)!",
     "Valt antal millivolt är ogiltigt (måste vara 0.001 till 30)!"},
    {430, "The selected # of leads must be a multiple of the # of columns!",
     "Valgt antall avledninger må være et multiplum av antall kolonner!",
     "Det valgte antal afledninger skal være et multiplum af antal kolonner!",
     "Kytkentöjen määrän on oltava sarakkeiden määrän monikerta!",
     "Valt antal avledningar måste vara en multipel av antal kolumner!"},
    {431, "Distance between Thick Marks must be a multiple of distance between Thin Marks!",
     "Avstanden mellom tykke streker må være et multiplum av avstanden mellom tynne streker!",
     "Afstanden mellem tykke streger skal være et multiplum af afstanden mellem tynde streger!",
     "Paksujen viivojen välin on oltava ohuiden viivojen välin monikerta!",
     "Avståndet mellan tjocka streck måste vara en multipel av avståndet mellan tunna streck!"},
    {432, "Subject ID: ", "Fødselsnummer: ", "CPR nr.: ", "Potilastunnus: ", "Personnr: "},
    {433, "Subject Name: ", "Navn: ", "Navn: ", "Nimi: ", "Namn: "},
    {434, "Date of Birth: ", "Fødselsdato: ", "Fødselsdato: ", "Syntymäaika: ", "Födelsedatum: "},
    {435, "Age: ", "Alder: ", "Alder: ", "Ikä: ", "Ålder: "},
    {436, "Gender: ", "Kjønn: ", "Køn: ", "Sukupuoli: ", "Kön: "},
    {437, "Location: ", "Sted: ", "Sted: ", "Paikka: ", "Plats: "},
    {438, "Date & Time: ", "Dato og tid: ", "Dato og tid: ", "Päivämäärä ja aika: ", "Datum och tid: "},
    {439, "ECG Data", "EKG-data", "EKG-data", "EKG-tiedot", "EKG-data"},
    {440, "HR: ", "HF: ", "HF: ", "Syke: ", "HF: "},
    {441, "P/R/T axis: ", "P/R/T-akse: ", "P/R/T-akse: ", "P/R/T-akseli: ", "P/R/T-axel: "},
    {442, "Cardiac Data", "Hjertedata", "Hjertedata", "Sydäntiedot", "Hjärtdata"},
    {443, "Interpretations & Comments", "Tolkninger og kommentarer", "Fortolkninger og kommentarer",
     "Tulkinnat ja kommentit", "Tolkningar och kommentarer"},
    {444, "Continuous", "Sammenhengende", "Sammenhængende", "Yhtenäinen", "Sammanhängande"},
    {445, "Samples", "Sampler", "Samples", "Näytteet", "Sampel"},
    {446, "Wave annotation", "Bølgeannotering", "Wave annotation", "Aaltomerkintä", "Vågannotering"},
    {447, "Pacemaker waves annotation", "Pacemakerbølgeannotering", "Pacemaker waves annotation",
     "Tahdistinaaltojen merkintä", "Pacemakervågannotering"},
    {448, "Beat annotation", "Slagannotering", "Beat annotation", "Lyöntimerkintä", "Slagannotering"},
    {449, "Noise annotation", "Støyannotering", "Støjannotering", "Häiriömerkintä", "Brusannotering"},
    {450, "Rhythm annotation", "Rytmeannotering", "Rytmeannotering", "Rytmimerkintä", "Rytmannotering"},
    {451, "Amplitude annotation", "Amplitudeannotering", "Amplitude annotation", "Amplitudimerkintä",
     "Amplitudannotering"},
    {452, "Tangent annotation", "Tangentannotering", "Tangent annotation", "Tangenttimerkintä", "Tangentannotering"},
    {453, "Markers", "Markører", "Markører", "Merkit", "Markörer"},
    {454, "Level", "Nivå", "Niveau", "Taso", "Nivå"},
    {455, "Numeric annotation", "Numeric annotation", "Numeric annotation", "Numeric annotation", "Numeric annotation"},
    {456, "Interpretation", "Interpretation", "Interpretation", "Interpretation", "Interpretation"},
    {457, "Container", "Container", "Container", "Container", "Container"},
    {458, "Unknown", "Unknown", "Unknown", "Unknown", "Unknown"},
    {459, "Settings Dialog", "Alternativer", "Opsætning", "Asetukset", "Inställningar"},
    {460, "ECG Report", "EKG-rapport", "EKG-rapport", "EKG-raportti", "EKG-rapport"},
    {844, "Modify the number of Leads", "Endre antall avledninger", "Ændr antal afledninger",
     "Muuta kytkentöjen määrää", "Ändra antal avledningar"},
    {845, "Modify the number of Seconds", "Endre antall sekunder", "Ændr antal sekunder", "Muuta sekuntien määrää",
     "Ändra antal sekunder"},
    {846, "Modify the number of Millivolts", "Endre antall millivolt", "Ændr antal millivolt",
     "Muuta millivolttien määrää", "Ändra antal millivolt"},
    {847, "Vertical Shift", "Vertikal forskyvning", "Lodret forskydning", "Pystysiirto", "Vertikal förskjutning"},
    {848, "Modify the vertical shift of the leads", "Endre den vertikale forskyvningen av avledningene",
     "Ændr afledningernes lodrette forskydning", "Muuta kytkentöjen pystysiirtoa",
     "Ändra avledningarnas vertikala förskjutning"},
    {849, "Horizontal Shift", "Horisontal forskyvning", "Vandret forskydning", "Vaakasiirto",
     "Horisontell förskjutning"},
    {850, "Modify the horizontal shift of the leads", "Endre den horisontale forskyvningen av avledningene",
     "Ændr afledningernes vandrette forskydning", "Muuta kytkentöjen vaakasiirtoa",
     "Ändra avledningarnas horisontella förskjutning"},
    {851, "Starting Pos: %.2f sec", "Startposisjon:%.2f sek.", "Startpostion: %.2f sek.", "Alkukohta: %.2f sek",
     "Startpos: %.2f sek"},
    {852, "long lead", "long lead", "lang afl.", "long lead", "long lead"},
    {853, "long leads", "long leads", "lange afl.", "long leads", "long leads"},
};

// Being local to the function, the variable is initialised at the first call, so it can be used
// even while other static objects are still being constructed. The reference lets the setter write
// to the same variable the getter reads. Until something is set the language is English.
unsigned short& StoredLanguage() {
    static unsigned short language = kEnglish;
    return language;
}

} // namespace

// The number is stored unchecked and the table is not touched here; GetGraphicsStringTable passes
// it on at its next call. Strings loaded earlier are copies and keep their old language, so a
// window has to load its texts again to change.
void SetGlobalLanguage(unsigned short language) {
    StoredLanguage() = language;
}

unsigned short GetGlobalLanguage() {
    return StoredLanguage();
}

// English is filled first and completely, through the map the base class hands out as its default
// language; the other four follow from one loop over their columns.
CVGraphicsStringTable::CVGraphicsStringTable() : CLanguageTable(kEnglish) {
    // Taken by reference, because the assignments have to land in the table's own map rather than
    // in a copy.
    TextMap& english = DefaultLanguage(kEnglish);
    for (const SRow& row : kRows)
        english[row.id] = row.english;
    // Pairs each language number with a pointer to its SRow member, so that one loop can serve
    // every column. The Danish entry, for example, reads "afledning" from row 421 and stores it
    // under 421 in the map of language 6. A further language needs a constant, an SRow field, a
    // text or null in each row, and an entry here.
    const struct {
        unsigned short language;
        const char* SRow::*text;
    } others[] = {{kNorwegian, &SRow::norwegian},
                  {kDanish, &SRow::danish},
                  {kFinnish, &SRow::finnish},
                  {kSwedish, &SRow::swedish}};
    for (const auto& other : others) {
        TextMap& texts = Language(other.language);
        // The dot binds tighter than the member pointer operator, so the expression takes
        // other.text first and then applies it to the row. A null column creates no entry at all:
        // id 415 exists only in the English map, and a lookup in another language finds it missing
        // there rather than empty.
        for (const SRow& row : kRows)
            if (row.*other.text)
                texts[row.id] = row.*other.text;
    }
}

// The table is constructed at the first call and shared by all later ones. Callers get a reference
// to that one object, not a table of their own, so a language set through it is seen by every
// holder.
CVGraphicsStringTable& GetGraphicsStringTable() {
    static CVGraphicsStringTable table;
    // Repeated at each call because SetGlobalLanguage only stores a number. Code that keeps the
    // reference goes on with the language of the most recent call, and a language set directly on
    // the table lasts only until the next one.
    table.SetLanguage(GetGlobalLanguage());
    return table;
}

// Returns the text as stored: for an entry such as 851 the "%.2f" is still in it and the caller
// has to format it. The table is fetched inside the try block, so a failure while building it is
// handled like a failed lookup, and the construction is attempted again at the next call.
std::string LoadGraphicsString(unsigned id) {
    try {
        return GetGraphicsStringTable().GetString(id);
    } catch (...) {
        // The marker comes back like any other text and would be displayed as such; a caller that
        // must know whether the lookup failed can only compare with it.
        return "$$NOT_FOUND$$";
    }
}

} // namespace Velt::Graphics
