#pragma once
// Report templates are small XML files that come from outside: they are read whole (up to a fixed size), checked for
// nesting depth before parsing, and parsed with RapidXml (no DTDs, no outside entities). Values are addressed like
// property-tree paths: child names joined by ".", attributes as "<xmlattr>.Name".

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace Velt::Graphics {

using CXmlElement = rapidxml::xml_node<char>;

// Larger files are refused before anything is read into memory; deeper nesting before parsing.
inline constexpr std::size_t kMaxTemplateBytes = 4u << 20;
inline constexpr int kMaxTemplateDepth = 64;

class CTemplateDocument {
public:
    // Reads and parses the file. Errors (runtime_error): the file cannot be read, it is too large or nests too
    // deeply, or it is not well-formed XML (the parser's message, where and the file name).
    static CTemplateDocument FromFile(const std::string& fileName);
    // The same for a text in memory; name stands for the file in messages.
    static CTemplateDocument FromText(const std::string& text, const std::string& name = "<text>");

    CTemplateDocument(CTemplateDocument&&) noexcept;
    CTemplateDocument& operator=(CTemplateDocument&&) noexcept;
    ~CTemplateDocument();

    // The document node; its children are the root elements.
    const CXmlElement& Document() const;

private:
    CTemplateDocument();
    void Parse(const std::string& name);

    std::vector<char> m_Text;
    struct Impl;
    Impl* m_pImpl;
};

// The element at the dotted path below element (the first of each name); null when a step is missing.
const CXmlElement* FindChild(const CXmlElement& element, const std::string& path);
// The value at the path: an element's text (its text pieces joined) or an attribute's value. False when missing.
bool FindValue(const CXmlElement& element, const std::string& path, std::string& value);

// The template field readers: a missing path or a value that does not convert whole (blanks around it allowed)
// leaves the target as it was and raises nothing.
void LoadFieldFromXML(const CXmlElement& element, const std::string& path, std::string& target);
void LoadFieldFromXML(const CXmlElement& element, const std::string& path, int& target);
void LoadFieldFromXML(const CXmlElement& element, const std::string& path, float& target);

// The text of an element (its text pieces joined).
std::string ElementText(const CXmlElement& element);
// Reads the number at the start of the text (leading blanks skipped, the rest ignored); false when there is none.
bool ReadLeadingInt(const std::string& text, int& value);
bool ReadLeadingFloat(const std::string& text, float& value);
// Whether the element's name is exactly name.
bool HasName(const CXmlElement& element, const char* name);

} // namespace Velt::Graphics
