#pragma once
// Reading a document's XML text is the work of a library of its own, loaded the first time a document is read: the
// XML parser, and the network and cryptography libraries the system's build of it brings along, are mapped only by a
// process that reads a document, never by one that only writes them or reads none.

#include <string>

namespace Velt::Aecg {

class CAnnotatedECG;
class CTagValidationObserver;

// One read: from memory (text set) or from a file.
struct SXmlReading {
    const std::string* text = nullptr;
    std::string file;
    CAnnotatedECG* document = nullptr;
    bool keepHeaderComment = false;
    CTagValidationObserver* observer = nullptr;
    // The start of every error text ("Error during parsing: '<file>").
    std::string where;
};

// The reading library's one entry: parses into the document (already cleared); false with the reason in error.
using ReadXmlFunction = bool (*)(const SXmlReading& reading, std::string& error);
inline constexpr const char* kReadXmlFunctionName = "VeltAecgReadXml";
// Its file, beside the document library.
inline constexpr const char* kXmlReaderLibrary = "AecgXmlReader.so";

} // namespace Velt::Aecg
