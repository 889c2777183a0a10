#pragma once

#include "aecg/StringHolder.h"
#include "aecg/StringPredefineds.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The element base of the HL7 annotated-ECG document model. Every element class answers the same thirteen
// questions (its text, xsi:type, attributes, single children and lists of repeated children); the writer, the
// reader, the emptiness test and the path access know the classes only through them.
namespace Velt::Aecg {

// One attribute of an element: its XML name and the holder of its value. The holder is the value itself (or, for a
// fixed code, the word table's shared holder), so the writer reads through it and the reader stores through it.
struct TagAttribute {
    const char* m_Name = nullptr;
    CStringHolder* m_Value = nullptr;
};

// The eleven attribute names that a class fixes itself: the reader never stores into them and the writer never
// counts them as content.
const std::vector<std::string>& GetStructuralAttributeNames();
bool IsStructuralAttribute(const char* name);

class CTag;

// What every list of repeated children shares, whatever its item class: its element name and its item count.
class CTagListBase {
public:
    std::string GetName() const { return GetAecgWordTable().GetText(m_Name); }
    unsigned char GetNameCode() const { return m_Name; }
    int GetCount() const { return m_Count; }
    void SetName(const char* word) { SetWordCode(m_Name, word); }

protected:
    unsigned char m_Name = 0;
    int m_Count = 0;
};

// Element kinds kept in bits 1-4 of the flags word; informational only.
enum ETagKind {
    kKindTag = 0,
    kKindId = 1,
    kKindCode = 2,
    kKindText = 3,
    kKindQuantity = 4,
    kKindTimePoint = 5,
    kKindInterval = 6,
    kKindTimeInterval = 7,
    kKindGList = 8,
    kKindSList = 9,
    kKindAny = 10,
    kKindEntity = 11,
    kKindRole = 12,
    kKindParticipation = 13,
    kKindAct = 14,
    kKindActRelationship = 15
};

class CTag {
public:
    CTag() = default;
    // Names the element; a name the word table does not hold fails with the table's runtime_error.
    explicit CTag(const char* name) { SetWordCode(m_Name, name); }
    // A copy never carries the element name: a copied value takes the name of the place it is copied into.
    CTag(const CTag& other) : m_Flags(other.m_Flags) {}
    // Moving keeps the name: a moved object is the same element in a new place (a list that grows).
    CTag(CTag&& other) noexcept : m_Name(other.m_Name), m_Flags(other.m_Flags) {}
    CTag& operator=(const CTag& other) {
        m_Flags = other.m_Flags;
        return *this;
    }
    CTag& operator=(CTag&& other) noexcept {
        m_Flags = other.m_Flags;
        return *this;
    }
    virtual ~CTag() = default;

    virtual bool HasText() = 0;
    virtual std::string* GetText() = 0;
    virtual bool HasXsiType() = 0;
    virtual std::string* GetXsiType() = 0;
    // Appends exactly GetAttributeCount entries in output order (never the xsi:type).
    virtual void GetAttributes(std::vector<TagAttribute>& attributes) = 0;
    virtual int GetAttributeCount() = 0;
    virtual int GetChildCount() = 0;
    virtual void GetChildren(std::vector<CTag*>& children) = 0;
    virtual int GetChildListCount() = 0;
    virtual void GetChildLists(std::vector<CTagListBase*>& lists) = 0;
    // For one of this object's lists, its item at the index by the list growth rule; null for any other list.
    virtual CTag* GetChildListItem(CTagListBase* list, int index) = 0;
    // Fills the array with every child in output order and returns true when the class interleaves single children
    // and list items; with a null array it only answers. The default leaves the order to the two enumerations.
    virtual bool GetOrderedChildren(CTag** children) {
        (void)children;
        return false;
    }

    std::string GetName() const { return GetAecgWordTable().GetText(m_Name); }
    unsigned char GetNameCode() const { return m_Name; }
    void SetName(const char* word) { SetWordCode(m_Name, word); }
    void SetKind(int kind) { m_Flags = static_cast<std::uint16_t>((m_Flags & ~0x1E) | ((kind & 0xF) << 1)); }
    int GetKind() const { return (m_Flags >> 1) & 0xF; }
    void SetMark(int bit) { m_Flags = static_cast<std::uint16_t>((m_Flags & ~1) | (bit & 1)); }

    // True when the element would not be written: no significant attribute, no written child, no text.
    bool IsEmpty();

