// The reading library: the SAX parse of a document's XML text into the document model.

#include "aecg/TagSaxHandler.h"
#include "aecg/XmlReading.h"
#include "vcore/TextJoin.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>

using namespace xercesc;

extern "C" __attribute__((visibility("default"))) bool VeltAecgReadXml(const Velt::Aecg::SXmlReading& reading,
                                                                       std::string& error) {
    using namespace Velt::Aecg;
    using Velt::Core::Join;
    const std::string& where = reading.where;
    // The handler keeps the parser's library initialised while it lives.
    std::unique_ptr<CTagSaxHandler> handler;
    try {
        handler = std::make_unique<CTagSaxHandler>();
    } catch (const std::exception& e) {
        error = Join({where, "'\n Exception message is:\n", e.what()});
        return false;
    }
    std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader(XMLPlatformUtils::fgMemoryManager));
    SecurityManager security;
    security.setEntityExpansionLimit(100);
    reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(XMLUni::fgXercesSchema, false);
    reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    // Outside documents never make the parser fetch or include anything.
    reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader->setProperty(XMLUni::fgXercesSecurityManager, &security);
    reader->setContentHandler(handler.get());
    reader->setErrorHandler(handler.get());
    reader->setLexicalHandler(handler.get());
    if (reading.keepHeaderComment && reading.document != nullptr)
        handler->SetHeaderComment(&reading.document->m_SecondHeaderText);
    handler->SetDocument(reading.document);
    if (reading.observer != nullptr) {
        handler->SetObserver(reading.observer);
        reading.observer->Begin(reading.document);
    }

    bool result = false;
    try {
        if (reading.text != nullptr) {
            const std::string& text = *reading.text;
            MemBufInputSource input(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "myxml (in memory)",
                                    false);
            reader->parse(input);
        } else {
            XMLCh* path = XMLString::transcode(reading.file.c_str());
            std::unique_ptr<XMLCh, void (*)(XMLCh*)> owned(path, [](XMLCh* p) { XMLString::release(&p); });
            LocalFileInputSource input(path);
            reader->parse(input);
        }
        result = true;
    } catch (const OutOfMemoryException&) {
        error = "CaECG_IO::ReadXML\nOut Of Memory Exception\n";
    } catch (const XMLException& e) {
        error = Join({where, "'\n Exception message is:\n", ToUtf8(e.getMessage()), "\n"});
    } catch (const SAXParseException& e) {
        error = where + "'\n Exception message is:\n" + ToUtf8(e.getMessage()) + "\n";
    } catch (const std::exception& e) {
        error = where + "'\n Exception message is:\n" + e.what();
    } catch (...) {
        error = Join({where, "'\n Exception message is:\n Unexpected exception"});
    }
    if (reading.observer != nullptr)
        reading.observer->End();
    reader.reset();
    handler.reset();
    return result;
}
