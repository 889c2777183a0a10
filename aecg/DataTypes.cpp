#include "aecg/DataTypes.h"

#include <boost/algorithm/string.hpp>

namespace Velt::Aecg {

std::string* CPersonNameText::GetText() {
    if (!m_Prefix.IsEmpty() || !m_Given.IsEmpty() || !m_Middle.IsEmpty() || !m_Family.IsEmpty() || !m_Suffix.IsEmpty())
        m_FullName.Clear();
    return &m_FullName.Access();
}

std::string CPersonNameText::SetFullName(const std::string& name) {
    Clear();
    return m_FullName.SetString(name);
}

std::string CPersonNameText::GetFullName() {
    std::string result;
    for (CText* part : {&m_Prefix, &m_Given, &m_Middle, &m_Family})
        if (!part->IsEmpty())
            result += part->GetValue() + " ";
    if (!m_Suffix.IsEmpty())
        result += m_Suffix.GetValue();
    if (result.empty())
        result = m_FullName.Get();
    boost::algorithm::trim(result);
    return result;
}

void CAny::Clear() {
    m_Text.Clear();
    m_Id.Clear();
    m_Code.Clear();
    m_Quantity.Clear();
    m_Interval.Clear();
    m_GList.Clear();
    m_SList.Clear();
    m_XsiType.clear();
    SetKind(kKindAny);
}

CTag* CAny::GetChosen() {
    if (m_XsiType.empty())
        return nullptr;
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
        chosen = &m_Quantity, kind = is("TS") ? kKindTimePoint : kKindQuantity;
    } else if (is("IVL_PQ") || is("IVL_TS")) {
        chosen = &m_Interval, kind = is("IVL_TS") ? kKindTimeInterval : kKindInterval;
    } else if (is("GLIST_PQ") || is("GLIST_TS")) {
        chosen = &m_GList, kind = kKindGList;
    } else if (is("SLIST_PQ") || is("SLIST_TS")) {
        chosen = &m_SList, kind = kKindSList;
    }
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

int CAny::GetAttributeCount() {
    CTag* chosen = GetChosen();
    return chosen != nullptr ? chosen->GetAttributeCount() : 0;
}

int CAny::GetChildCount() {
    CTag* chosen = GetChosen();
    return chosen != nullptr ? chosen->GetChildCount() : 0;
}

void CAny::GetChildren(std::vector<CTag*>& children) {
    if (CTag* chosen = GetChosen())
        chosen->GetChildren(children);
}

} // namespace Velt::Aecg
