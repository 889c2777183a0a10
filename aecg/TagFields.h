#pragma once

#include "aecg/Tag.h"

#include <string>
#include <vector>

// The pattern that every element class of the model shares. A class lists its members once, in output order, as a
// table of field descriptors (attributes, single children, lists of repeated children, its text and xsi:type);
// TTagImpl derives from that table the thirteen element operations, Clear (members cleared and named, fixed codes
// set) and the rest. Copy and assignment are member-wise: the bases and lists already keep names where they belong.
namespace Velt::Aecg {

// Derived declares its field table as `static auto Fields();` and defines it in its header's source file, may give
// its fixed codes as `kCodes` and its element kind as `kKind`, and may add an `OnClear()` step that runs at the end
// of Clear.
//
// Only the declarations live here: the field descriptors and the members are defined in aecg/TagFieldsImpl.h and
// instantiated once per element class in the aecg library's own sources (VELT_AECG_DEFINE_ELEMENT), so code that
// includes the document sees plain function declarations instead of instantiating the whole machinery for every
// class it touches.
template <class Derived, class Base> class TTagImpl : public Base {
public:
    // The base named in the element class's declaration, for its definition in the library's sources.
    using TagImplBase = Base;

    TTagImpl();
    explicit TTagImpl(const char* name);

    void Clear();

    bool HasText() override;
    std::string* GetText() override;
    bool HasXsiType() override;
    std::string* GetXsiType() override;
    void GetAttributes(std::vector<TagAttribute>& attributes) override;
    int GetAttributeCount() override;
    int GetChildCount() override;
    void GetChildren(std::vector<CTag*>& children) override;
    int GetChildListCount() override;
    void GetChildLists(std::vector<CTagListBase*>& lists) override;
    CTag* GetChildListItem(CTagListBase* list, int index) override;
    bool GetOrderedChildren(CTag** children) override;

    void OnClear() {}

private:
    // Counted from the field table on demand: the table is known only once Derived is complete.
    static constexpr int Count(int kind);

    Derived& Self() { return static_cast<Derived&>(*this); }
    void SetOwnKind();
};

// The special members every element class of the model has, declared here and defined by
// VELT_AECG_DEFINE_ELEMENT in the library's sources: default construction clears (and so names the members), a copy
// is built empty and then assigned, so it never carries the element name of its source.
#define VELT_AECG_ELEMENT(Class)                                                                                       \
public:                                                                                                                \
    Class();                                                                                                           \
    explicit Class(const char* name);                                                                                  \
    Class(const Class& other);                                                                                         \
    Class(Class&& other) noexcept;                                                                                     \
    Class& operator=(const Class& other);                                                                              \
    Class& operator=(Class&& other) noexcept;                                                                          \
    ~Class() override;

// Written after the classes of a header: their machinery and lists are instantiated once, in the library's source
// of that header, and nowhere else (not even in the library's other sources).
#define VELT_AECG_EXTERN_ELEMENT(Class) extern template class TTagImpl<Class, Class::TagImplBase>
#define VELT_AECG_EXTERN_LIST(Class) extern template class CTagList<Class>

} // namespace Velt::Aecg
