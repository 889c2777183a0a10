// Reading and writing a one-hour, three-lead, 200 Hz rhythm document, against a plain SAX parse of the same text
// with a handler that does nothing (the floor any reader on this parser can reach).
#include "aecg/aECG_IO.h"

#include <benchmark/benchmark.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <memory>
#include <string>

using namespace Velt::Aecg;

namespace {

constexpr int kRate = 200;
constexpr int kSamples = kRate * 3600;

void BuildHourDocument(CAnnotatedECG& doc) {
    SetSubjectId(doc, "SBJ-1");
    CSeries& series = doc.m_Component.GetAt(0).m_Series;
    series.m_Code = MakeActCode("RHYTHM");
    series.m_EffectiveTime.m_Low.m_Value.SetString("20070102030405.000");
    series.m_EffectiveTime.m_High.m_Value.SetString("20070102040405.000");
    CSequenceSet& set = series.m_Component.GetAt(0).m_SequenceSet;
    CSequence& time = set.m_Component.GetAt(0).m_Sequence;
    time.m_Code = MakeActCode("TIME_ABSOLUTE");
    time.m_Value.m_XsiType = "GLIST_TS";
    time.m_Value.m_GList.m_Head.m_Value.SetString("20070102030405.000");
    time.m_Value.m_GList.m_Increment.m_Value.SetString("0.005");
    time.m_Value.m_GList.m_Increment.m_Unit.SetString("s");
    for (int lead = 0; lead < 3; ++lead) {
        CSequence& sequence = set.m_Component.GetAt(lead + 1).m_Sequence;
        sequence.m_Code = MakeMdcCode(lead == 0 ? "MDC_ECG_LEAD_I" : lead == 1 ? "MDC_ECG_LEAD_II" : "MDC_ECG_LEAD_V1");
        sequence.m_Value.m_XsiType = "SLIST_PQ";
        auto& slist = sequence.m_Value.m_SList;
        slist.m_Origin.m_Value.SetString("0");
        slist.m_Origin.m_Unit.SetString("uV");
        slist.m_Scale.m_Value.SetString("5.00");
        slist.m_Scale.m_Unit.SetString("uV");
        std::string digits;
        digits.reserve(kSamples * 5);
        for (int i = 0; i < kSamples; ++i) {
            if (i)
                digits += ' ';
            digits += std::to_string((i * 37 + lead * 11) % 800 - 400);
        }
        slist.m_Digits.SetText(digits);
    }
}

const std::string& HourDocumentText() {
    static const std::string text = [] {
        CAnnotatedECG doc;
        BuildHourDocument(doc);
        std::string xml;
        CaECG_IO(&doc).WriteXML(&xml);
        return xml;
    }();
    return text;
}

void BM_WriteHourDocument(benchmark::State& state) {
    CAnnotatedECG doc;
    BuildHourDocument(doc);
    CaECG_IO io(&doc);
    std::string xml;
    for (auto _ : state) {
        io.WriteXML(&xml);
        benchmark::DoNotOptimize(xml.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_WriteHourDocument)->Unit(benchmark::kMillisecond);

void BM_ReadHourDocument(benchmark::State& state) {
    const std::string& xml = HourDocumentText();
    CAnnotatedECG doc;
    CaECG_IO io(&doc);
    for (auto _ : state) {
        if (!io.ReadXMLFromMemory(xml))
            state.SkipWithError(io.GetLastError().c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_ReadHourDocument)->Unit(benchmark::kMillisecond);

void BM_PlainXercesSaxParse(benchmark::State& state) {
    using namespace xercesc;
    const std::string& xml = HourDocumentText();
    XMLPlatformUtils::Initialize();
    {
        DefaultHandler handler;
        std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        for (auto _ : state) {
            MemBufInputSource input(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "bench", false);
            reader->parse(input);
        }
    }
    XMLPlatformUtils::Terminate();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_PlainXercesSaxParse)->Unit(benchmark::kMillisecond);

} // namespace
