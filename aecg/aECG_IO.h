#pragma once

#include "aecg/AnnotatedECG.h"

#include <string>

namespace Velt::Aecg {

// What a validation observer learns of each element the reader ties to the model: the lines where it starts and
// ends and the element as read (its name, attributes and text).
class CTagValidationInfo {
public:
    virtual ~CTagValidationInfo() = default;
    void Reset() {
        m_StartLine = m_EndLine = -9;
        m_Text.clear();
        m_Other.clear();
        m_HasText = false;
    }
    int m_StartLine = -9;
    int m_EndLine = -9;
    std::string m_Text;
    std::string m_Other;
    bool m_HasText = false;
};

class CTagValidationObserver {
public:
    virtual ~CTagValidationObserver() = default;
    virtual void Begin(CAnnotatedECG* document) = 0;
    virtual void End() = 0;
    virtual void ElementClosed(CTag* tag, CTagValidationInfo& info) = 0;
};

// Reads and writes the XML text of one annotated-ECG document. Reading never throws once the parse has started: a
// failure gives false and the last-error text.
class CaECG_IO {
public:
    // The document is not owned. Writing needs no XML library; the first read loads the reading library.
    explicit CaECG_IO(CAnnotatedECG* document, const char* writerIdentity = nullptr);
    virtual ~CaECG_IO();
    CaECG_IO(const CaECG_IO&) = delete;
    CaECG_IO& operator=(const CaECG_IO&) = delete;

    // Replaces out with the document's XML text; false (and nothing written) when out is null.
    bool WriteXML(std::string* out);
    // Parses a local file into the document (cleared first).
    bool ReadXML(const char* file, bool keepHeaderComment = false, CTagValidationObserver* observer = nullptr);
    bool ReadXMLFromMemory(const std::string& text, bool keepHeaderComment = false,
                           CTagValidationObserver* observer = nullptr);

    const std::string& GetLastError() const { return m_LastError; }
    const std::string& GetWriterIdentity() const { return m_WriterIdentity; }

    // Bounds on what outside input may make the reader build.
    static constexpr int kMaxDepth = 256;

private:
    bool Read(const void* source, const std::string& name, bool fromMemory, bool keepHeaderComment,
              CTagValidationObserver* observer);

    CAnnotatedECG* m_Document;
    std::string m_LastError;
    std::string m_WriterIdentity;
};

} // namespace Velt::Aecg
