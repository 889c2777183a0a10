// Fuzz target of the aECG XML reader: the input is an annotated-ECG document. Whatever it holds, the reader parses it
// or says why not, and each series of a parsed document converts to an ECG or fails with an error.

#include "aecg/AnnotatedECG.h"
#include "aecg/Series.h"
#include "aecg/aECG_IO.h"
#include "aecg/convert/InputCommonFdaFunctions.h"

#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Velt::Aecg::CAnnotatedECG document;
    Velt::Aecg::CaECG_IO io(&document);
    if (!io.ReadXMLFromMemory(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    for (int i = 0; i < document.m_Component.size() && i < 4; ++i) {
        Velt::CECG ecg;
        Velt::Aecg::CCodeSystemCollection standard, priv;
        try {
            Velt::Aecg::ReadFdaEcg(document.m_Component.GetAt(i).m_Series, ecg, standard, priv, nullptr);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
