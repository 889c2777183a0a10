#include "aecg/TagWriter.h"

#include "vcore/TextJoin.h"

#include <boost/algorithm/string.hpp>

#include <cstdio>

namespace Velt::Aecg {

namespace {

// Windows-1252 bytes that stand for typographic characters, and the characters themselves, in ASCII form.
char TypographicToAscii(unsigned int c) {
    switch (c) {
    case 0x96:
    case 0x97:
    case 0x2013:
    case 0x2014:
        return '-';
    case 0x98:
    case 0x2DC:
        return '~';
    case 0x88:
    case 0x2C6:
        return '^';
    case 0x91:
    case 0x92:
    case 0x2018:
    case 0x2019:
        return '\'';
    case 0x93:
    case 0x94:
    case 0x201C:
    case 0x201D:
        return '"';
    default:
        return 0;
    }
}

bool IsPlainText(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c >= 0x7F || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')
            return false;
    return true;
}

} // namespace

unsigned int NextCharacter(const std::string& s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned int c = byte(i);
    std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length <= 1 || i + length > s.size()) {
        ++i;
        return c;
    }
    unsigned int cp = c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static const unsigned int kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return c;
    }
    i += length;
    return cp;
}

std::string EscapeXmlText(const std::string& text) {
    if (text.empty() || IsPlainText(text))
        return text;
    std::string clean;
    clean.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            continue;
        clean += ch;
    }
    boost::algorithm::replace_all(clean, "&amp;", "&");
    boost::algorithm::replace_all(clean, "&lt;", "<");
    boost::algorithm::replace_all(clean, "&gt;", ">");
    boost::algorithm::replace_all(clean, "&quot;", "\"");
    boost::algorithm::replace_all(clean, "&apos;", "'");

    std::string out;
    out.reserve(clean.size() + 16);
    for (std::size_t i = 0; i < clean.size();) {
        unsigned int c = NextCharacter(clean, i);
        if (char ascii = TypographicToAscii(c))
            c = static_cast<unsigned char>(ascii);
        switch (c) {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '"':
            out += "&quot;";
            continue;
        case '\'':
            out += "&apos;";
            continue;
        default:
            break;
        }
        if (c >= 0x7F && c <= 0x9F)
            continue;
        if (c <= 0xFF) {
            out += static_cast<char>(c);
        } else {
            char reference[16];
            std::snprintf(reference, sizeof reference, "&#x%X;", c);
            out += reference;
        }
    }
    return out;
}

std::string ToXmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r')
            out += ch;
    }
    boost::algorithm::replace_all(out, "&amp;", "&");
    boost::algorithm::replace_all(out, "&lt;", "<");
    boost::algorithm::replace_all(out, "&gt;", ">");
    boost::algorithm::replace_all(out, "&quot;", "\"");
    boost::algorithm::replace_all(out, "&apos;", "'");
    boost::algorithm::replace_all(out, "&", "&amp;");
    boost::algorithm::replace_all(out, "<", "&lt;");
    boost::algorithm::replace_all(out, ">", "&gt;");
    boost::algorithm::replace_all(out, "\"", "&quot;");
    boost::algorithm::replace_all(out, "'", "&apos;");
    return out;
}

std::string ToLatin1(const std::string& text) {
    if (IsPlainText(text))
        return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned int c = NextCharacter(text, i);
        out += c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return out;
}

CTagAttributes::CTagAttributes(CTag* tag) : m_Tag(tag) {
    tag->GetAttributes(m_Entries);
}

bool CTagAttributes::Write(std::string* out) const {
    bool significant = false;
    std::string text;
    if (m_Tag->HasXsiType()) {
        const std::string* type = m_Tag->GetXsiType();
        if (type != nullptr && !type->empty())
            text += Core::Join({" xsi:type=\"", EscapeXmlText(*type), "\""});
    }
    for (const auto& entry : m_Entries) {
        const std::string& value = entry.m_Value->Get();
        if (value.empty())
            continue;
        if (!significant && !IsStructuralAttribute(entry.m_Name))
            significant = true;
        if (out == nullptr)
            continue;
        std::string escaped = EscapeXmlText(value);
        if (!escaped.empty()) {
            text += ' ';
            text += entry.m_Name;
            text += "=\"";
            text += escaped;
            text += '"';
        }
    }
    if (out != nullptr)
        *out = std::move(text);
    return significant;
}

