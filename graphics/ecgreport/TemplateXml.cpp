/*
 * Loads a report template into one text buffer, parses it in place with RapidXml and answers
 * lookups by dotted path. FromFile and FromText both fill m_Text and hand over to Parse, which
 * checks the nesting, adds the closing zero and builds the node tree. Names and values in the
 * nodes point into m_Text, so an element taken from Document() is good only while its
 * CTemplateDocument lives. The LoadFieldFromXML overloads go through FindValue, and the numeric
 * ones end in Convert, which writes the target only on success.
 */
#include "graphics/ecgreport/TemplateXml.h"

#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace Velt::Graphics {

// Held by pointer so that moving a CTemplateDocument moves only the pointer: the nodes live in
// this object's memory pool and must keep their addresses.
struct CTemplateDocument::Impl {
    rapidxml::xml_document<char> m_Document;
};

namespace {

// The deepest element nesting of the text, found without parsing: comments, processing instructions, CDATA and
// declarations are skipped, and quoted attribute values are not looked into. It stops counting past the limit.
int NestingDepth(const std::vector<char>& text, int limit) {
    int depth = 0, deepest = 0;
    const std::size_t n = text.size();
    auto startsWith = [&](std::size_t i, const char* s) {
        const std::size_t len = std::strlen(s);
        return i + len <= n && std::memcmp(&text[i], s, len) == 0;
    };
    // Gives the index just after end, or an index beyond the text when end is missing, which
    // finishes the scan. Callers subtract one because the loop adds it back.
    auto skipPast = [&](std::size_t i, const char* end) {
        const std::size_t len = std::strlen(end);
        while (i + len <= n && std::memcmp(&text[i], end, len) != 0)
            ++i;
        return i + len;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] != '<')
            continue;
        if (startsWith(i, "<!--")) {
            i = skipPast(i + 4, "-->") - 1;
        } else if (startsWith(i, "<![CDATA[")) {
            i = skipPast(i + 9, "]]>") - 1;
        } else if (startsWith(i, "<?")) {
            i = skipPast(i + 2, "?>") - 1;
        } else if (startsWith(i, "<!")) {
            i = skipPast(i + 2, ">") - 1;
        } else if (startsWith(i, "</")) {
            --depth;
            i = skipPast(i + 2, ">") - 1;
        } else {
            // An opening tag: find its end outside quotes; "/>" closes it at once.
            char quote = 0;
            std::size_t j = i + 1;
            for (; j < n; ++j) {
                if (quote) {
                    if (text[j] == quote)
                        quote = 0;
                } else if (text[j] == '"' || text[j] == '\'') {
                    quote = text[j];
                } else if (text[j] == '>') {
                    break;
                }
            }
            const bool empty = j < n && j > i + 1 && text[j - 1] == '/';
            // An element closed by "/>" adds no level, so an element holding only an empty one has
            // depth 1. The early return spares the rest of a text that is already too deep.
            if (!empty && ++depth > deepest && (deepest = depth) > limit)
                return deepest;
            i = j;
        }
    }
    return deepest;
}

// Reads a number from the text: all of it (blanks around it allowed), or only its beginning.
template <typename T> bool Convert(const std::string& text, T& value, bool whole) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T read{};
    in >> read;
    if (in.fail())
        return false;
    // Reading up to the very end already sets eof, and skipping blanks after that would set fail,
    // hence the test. "12 mm" is refused here but gives 12 when only the beginning is wanted.
    if (whole) {
        if (!in.eof())
            in >> std::ws;
        if (in.fail() || in.bad() || in.get() != std::char_traits<char>::eof())
            return false;
    }
    value = read;
    return true;
}

} // namespace

CTemplateDocument::CTemplateDocument() : m_pImpl(new Impl) {}

// The vector's buffer changes hands without moving, so the nodes' pointers into it stay valid. The
// source is left with a null m_pImpl: it may be destroyed or assigned to, but Document() must not
// be called on it.
CTemplateDocument::CTemplateDocument(CTemplateDocument&& other) noexcept
    : m_Text(std::move(other.m_Text)), m_pImpl(other.m_pImpl) {
    other.m_pImpl = nullptr;
}

CTemplateDocument& CTemplateDocument::operator=(CTemplateDocument&& other) noexcept {
    if (this != &other) {
        delete m_pImpl;
        m_Text = std::move(other.m_Text);
        m_pImpl = other.m_pImpl;
        other.m_pImpl = nullptr;
    }
    return *this;
}

CTemplateDocument::~CTemplateDocument() {
    delete m_pImpl;
}

const CXmlElement& CTemplateDocument::Document() const {
    return m_pImpl->m_Document;
}

CTemplateDocument CTemplateDocument::FromFile(const std::string& fileName) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        throw std::runtime_error(fileName + ": cannot open file");
    if (static_cast<std::size_t>(info.st_size) > kMaxTemplateBytes)
        throw std::runtime_error(fileName + ": report template larger than " + std::to_string(kMaxTemplateBytes) +
                                 " bytes");
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw std::runtime_error(fileName + ": cannot open file");
    CTemplateDocument document;
    // The file may have grown since it was measured: never read more than the limit.
    document.m_Text.resize(kMaxTemplateBytes + 1);
    // Asking for one byte more than the limit tells a file of exactly the limit from a longer one.
    // A shorter file leaves the stream in its fail state, which is expected; gcount gives the
    // bytes received.
    in.read(document.m_Text.data(), static_cast<std::streamsize>(document.m_Text.size()));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got > kMaxTemplateBytes)
        throw std::runtime_error(fileName + ": report template larger than " + std::to_string(kMaxTemplateBytes) +
                                 " bytes");
    document.m_Text.resize(got);
    document.Parse(fileName);
    return document;
}

