/*
 * Supplies the report's fixed captions in three languages and names annotation types with them. A
 * lookup takes two steps: kAnnotationCaptions turns an annotation type into a caption id, and
 * kCaptions holds the texts under that id. AT_AFIB in Italian, for instance, leads to id 30 and so
 * to "Fibrillazione Atriale". An id therefore has to be changed in both tables together. Each
 * caption row lists English, Italian and French in that order. When no translated name can be had,
 * the annotation's own label stands in, so a caller gets a text in either case.
 */
#include "graphics/holterreport/HolterReportTranslationTable.h"

#include <map>

namespace Velt::Graphics {

namespace {

using namespace Velt::AnnotationSpecification;

// Id 12 is "Investigator ID" in Italian too, and id 14 reads "Date e Ora": both are printed so.
const Velt::Core::SReportText kCaptions[] = {
    {0, "Continuous ECG Report", "Rapporto d'analisi di Holter", "Rapport d'Analyse du Holter"},
    {1, "Subject Data", "Soggetto", "Patient"},
    {2, "Study & Visit Data", "Studio e Visita", "Recherche & Visite"},
    {3, "Machine Data", "Dati Dispositivo", "Dispositif"},
    {4, "Analysis Data", "Dati Analisi", "Données de l'Analyse"},
    {5, "Treatment", "Trattamento", "Médications"},
    {6, "Name", "Nome", "Nom"},
    {7, "Date of Birth", "Data di Nascita", "Date de Naissance"},
    {8, "Age", "Età", "Age"},
    {9, "Gender", "Genere", "Sexe"},
    {10, "Protocol ID", "ID Protocollo", "ID du Protocole"},
    {11, "Site ID", "ID Sito", "ID d'Enplacement"},
    {12, "Investigator ID", "Investigator ID", "ID du Chercheur"},
    {13, "Visit ID", "ID Visita", "ID de Visite"},
    {14, "Date & Time", "Date e Ora", "Date et Heure"},
    {15, "Duration", "Durata", "Durée"},
    {16, "Device", "Dispositivo", "Type d'Enregistreur"},
    {17, "Device ID", "ID Dispositivo", "ID d'Enregistreur"},
    {18, "Manufacturer", "Produttore", "Fabricant"},
    {19, "Analyzed Data", "Dati Analizzati", "Données Analysées"},
    {20, "Noise", "Rumore", "Bruit"},
    {21, "Total QRS", "QRS Totali", "QRS Total"},
    {22, "Avr", "Medio", "Moy"},
    {23, "at", "alle", "à"},
    {24, "of", "di", "de"},
    {25, "in", "in", "en"},
    {26, "page", "pagina", "page"},
    {27, "Beats", "Battiti", "Battements"},
    {28, "Total Number", "Totale", "Total"},
    {29, "total duration", "durata totale", "durée total"},
    {30, "Atrial Fibrillation", "Fibrillazione Atriale", "Fibrillation Auriculaire"},
    {31, "Atrial Flutter", "Flutter Atriale", "Flutter Auriculaire"},
    {32, "Atrial Tachycardia", "Tachicardia Atriale", "Tachycardie Auriculaire"},
    {33, "PERMANENT Atrial Fibrillation", "Fibrillazione Atriale PERMANENTE", "Fibrillation Auriculaire PERMANENT"},
    {34, "Referred by", "Refertato da", "Référencé par"},
    {35, "RR Average", "RR Medio", "RR Moy"},
    {36, "with extrema", "con estremi", "avec extreme"},
    {37, "and Standard Deviation", "e Deviazione Standard", "et Ecart Type"},
    {38, "RR window", "Finestra RR", "Fenetre RR"},
    {39, "minute(s)", "minuto/i", "minute(s)"},
    {40, "Time-Rhythm Plot", "Aritmie", "Arythmies"},
    {41, "No Rhythm Annotation Available", "Non sono presenti annotazioni di tipo ritmo", "Aucune arythmie présente"},
    {42, "Pauses", "Pausa", "Pause"},
    {43, "Prolonged RR Interval", "Intervallo RR Prolungato", "Intervalle RR Prolongé"},
    {44, "V Bigeminy", "Bigeminismo V", "Bigéminés V"},
    {45, "SV Bigeminy", "Bigeminismo SV", "Bigéminés SV"},
    {46, "V Trigeminy", "Trigeminismo V", "Trigéminés V"},
    {47, "SV Trigeminy", "Trigeminismo SV", "Trigéminés SV"},
    {48, "Ventricular Tachycardia", "Tachicardia Ventricolare", "Tachycardie Ventriculaire"},
    {49, "Supraventricular Tachycardia", "Tachicardia Supraventricolare", "Tachycardie Supraventriculaire"},
    {50, "Bradycardia", "Bradicardia", "Bradycardie"},
    {51, "Isolated V", "V Isolata", "V Isolées"},
    {52, "Isolated S", "S Isolata", "S Isolées"},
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

// The rhythm and ectopy types that have a caption of their own.
const std::map<unsigned, unsigned> kAnnotationCaptions = {
    {AT_AFIB, 30},
    {AT_BRADY, 50},
    {AT_PAUSE, 42},
    {AT_PROLONGED_RR_INT, 43},
    {AT_SPRVNT_TACHY, 49},
    {AT_SINGLE_SVPB, 52},
    {AT_SV_COUPLED, 54},
    {AT_SV_RUN, 56},
    {AT_SV_BIGEMINY, 45},
    {AT_SV_TRIGEMINY, 47},
    {AT_ATRIAL_FLUTTER, 31},
    {AT_ATRIAL_TACHYCARDIA, 32},
    {AT_VENT_TACHY, 48},
    {AT_SINGLE_V, 51},
    {AT_V_COUPLED, 53},
    {AT_V_RUN, 55},
    {AT_V_BIGEMINY, 44},
    {AT_V_TRIGEMINY, 46},
    {AT_VENTRICULAR_FIBRILLATION, 59},
    {AT_VENTRICULAR_FLUTTER, 60},
    {AT_TORSADE_DE_POINTES, 61},
};

} // namespace

// Fills a table with the whole of kCaptions; no count is passed, so a row added to the array needs
// no change here. The array has static storage and outlives every table built from it.
CHolterReportTranslationTable::CHolterReportTranslationTable() : CTranslationTable(0) {
    DefaultLanguage(kReportEnglish);
    SetReportTexts(kCaptions);
}

// Works from the label outwards: the label is the answer unless the language, the type and the
// table lookup all lead to a caption.
std::string GetAnnotationString(CAnnotationID id, unsigned short language) {
    // Fetched before any test because three of the four ways out return it, the exception path
    // among them.
    const std::string label = id.GetLabel();
    // A custom annotation keeps its label in every language, and leaves here before its type is
    // looked up in the map.
    if (language == kReportEnglish || id.IsCustom())
        return label;
    // The key is the annotation type, not a caption id. Captions 33 and 57 have no type mapped to
    // them, so this function does not return them, although they are in the table.
    const auto found = kAnnotationCaptions.find(id.GetType());
    if (found == kAnnotationCaptions.end())
        return label;
    // The block covers building the table as well as reading it. If the constructor throws, the
    // static counts as not yet initialised, so that call returns the label and the next call tries
    // to build the table again.
    try {
        // Made once: the report asks for a name per episode and line.
        static const CHolterReportTranslationTable table;
        return table.GetString(language, found->second);
    } catch (const std::exception&) {
        // A name that cannot be translated is no reason to stop a report: the error ends here and
        // the line is printed with the label.
        return label;
    }
}

} // namespace Velt::Graphics
