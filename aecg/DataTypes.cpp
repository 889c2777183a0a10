/*
 * Defines the XML layout of the basic HL7 data types and the behaviour of the two that need more
 * than a table. Attr, Child and Text entries bind members to attributes, nested elements and the
 * element's own text. CPersonNameText also keeps its name parts and its full name from appearing
 * together. CAny has no table: its queries go through GetChosen(), which maps m_XsiType to one of
 * seven members and forwards the call to it.
 */
#include "aecg/DataTypes.h"

#include "aecg/TagFieldsImpl.h"

#include <boost/algorithm/string.hpp>

namespace Velt::Aecg {

// ---- Field tables

auto CExternalFile::Fields() {
    using C = CExternalFile;
    return std::make_tuple(Attr(&C::m_FilePath, "filePath"), Attr(&C::m_FileFormat, "fileFormat"),
                           Attr(&C::m_ItemType, "itemType"), Attr(&C::m_ItemSize, "itemSize"),
                           Attr(&C::m_HeaderSize, "headerSize"), Attr(&C::m_RecordSize, "recordSize"),
                           Attr(&C::m_ItemOffsetIntoRecord, "itemOffsetIntoRecord"),
                           Attr(&C::m_RecordCount, "recordCount"), Attr(&C::m_NullValue, "nullValue"));
}

auto CID::Fields() {
    return std::make_tuple(Attr(&CID::m_Root, "root"), Attr(&CID::m_Extension, "extension"));
}

auto CCode::Fields() {
    using C = CCode;
    return std::make_tuple(Attr(&C::m_Code, "code"), Attr(&C::m_CodeSystem, "codeSystem"),
                           Attr(&C::m_CodeSystemName, "codeSystemName"), Attr(&C::m_DisplayName, "displayName"),
                           Child(&C::m_ExternalFile, "externalFile"), Text(&C::m_Text));
}

auto CText::Fields() {
    return std::make_tuple(Child(&CText::m_ExternalFile, "externalFile"), Text(&CText::m_Text));
}

// Unit comes before inclusive although the header declares m_Inclusive first: this table sets the
// attribute order, not the declarations.
auto CQuantity::Fields() {
    using C = CQuantity;
    return std::make_tuple(Attr(&C::m_Value, "value"), Attr(&C::m_Unit, "unit"), Attr(&C::m_Inclusive, "inclusive"),
                           Child(&C::m_ExternalFile, "externalFile"));
}

auto CQuantityInterval::Fields() {
    using C = CQuantityInterval;
    return std::make_tuple(Child(&C::m_Low, "low"), Child(&C::m_Center, "center"), Child(&C::m_High, "high"));
}

auto CGList::Fields() {
    return std::make_tuple(Child(&CGList::m_Head, "head"), Child(&CGList::m_Increment, "increment"));
}

auto CSList::Fields() {
    using C = CSList;
    return std::make_tuple(Child(&C::m_Origin, "origin"), Child(&C::m_Scale, "scale"), Child(&C::m_Digits, "digits"),
                           Child(&C::m_ExternalFile, "externalFile"));
}

// The parts are listed in the order in which a name is read, which differs from their declaration
// order, and GetFullName() joins them in this same order.
auto CPersonNameText::Fields() {
    using C = CPersonNameText;
    return std::make_tuple(Child(&C::m_Prefix, "prefix"), Child(&C::m_Given, "given"), Child(&C::m_Middle, "middle"),
                           Child(&C::m_Family, "family"), Child(&C::m_Suffix, "suffix"), Text(&C::m_FullName));
}

VELT_AECG_DEFINE_ELEMENT(CExternalFile)
VELT_AECG_DEFINE_ELEMENT(CID)
VELT_AECG_DEFINE_ELEMENT(CCode)
VELT_AECG_DEFINE_ELEMENT(CText)
VELT_AECG_DEFINE_ELEMENT(CQuantity)
VELT_AECG_DEFINE_ELEMENT(CQuantityInterval)
VELT_AECG_DEFINE_ELEMENT(CGList)
VELT_AECG_DEFINE_ELEMENT(CSList)
VELT_AECG_DEFINE_ELEMENT(CPersonNameText)
VELT_AECG_DEFINE_LIST(CID)
VELT_AECG_DEFINE_LIST(CCode)

std::string* CPersonNameText::GetText() {
    // Asking for the text can change the object: once any part is filled, the stored full name is
    // cleared for good and does not return if the parts are emptied later.
    if (!m_Prefix.IsEmpty() || !m_Given.IsEmpty() || !m_Middle.IsEmpty() || !m_Family.IsEmpty() || !m_Suffix.IsEmpty())
        m_FullName.Clear();
    return &m_FullName.Access();
}

std::string CPersonNameText::SetFullName(const std::string& name) {
    // The parts must go first, since a single one left over would make the next GetText() drop the
    // new full name.
    Clear();
    return m_FullName.SetString(name);
}

std::string CPersonNameText::GetFullName() {
    std::string result;
    // Each part adds its own blank, so a missing one leaves no gap. Prefix "Dr" and family "X"
    // give "Dr X ", which the trim below turns into "Dr X".
    for (CText* part : {&m_Prefix, &m_Given, &m_Middle, &m_Family})
        if (!part->IsEmpty())
            result += part->GetValue() + " ";
    if (!m_Suffix.IsEmpty())
        result += m_Suffix.GetValue();
    // Used only when the parts gave nothing, so parts take precedence even if a full name is still
    // stored.
    if (result.empty())
        result = m_FullName.Get();
    boost::algorithm::trim(result);
    return result;
}

CAny::CAny() {
    Clear();
}
CAny::CAny(const char* name) : CAny() {
    SetName(name);
}
// Builds an empty value first, then copies member by member through the defaulted assignment.
CAny::CAny(const CAny& other) : CAny() {
    *this = other;
}
CAny::CAny(CAny&&) noexcept = default;
CAny& CAny::operator=(const CAny&) = default;
CAny& CAny::operator=(CAny&&) noexcept = default;
CAny::~CAny() = default;

void CAny::Clear() {
    m_Text.Clear();
    m_Id.Clear();
    m_Code.Clear();
    m_Quantity.Clear();
    m_Interval.Clear();
    m_GList.Clear();
    m_SList.Clear();
    // Without a type GetChosen() returns null, so a cleared value shows nothing until m_XsiType is
    // set again.
    m_XsiType.clear();
    SetKind(kKindAny);
}

CTag* CAny::GetChosen() {
    if (m_XsiType.empty())
        return nullptr;
    // Compares the whole word without regard to case: "pq" matches PQ, but a name with a prefix or
    // surrounding blanks matches nothing.
    auto is = [&](const char* word) { return boost::algorithm::iequals(m_XsiType, word); };
    CTag* chosen = nullptr;
    int kind = 0;
    if (is("ST") || is("ST_ext_file")) {
        chosen = &m_Text, kind = kKindText;
    } else if (is("II")) {
        chosen = &m_Id, kind = kKindId;
    } else if (is("CE") || is("CV") || is("CE_ext_file")) {
        chosen = &m_Code, kind = kKindCode;
    } else if (is("PQ") || is("TS")) {
        // PQ and TS share one member and differ only in the kind given to it; the two interval
        // types below work the same way.
        chosen = &m_Quantity, kind = is("TS") ? kKindTimePoint : kKindQuantity;
    } else if (is("IVL_PQ") || is("IVL_TS")) {
        chosen = &m_Interval, kind = is("IVL_TS") ? kKindTimeInterval : kKindInterval;
    } else if (is("GLIST_PQ") || is("GLIST_TS")) {
        chosen = &m_GList, kind = kKindGList;
    } else if (is("SLIST_PQ") || is("SLIST_TS")) {
        chosen = &m_SList, kind = kKindSList;
    }
    // The kind is set on every call because m_XsiType is public and may have changed since the
    // last one. Going from "PQ" to "TS" keeps the content of m_Quantity and changes its kind;
    // going to "ST" shows m_Text instead and leaves m_Quantity filled but unseen.
    if (chosen != nullptr)
        chosen->SetKind(kind);
    return chosen;
}

bool CAny::HasText() {
    CTag* chosen = GetChosen();
    return chosen != nullptr && chosen->HasText();
}

std::string* CAny::GetText() {
    CTag* chosen = GetChosen();
    return chosen != nullptr ? chosen->GetText() : nullptr;
}

void CAny::GetAttributes(std::vector<TagAttribute>& attributes) {
    if (CTag* chosen = GetChosen())
        chosen->GetAttributes(attributes);
}

// The count and the list from GetAttributes() come from the same member only while m_XsiType stays
// unchanged between the two calls.
int CAny::GetAttributeCount() {
    CTag* chosen = GetChosen();
    return chosen != nullptr ? chosen->GetAttributeCount() : 0;
}

int CAny::GetChildCount() {
    CTag* chosen = GetChosen();
    return chosen != nullptr ? chosen->GetChildCount() : 0;
}

// Child lists need no forwarding, since none of the seven members has a List entry in its table.
void CAny::GetChildren(std::vector<CTag*>& children) {
    if (CTag* chosen = GetChosen())
        chosen->GetChildren(children);
}

} // namespace Velt::Aecg
