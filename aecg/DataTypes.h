#pragma once

#include "aecg/TagFields.h"

// The HL7 v3 data types of the annotated-ECG document: identifiers (II), coded values (CD/CE/CV, and SC as a code
// with only its text), texts (ST/ED), physical quantities and time points (PQ/TS), intervals (IVL_PQ/IVL_TS),
// generated and sampled lists (GLIST/SLIST), person names (PN) and the ANY of an observation value. Their attribute
// and child order is exactly the order of the XML.
namespace Velt::Aecg {

// A reference to samples held in a separate data file.
class CExternalFile : public TTagImpl<CExternalFile, CTag> {
    VELT_AECG_ELEMENT(CExternalFile)
    static constexpr int kKind = kKindTag;
    CStringHolder m_FilePath, m_FileFormat, m_ItemType, m_ItemSize, m_HeaderSize, m_RecordSize, m_ItemOffsetIntoRecord,
        m_RecordCount, m_NullValue;
    static auto Fields();
};

// II: an instance identifier.
class CID : public TTagImpl<CID, CTag> {
    VELT_AECG_ELEMENT(CID)
    static constexpr int kKind = kKindId;
    CStringHolder m_Root, m_Extension;
    static auto Fields();
};

// CD, CE, CV and SC: a coded value; an SC (such as a device model name) is a code with only its text.
class CCode : public TTagImpl<CCode, CTag> {
    VELT_AECG_ELEMENT(CCode)
    static constexpr int kKind = kKindCode;
    CStringHolder m_Code, m_CodeSystem, m_CodeSystemName, m_DisplayName;
    CExternalFile m_ExternalFile;
    std::string m_Text;
    static auto Fields();
};

// ST and ED: a text, or a reference to an external file.
class CText : public TTagImpl<CText, CTag> {
    VELT_AECG_ELEMENT(CText)
    static constexpr int kKind = kKindText;
    CStringHolder m_Text;
    CExternalFile m_ExternalFile;
    static auto Fields();
    // Stores the text (an empty text makes it absent) and returns it.
    std::string SetText(const std::string& text) { return m_Text.SetString(text); }
    const std::string& GetValue() const { return m_Text.Get(); }
};

// PQ and TS: a physical quantity, or a time point whose value is an HL7 TS text.
class CQuantity : public TTagImpl<CQuantity, CTag> {
    VELT_AECG_ELEMENT(CQuantity)
    static constexpr int kKind = kKindQuantity;
    CStringHolder m_Value, m_Inclusive, m_Unit;
    CExternalFile m_ExternalFile;
    static auto Fields();
};

// IVL_PQ and IVL_TS.
class CQuantityInterval : public TTagImpl<CQuantityInterval, CTag> {
    VELT_AECG_ELEMENT(CQuantityInterval)
    static constexpr int kKind = kKindInterval;
    CQuantity m_Low, m_Center, m_High;
    static auto Fields();
};

// GLIST_PQ and GLIST_TS: a list generated from its head and increment.
class CGList : public TTagImpl<CGList, CTag> {
    VELT_AECG_ELEMENT(CGList)
    static constexpr int kKind = kKindGList;
    CQuantity m_Head, m_Increment;
    static auto Fields();
};

// SLIST_PQ and SLIST_TS: sampled values, value = origin + scale x digit.
class CSList : public TTagImpl<CSList, CTag> {
    VELT_AECG_ELEMENT(CSList)
    static constexpr int kKind = kKindSList;
    CQuantity m_Origin, m_Scale;
    CText m_Digits;
    CExternalFile m_ExternalFile;
    static auto Fields();
};

// PN: a person name, written as its parts or, while it has no part, as its full name.
class CPersonNameText : public TTagImpl<CPersonNameText, CTag> {
    VELT_AECG_ELEMENT(CPersonNameText)
    static constexpr int kKind = kKindText;
    CText m_Family, m_Given, m_Middle, m_Suffix, m_Prefix;
    CStringHolder m_FullName;
    static auto Fields();
    // While any part holds something the full name is dropped, so a name is never written twice.
    std::string* GetText() override;
    // Clears every part and stores the full name.
    std::string SetFullName(const std::string& name);
    // The parts present (prefix, given, middle, family, suffix) joined by blanks, else the full name.
    std::string GetFullName();
};

// ANY: an observation value whose type is chosen by its xsi:type; the chosen member shows its attributes, children
// and text under this element's name.
class CAny : public CTag {
public:
    CAny();
    explicit CAny(const char* name);
    CAny(const CAny& other);
    CAny(CAny&& other) noexcept;
    CAny& operator=(const CAny& other);
    CAny& operator=(CAny&& other) noexcept;
    ~CAny() override;

    CText m_Text;
    CID m_Id;
    CCode m_Code;
    CQuantity m_Quantity;
    CQuantityInterval m_Interval;
    CGList m_GList;
    CSList m_SList;
    std::string m_XsiType;

    void Clear();
    // The member that the xsi:type chooses, or null when it names none of them.
    CTag* GetChosen();

    bool HasText() override;
    std::string* GetText() override;
    bool HasXsiType() override { return true; }
    std::string* GetXsiType() override { return &m_XsiType; }
    void GetAttributes(std::vector<TagAttribute>& attributes) override;
    int GetAttributeCount() override;
    int GetChildCount() override;
    void GetChildren(std::vector<CTag*>& children) override;
    int GetChildListCount() override { return 0; }
    void GetChildLists(std::vector<CTagListBase*>&) override {}
    CTag* GetChildListItem(CTagListBase*, int) override { return nullptr; }
};

// Instantiated once, in aecg/DataTypes.cpp.
VELT_AECG_EXTERN_ELEMENT(CExternalFile);
VELT_AECG_EXTERN_ELEMENT(CID);
VELT_AECG_EXTERN_ELEMENT(CCode);
VELT_AECG_EXTERN_ELEMENT(CText);
VELT_AECG_EXTERN_ELEMENT(CQuantity);
VELT_AECG_EXTERN_ELEMENT(CQuantityInterval);
VELT_AECG_EXTERN_ELEMENT(CGList);
VELT_AECG_EXTERN_ELEMENT(CSList);
VELT_AECG_EXTERN_ELEMENT(CPersonNameText);
VELT_AECG_EXTERN_LIST(CID);
VELT_AECG_EXTERN_LIST(CCode);

} // namespace Velt::Aecg
