#pragma once

#include "aecg/Tag.h"

#include <string>
#include <vector>

// The element views through which the aECG writer and reader see any model object: its attributes, its children
// and the element itself. They know nothing of the classes beyond the CTag operations.
namespace Velt::Aecg {

// The text made safe for an XML document declared ISO-8859-1: control characters other than tab, line feed and
// carriage return are dropped, existing entities are undone (so escaped text is not escaped twice), typographic
// dashes, quotes, tilde and circumflex become their ASCII forms, the five XML characters are escaped and C1 control
// characters are dropped. Text is UTF-8; a byte that is not part of valid UTF-8 is taken as a Windows-1252
// character. Characters beyond Latin-1 are written as character references, so no character is lost.
std::string EscapeXmlText(const std::string& text);

// The text made safe for an XML attribute of a document written by someone else, byte for byte: control characters
// other than tab, line feed and carriage return are dropped, existing entities undone, the five XML characters
// escaped. Nothing else changes (the caller's document keeps its own encoding).
std::string ToXmlText(const std::string& text);

// UTF-8 text as ISO-8859-1 bytes for places that cannot hold character references (comments); characters beyond
// Latin-1 become "?". Bytes that are not valid UTF-8 are kept.
std::string ToLatin1(const std::string& text);

// Decodes the UTF-8 character at i and moves i past it; a byte that begins no valid sequence is given as itself and
// i moves by one.
unsigned int NextCharacter(const std::string& text, std::size_t& i);

// Whether the writer would write the element: a significant attribute, a written child or a non-empty text.
bool HasContent(CTag* tag);

class CTagAttributes {
public:
    explicit CTagAttributes(CTag* tag);
    // Builds the attribute text (into out when given) and returns whether the element has a significant attribute:
    // a non-empty value whose name is not structural.
    bool Write(std::string* out) const;
    // The reader's operations: the xsi:type (the entries are rebuilt, since a value's attributes follow its type),
    // then each attribute by name, matched without regard to case and never a structural one.
    void SetXsiType(const std::string& type);
    void SetAttribute(const std::string& name, const std::string& value);

private:
    CTag* m_Tag;
    std::vector<TagAttribute> m_Entries;
};

class CTagChildren {
public:
    explicit CTagChildren(CTag* tag);
    // Writes the children at depth + 1; appends them to out when at least one wrote something.
    bool Write(std::string* out, int depth);
    // The single child named so (exact match), else an item of the list named so by its GetAt rule; null when
    // neither exists. The reader passes -1, so every repeated element gets its own new item.
    CTag* FindChild(const std::string& name, int index);
    CTag* FindChild(unsigned char nameCode, int index);
    // Every child in output order (list items are fetched, and so named, through the owner).
    std::vector<CTag*> GetOrdered();

private:
    CTag* m_Tag;
    std::vector<CTag*> m_Children;
    std::vector<CTagListBase*> m_Lists;
};

class CTagElement {
public:
    explicit CTagElement(CTag* tag) : m_Tag(tag), m_HasText(tag->HasText()), m_Text(tag->GetText()) {}
    virtual ~CTagElement() = default;
    virtual bool HasText() const { return m_HasText; }

    // Appends the element at the depth (tabs); true when something was appended.
    bool Write(std::string& out, int depth);
    std::string ToString();
    // Appends the piece, without white space at its ends, to the element's text.
    void AddText(const std::string& piece);

private:
    CTag* m_Tag;
    bool m_HasText;
    std::string* m_Text;
};

} // namespace Velt::Aecg