void CTagAttributes::SetXsiType(const std::string& type) {
    if (!m_Tag->HasXsiType() || m_Tag->GetXsiType() == nullptr)
        return;
    *m_Tag->GetXsiType() = type;
    m_Entries.clear();
    m_Tag->GetAttributes(m_Entries);
}

void CTagAttributes::SetAttribute(const std::string& name, const std::string& value) {
    for (const auto& entry : m_Entries) {
        if (boost::algorithm::iequals(entry.m_Name, name) && !IsStructuralAttribute(entry.m_Name)) {
            entry.m_Value->SetString(value);
            return;
        }
    }
}

CTagChildren::CTagChildren(CTag* tag) : m_Tag(tag) {
    tag->GetChildren(m_Children);
    tag->GetChildLists(m_Lists);
}

std::vector<CTag*> CTagChildren::GetOrdered() {
    std::size_t n = m_Children.size();
    for (auto* list : m_Lists)
        n += list->GetCount();
    std::vector<CTag*> ordered(n);
    if (n == 0 || m_Tag->GetOrderedChildren(ordered.data()))
        return ordered;
    std::size_t k = 0;
    for (CTag* child : m_Children)
        ordered[k++] = child;
    for (auto* list : m_Lists)
        for (int i = 0, count = list->GetCount(); i < count; ++i)
            ordered[k++] = m_Tag->GetChildListItem(list, i);
    return ordered;
}

bool CTagChildren::Write(std::string* out, int depth) {
    std::string text;
    bool written = false;
    for (CTag* child : GetOrdered()) {
        if (out == nullptr) {
            if (HasContent(child))
                return true;
        } else if (child != nullptr && CTagElement(child).Write(text, depth + 1)) {
            written = true;
        }
    }
    if (written && out != nullptr)
        *out += text;
    return written;
}

CTag* CTagChildren::FindChild(unsigned char nameCode, int index) {
    if (nameCode == 0)
        return nullptr;
    for (CTag* child : m_Children)
        if (child->GetNameCode() == nameCode)
            return child;
    for (CTagListBase* list : m_Lists)
        if (list->GetNameCode() == nameCode)
            return m_Tag->GetChildListItem(list, index);
    return nullptr;
}

CTag* CTagChildren::FindChild(const std::string& name, int index) {
    return FindChild(GetAecgWordTable().FindIndex(name), index);
}

bool HasContent(CTag* tag) {
    if (CTagAttributes(tag).Write(nullptr))
        return true;
    if (tag->HasText()) {
        const std::string* text = tag->GetText();
        if (text != nullptr && !text->empty())
            return true;
    }
    return CTagChildren(tag).Write(nullptr, 0);
}

bool CTagElement::Write(std::string& out, int depth) {
    const std::string name = m_Tag->GetName();
    std::string attributes;
    bool significant = CTagAttributes(m_Tag).Write(&attributes);

    // The children are written straight after an optimistic opening tag and taken back when none wrote anything,
    // so a large document is built without copying each level's text into its parent.
    const std::size_t start = out.size();
    out.append(depth, '\t');
    out += '<';
    out += name;
    out += attributes;
    const std::size_t headEnd = out.size();
    out += ">\n";
    const std::size_t childrenStart = out.size();
    bool written = false;
    for (CTag* child : CTagChildren(m_Tag).GetOrdered())
        if (child != nullptr && CTagElement(child).Write(out, depth + 1))
            written = true;
    if (written && out.size() > childrenStart) {
        out.append(depth, '\t');
        out += "</";
        out += name;
        out += ">\n";
        return true;
    }
    out.resize(headEnd);
    if (m_HasText && m_Text != nullptr && !m_Text->empty()) {
        out += '>';
        out += EscapeXmlText(*m_Text);
        out += "</";
        out += name;
        out += ">\n";
        return true;
    }
    if (significant) {
        out += "/>\n";
        return true;
    }
    out.resize(start);
    return false;
}

std::string CTagElement::ToString() {
    std::string out;
    Write(out, 0);
    return out;
}

void CTagElement::AddText(const std::string& piece) {
    if (!m_HasText || m_Text == nullptr)
        return;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t begin = 0, end = piece.size();
    while (begin < end && isSpace(piece[begin]))
        ++begin;
    while (end > begin && isSpace(piece[end - 1]))
        --end;
    m_Text->append(piece, begin, end - begin);
}

} // namespace Velt::Aecg