CTemplateDocument CTemplateDocument::FromText(const std::string& text, const std::string& name) {
    if (text.size() > kMaxTemplateBytes)
        throw std::runtime_error(name + ": report template larger than " + std::to_string(kMaxTemplateBytes) +
                                 " bytes");
    CTemplateDocument document;
    document.m_Text.assign(text.begin(), text.end());
    document.Parse(name);
    return document;
}

// Needs m_Text filled and still without its closing zero. The depth test comes first because
// RapidXml descends by recursion, so very deep nesting could exhaust the stack.
void CTemplateDocument::Parse(const std::string& name) {
    if (NestingDepth(m_Text, kMaxTemplateDepth) > kMaxTemplateDepth)
        throw std::runtime_error(name + ": report template nested deeper than " + std::to_string(kMaxTemplateDepth) +
                                 " elements");
    // RapidXml stops at this zero. It must be added before data() is taken, since growing the
    // vector may move the buffer; m_Text must not be resized afterwards either.
    m_Text.push_back('\0');
    try {
        m_pImpl->m_Document.parse<rapidxml::parse_validate_closing_tags>(m_Text.data());
    } catch (const rapidxml::parse_error& error) {
        const std::ptrdiff_t offset = error.where<char>() ? error.where<char>() - m_Text.data() : 0;
        std::size_t line = 1;
        for (std::ptrdiff_t i = 0; i < offset && i < static_cast<std::ptrdiff_t>(m_Text.size()); ++i)
            line += m_Text[static_cast<std::size_t>(i)] == '\n';
        throw std::runtime_error(name + "(" + std::to_string(line) + "): " + error.what());
    }
}

bool HasName(const CXmlElement& element, const char* name) {
    return element.type() == rapidxml::node_element && std::strlen(name) == element.name_size() &&
           std::memcmp(element.name(), name, element.name_size()) == 0;
}

std::string ElementText(const CXmlElement& element) {
    std::string text;
    for (const CXmlElement* child = element.first_node(); child; child = child->next_sibling())
        if (child->type() == rapidxml::node_data || child->type() == rapidxml::node_cdata)
            text.append(child->value(), child->value_size());
    return text;
}

// Takes the first match at each step and does not go back: if the first "a" has no "b", "a.b"
// gives null even when a second "a" has one. An empty path or step finds nothing, as no element
// has an empty name.
const CXmlElement* FindChild(const CXmlElement& element, const std::string& path) {
    const CXmlElement* at = &element;
    std::size_t from = 0;
    while (at && from <= path.size()) {
        const std::size_t dot = path.find('.', from);
        const std::string step = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        const CXmlElement* next = nullptr;
        for (const CXmlElement* child = at->first_node(); child && !next; child = child->next_sibling())
            if (HasName(*child, step.c_str()))
                next = child;
        at = next;
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    return at;
}

bool FindValue(const CXmlElement& element, const std::string& path, std::string& value) {
    static const std::string attributes = "<xmlattr>";
    const std::size_t at = path.find(attributes);
    if (at != std::string::npos) {
        // For "Box", the attribute marker and "Width" joined by dots, the marker starts at 4, so
        // the owner path is the first 3 characters and the name begins at 4 + 9 + 1 = 14. A marker
        // at 0 means an attribute of element itself.
        const CXmlElement* owner = at == 0 ? &element : FindChild(element, path.substr(0, at - 1));
        const std::string name = path.substr(std::min(path.size(), at + attributes.size() + 1));
        if (!owner)
            return false;
        for (auto* attribute = owner->first_attribute(); attribute; attribute = attribute->next_attribute())
            if (attribute->name_size() == name.size() &&
                std::memcmp(attribute->name(), name.data(), name.size()) == 0) {
                value.assign(attribute->value(), attribute->value_size());
                return true;
            }
        return false;
    }
    const CXmlElement* child = FindChild(element, path);
    if (!child)
        return false;
    // An element without text counts as found and gives an empty string, so the string reader
    // clears its target while the numeric ones keep theirs.
    value = ElementText(*child);
    return true;
}

void LoadFieldFromXML(const CXmlElement& element, const std::string& path, std::string& target) {
    std::string value;
    if (FindValue(element, path, value))
        target = value;
}

// "12.5" is not a whole int, so an int target keeps its value, while the float reader takes 12.5.
void LoadFieldFromXML(const CXmlElement& element, const std::string& path, int& target) {
    std::string value;
    if (FindValue(element, path, value))
        Convert(value, target, true);
}

void LoadFieldFromXML(const CXmlElement& element, const std::string& path, float& target) {
    std::string value;
    if (FindValue(element, path, value))
        Convert(value, target, true);
}

bool ReadLeadingInt(const std::string& text, int& value) {
    return Convert(text, value, false);
}

bool ReadLeadingFloat(const std::string& text, float& value) {
    return Convert(text, value, false);
}

} // namespace Velt::Graphics
