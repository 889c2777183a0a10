#pragma once

#include "aecg/aECG_IO.h"

#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include <string>
#include <vector>

namespace Velt::Aecg {

// UTF-8 text of a string from the XML library.
std::string ToUtf8(const XMLCh* text, std::size_t length);
void AppendUtf8(std::string& out, const XMLCh* text, std::size_t length);
std::string ToUtf8(const XMLCh* text);

// Ties each XML element to the model object of the same name, found through the CTag operations; elements the
// model has no place for are passed over. Character data is gathered whole and trimmed once when its object is
// left, so text the parser delivers in pieces (a long digits list) reads back exactly.
class CTagSaxHandler : public xercesc::DefaultHandler {
public:
    CTagSaxHandler();
    ~CTagSaxHandler() override;

    void SetDocument(CAnnotatedECG* document);
    void SetHeaderComment(std::string* target) { m_HeaderComment = target; }
    void SetObserver(CTagValidationObserver* observer) { m_Observer = observer; }

    void startDocument() override;
    void endDocument() override;
    void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName,
                      const xercesc::Attributes& attributes) override;
    void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName) override;
    void characters(const XMLCh* chars, XMLSize_t length) override;
    void ignorableWhitespace(const XMLCh*, XMLSize_t) override {}
    void processingInstruction(const XMLCh*, const XMLCh*) override {}
    void setDocumentLocator(const xercesc::Locator* locator) override { m_Locator = locator; }
    void comment(const XMLCh* chars, XMLSize_t length) override;
    // Documents never need a document type; refusing it keeps entity tricks (file inclusion, expansion bombs) out.
    void startDTD(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId) override;
    void warning(const xercesc::SAXParseException& exception) override;
    void error(const xercesc::SAXParseException& exception) override;
    void fatalError(const xercesc::SAXParseException& exception) override;

private:
    void Tie(CTag* tag, const xercesc::Attributes& attributes);
    void ApplyAttributes(CTag* tag, const xercesc::Attributes& attributes);
    void FlushText();

    bool m_ElementSeen = false;
    int m_Depth = 0;
    CTag* m_Current = nullptr;
    CAnnotatedECG* m_Document = nullptr;
    std::vector<CTag*> m_Parents;
    int m_TiedDepth = 0;
    std::string* m_HeaderComment = nullptr;
    const xercesc::Locator* m_Locator = nullptr;
    CTagValidationObserver* m_Observer = nullptr;
    std::vector<CTagValidationInfo> m_Records;
    std::string m_PendingText;
};

} // namespace Velt::Aecg