    // Reads or writes one value addressed by a tag path such as "/AnnotatedECG/component[0]/series/code/@code".
    bool AccessPath(const char* path, std::string& value, bool read);
    // Expands a field key (or takes a path as it is) and writes the value.
    bool SetValueByPath(const char* key, const char* value);
    // Expands a field key and reads the value; an empty result becomes the fallback when one is given.
    bool GetValueByPath(const char* key, std::string& value, const char* fallback = nullptr);

protected:
    template <class> friend class CTagList;
    unsigned char m_Name = 0;
    std::uint16_t m_Flags = 0;
};

// Repeated children of one class, held by value. A reference to an item stays valid only until the next append.
// The members that build or copy items are defined in aecg/TagFieldsImpl.h and instantiated beside the item class.
template <class T> class CTagList : public CTagListBase {
public:
    // Largest number of items a list may grow to: a guard against input that asks for absurd indexes.
    static constexpr int kMaxItems = 1 << 22;

    // Written out rather than defaulted: an element may hold a list of a class declared after it, and a defaulted
    // (constexpr) constructor or destructor would need that class complete where the element is defined.
    CTagList() {}
    ~CTagList() {}
    CTagList(const CTagList& other);
    CTagList(CTagList&&) noexcept = default;
    CTagList& operator=(const CTagList& other);
    CTagList& operator=(CTagList&& other) noexcept;

    // The item at the index; a negative index designates a new item at the end, and a missing item is appended
    // with every item before it. Only the returned item receives the list's name.
    T& GetAt(int index);
    const T& operator[](int index) const { return m_Items[index]; }
    T& operator[](int index) { return m_Items[index]; }
    // Destroys every item; the list keeps its name.
    void Clear();
    int size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    auto begin() { return m_Items.begin(); }
    auto end() { return m_Items.end(); }
    auto begin() const { return m_Items.begin(); }
    auto end() const { return m_Items.end(); }

private:
    void NameItems();
    std::vector<T> m_Items;
};

// The Reference Information Model bases: each adds one-byte word codes offered as attributes (all structural).
template <int Kind, int CodeCount, int CopiedCodes> class TRimTag : public CTag {
public:
    TRimTag() { SetKind(Kind); }
    explicit TRimTag(const char* name) : CTag(name) { SetKind(Kind); }
    TRimTag(const TRimTag& other) : CTag(other) { CopyCodes(other, CodeCount); }
    // Moving relocates the same element (a growing list), so every code goes with it.
    TRimTag(TRimTag&& other) noexcept : CTag(std::move(other)) { CopyCodes(other, CodeCount); }
    TRimTag& operator=(const TRimTag& other) {
        if (this != &other) {
            CTag::operator=(other);
            CopyCodes(other, CopiedCodes);
        }
        return *this;
    }
    TRimTag& operator=(TRimTag&& other) noexcept { return *this = static_cast<const TRimTag&>(other); }

    bool HasText() override { return false; }
    std::string* GetText() override { return nullptr; }
    bool HasXsiType() override { return false; }
    std::string* GetXsiType() override { return nullptr; }
    int GetAttributeCount() override { return CodeCount; }
    int GetChildCount() override { return 0; }
    void GetChildren(std::vector<CTag*>&) override {}
    int GetChildListCount() override { return 0; }
    void GetChildLists(std::vector<CTagListBase*>&) override {}
    CTag* GetChildListItem(CTagListBase*, int) override { return nullptr; }

    unsigned char GetCode(int i) const { return m_Codes[i]; }
    const std::string& GetCodeWord(int i) const { return GetAecgWordTable().GetText(m_Codes[i]); }
    void SetCode(int i, const char* word) {
        if (word)
            SetWordCode(m_Codes[i], word);
        else
            m_Codes[i] = 0;
    }
    void ClearCodes() {
        for (int i = 0; i < CopiedCodes; ++i)
            m_Codes[i] = 0;
    }

protected:
    void AppendCodeAttributes(std::vector<TagAttribute>& attributes, const char* const* names) {
        for (int i = 0; i < CodeCount; ++i)
            attributes.push_back({names[i], &GetAecgWordTable().GetWord(m_Codes[i])});
    }

private:
    void CopyCodes(const TRimTag& other, int count) {
        for (int i = 0; i < count; ++i)
            m_Codes[i] = other.m_Codes[i];
    }
    unsigned char m_Codes[CodeCount] = {};
};

class CAct : public TRimTag<kKindAct, 2, 2> {
public:
    using TRimTag::TRimTag;
    static constexpr const char* kCodeNames[] = {"classCode", "moodCode"};
    void GetAttributes(std::vector<TagAttribute>& a) override { AppendCodeAttributes(a, kCodeNames); }
};

// typeCode, contextControlCode and contextConductionInd; the last is fixed by the class and never copied.
class CActRelationship : public TRimTag<kKindActRelationship, 3, 2> {
public:
    using TRimTag::TRimTag;
    static constexpr const char* kCodeNames[] = {"typeCode", "contextControlCode", "contextConductionInd"};
    void GetAttributes(std::vector<TagAttribute>& a) override { AppendCodeAttributes(a, kCodeNames); }
};

class CEntity : public TRimTag<kKindEntity, 2, 2> {
public:
    using TRimTag::TRimTag;
    static constexpr const char* kCodeNames[] = {"classCode", "determinerCode"};
    void GetAttributes(std::vector<TagAttribute>& a) override { AppendCodeAttributes(a, kCodeNames); }
};

class CRole : public TRimTag<kKindRole, 1, 1> {
public:
    using TRimTag::TRimTag;
    static constexpr const char* kCodeNames[] = {"classCode"};
    void GetAttributes(std::vector<TagAttribute>& a) override { AppendCodeAttributes(a, kCodeNames); }
};

class CParticipation : public TRimTag<kKindParticipation, 2, 2> {
public:
    using TRimTag::TRimTag;
    static constexpr const char* kCodeNames[] = {"typeCode", "contextControlCode"};
    void GetAttributes(std::vector<TagAttribute>& a) override { AppendCodeAttributes(a, kCodeNames); }
};

} // namespace Velt::Aecg
