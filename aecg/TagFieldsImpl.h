#pragma once

#include "aecg/TagFields.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

// The definitions behind TTagImpl and CTagList. Only the aecg library's sources that define element classes include
// this file: each instantiates the machinery for its own classes once (VELT_AECG_DEFINE_ELEMENT), and everything
// else links to those instantiations. Including it elsewhere would bring back the per-includer instantiations.
namespace Velt::Aecg {

// ---- Field descriptors: what an element class's Fields() table is made of

template <class O> struct TAttrField {
    CStringHolder O::*m_Member;
    const char* m_Name;
};
template <class O, class T> struct TChildField {
    T O::*m_Member;
    const char* m_Name;
};
template <class O, class T> struct TListField {
    CTagList<T> O::*m_Member;
    const char* m_Name;
};
template <class O, class S> struct TTextField { S O::*m_Member; };
template <class O> struct TXsiTypeField { std::string O::*m_Member; };

template <class O> constexpr TAttrField<O> Attr(CStringHolder O::*member, const char* name) {
    return {member, name};
}
template <class O, class T> constexpr TChildField<O, T> Child(T O::*member, const char* name) {
    static_assert(std::is_base_of_v<CTag, T>);
    return {member, name};
}
template <class O, class T> constexpr TListField<O, T> List(CTagList<T> O::*member, const char* name) {
    return {member, name};
}
template <class O, class S> constexpr TTextField<O, S> Text(S O::*member) {
    return {member};
}
template <class O> constexpr TXsiTypeField<O> XsiType(std::string O::*member) {
    return {member};
}

// ---- CTagList

template <class T> CTagList<T>::CTagList(const CTagList& other) : CTagListBase(other), m_Items(other.m_Items) {
    NameItems();
}

template <class T> CTagList<T>& CTagList<T>::operator=(const CTagList& other) {
    if (this != &other) {
        m_Items = other.m_Items;
        m_Name = other.m_Name;
        m_Count = other.m_Count;
        NameItems();
    }
    return *this;
}

template <class T> CTagList<T>& CTagList<T>::operator=(CTagList&& other) noexcept {
    m_Items = std::move(other.m_Items);
    m_Name = other.m_Name;
    m_Count = other.m_Count;
    other.m_Count = 0;
    NameItems();
    return *this;
}

template <class T> T& CTagList<T>::GetAt(int index) {
    if (index < 0)
        index = m_Count;
    if (index >= kMaxItems)
        throw std::length_error("aECG list index out of range");
    if (m_Items.size() <= static_cast<std::size_t>(index)) {
        m_Items.reserve(std::max<std::size_t>(index + 1, m_Items.size() * 2));
        while (m_Items.size() <= static_cast<std::size_t>(index))
            m_Items.emplace_back();
        m_Count = static_cast<int>(m_Items.size());
    }
    T& item = m_Items[index];
    item.m_Name = m_Name;
    return item;
}

template <class T> void CTagList<T>::Clear() {
    m_Items.clear();
    m_Count = 0;
}

template <class T> void CTagList<T>::NameItems() {
    for (T& item : m_Items)
        item.m_Name = m_Name;
}

// ---- TTagImpl

namespace Detail {
template <class F> struct FieldKind { static constexpr int value = 0; };
template <class O> struct FieldKind<TAttrField<O>> { static constexpr int value = 1; };
template <class O, class T> struct FieldKind<TChildField<O, T>> { static constexpr int value = 2; };
template <class O, class T> struct FieldKind<TListField<O, T>> { static constexpr int value = 3; };
template <class O, class S> struct FieldKind<TTextField<O, S>> { static constexpr int value = 4; };
template <class O> struct FieldKind<TXsiTypeField<O>> { static constexpr int value = 5; };
template <class F> constexpr int kFieldKind = FieldKind<std::remove_cvref_t<F>>::value;

template <class Tuple, class Fn> void ForEachField(const Tuple& fields, Fn&& fn) {
    std::apply([&](const auto&... field) { (fn(field), ...); }, fields);
}

template <class Tuple> constexpr int CountFields(int kind) {
    return []<std::size_t... I>(int k, std::index_sequence<I...>) {
        return ((kFieldKind<std::tuple_element_t<I, Tuple>> == k ? 1 : 0) + ... + 0);
    }
    (kind, std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

// True when a single child comes after a list: the class then gives its children in one interleaved order.
template <class Tuple> constexpr bool IsInterleaved() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        bool seenList = false, interleaved = false;
        ((kFieldKind<std::tuple_element_t<I, Tuple>> == 3   ? (seenList = true)
          : kFieldKind<std::tuple_element_t<I, Tuple>> == 2 ? (interleaved = interleaved || seenList)
                                                            : false),
         ...);
        return interleaved;
    }
    (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

inline void ClearText(CStringHolder& text) {
    text.Clear();
}
inline void ClearText(std::string& text) {
    text.clear();
}
inline std::string* TextOf(CStringHolder& text) {
    return &text.Access();
}
inline std::string* TextOf(std::string& text) {
    return &text;
}
} // namespace Detail

template <class Derived, class Base> TTagImpl<Derived, Base>::TTagImpl() {
    SetOwnKind();
}

template <class Derived, class Base> TTagImpl<Derived, Base>::TTagImpl(const char* name) : Base(name) {
    SetOwnKind();
}

template <class Derived, class Base> void TTagImpl<Derived, Base>::SetOwnKind() {
    if constexpr (requires { Derived::kKind; })
        this->SetKind(Derived::kKind);
}

template <class Derived, class Base> constexpr int TTagImpl<Derived, Base>::Count(int kind) {
    return Detail::CountFields<decltype(Derived::Fields())>(kind);
}

template <class Derived, class Base> void TTagImpl<Derived, Base>::Clear() {
    Derived& self = Self();
    Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
        constexpr int kind = Detail::kFieldKind<decltype(field)>;
        if constexpr (kind == 1 || kind == 2 || kind == 3)
            (self.*field.m_Member).Clear();
        else if constexpr (kind == 4 || kind == 5)
            Detail::ClearText(self.*field.m_Member);
    });
    Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
        constexpr int kind = Detail::kFieldKind<decltype(field)>;
        if constexpr (kind == 2 || kind == 3)
            (self.*field.m_Member).SetName(field.m_Name);
    });
    if constexpr (requires { Derived::kCodes; }) {
        this->ClearCodes();
        int i = 0;
        for (const char* code : Derived::kCodes)
            this->SetCode(i++, code);
    }
    self.OnClear();
}

template <class Derived, class Base> bool TTagImpl<Derived, Base>::HasText() {
    return Count(4) > 0;
}

template <class Derived, class Base> std::string* TTagImpl<Derived, Base>::GetText() {
    std::string* text = nullptr;
    Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
        if constexpr (Detail::kFieldKind<decltype(field)> == 4)
            text = Detail::TextOf(Self().*field.m_Member);
    });
    return text;
}

template <class Derived, class Base> bool TTagImpl<Derived, Base>::HasXsiType() {
    return Count(5) > 0;
}

template <class Derived, class Base> std::string* TTagImpl<Derived, Base>::GetXsiType() {
    std::string* type = nullptr;
    Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
        if constexpr (Detail::kFieldKind<decltype(field)> == 5)
            type = &(Self().*field.m_Member);
    });
    return type;
}

template <class Derived, class Base>
void TTagImpl<Derived, Base>::GetAttributes(std::vector<TagAttribute>& attributes) {
    if constexpr (!std::is_same_v<Base, CTag>)
        Base::GetAttributes(attributes);
    Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
        if constexpr (Detail::kFieldKind<decltype(field)> == 1)
            attributes.push_back({field.m_Name, &(Self().*field.m_Member)});
    });
}

template <class Derived, class Base> int TTagImpl<Derived, Base>::GetAttributeCount() {
    int base = 0;
    if constexpr (!std::is_same_v<Base, CTag>)
        base = Base::GetAttributeCount();
    return base + Count(1);
}

template <class Derived, class Base> int TTagImpl<Derived, Base>::GetChildCount() {
    return Count(2);
}

template <class Derived, class Base> void TTagImpl<Derived, Base>::GetChildren(std::vector<CTag*>& children) {
    Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
        if constexpr (Detail::kFieldKind<decltype(field)> == 2)
            children.push_back(&(Self().*field.m_Member));
    });
}

template <class Derived, class Base> int TTagImpl<Derived, Base>::GetChildListCount() {
    return Count(3);
}

template <class Derived, class Base> void TTagImpl<Derived, Base>::GetChildLists(std::vector<CTagListBase*>& lists) {
    Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
        if constexpr (Detail::kFieldKind<decltype(field)> == 3)
            lists.push_back(&(Self().*field.m_Member));
    });
}

template <class Derived, class Base> CTag* TTagImpl<Derived, Base>::GetChildListItem(CTagListBase* list, int index) {
    CTag* item = nullptr;
    Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
        if constexpr (Detail::kFieldKind<decltype(field)> == 3) {
            auto& own = Self().*field.m_Member;
            if (item == nullptr && static_cast<CTagListBase*>(&own) == list)
                item = &own.GetAt(index);
        }
    });
    return item;
}

template <class Derived, class Base> bool TTagImpl<Derived, Base>::GetOrderedChildren(CTag** children) {
    if constexpr (Detail::IsInterleaved<decltype(Derived::Fields())>()) {
        if (children == nullptr)
            return true;
        Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
            constexpr int kind = Detail::kFieldKind<decltype(field)>;
            if constexpr (kind == 2) {
                *children++ = &(Self().*field.m_Member);
            } else if constexpr (kind == 3) {
                auto& list = Self().*field.m_Member;
                for (int i = 0; i < list.GetCount(); ++i)
                    *children++ = &list.GetAt(i);
            }
        });
        return true;
    } else {
        return Base::GetOrderedChildren(children);
    }
}

} // namespace Velt::Aecg

// Defines an element class's special members (declared by VELT_AECG_ELEMENT) and instantiates its share of the
// machinery. Used once per class, at namespace Velt::Aecg scope, in the source of the header that declares it.
#define VELT_AECG_DEFINE_ELEMENT(Class)                                                                                \
    template class TTagImpl<Class, Class::TagImplBase>;                                                                \
    Class::Class() {                                                                                                   \
        this->Clear();                                                                                                 \
    }                                                                                                                  \
    Class::Class(const char* name) : Class() {                                                                         \
        this->SetName(name);                                                                                           \
    }                                                                                                                  \
    Class::Class(const Class& other) : Class() {                                                                       \
        *this = other;                                                                                                 \
    }                                                                                                                  \
    Class::Class(Class&&) noexcept = default;                                                                          \
    Class& Class::operator=(const Class&) = default;                                                                   \
    Class& Class::operator=(Class&&) noexcept = default;                                                               \
    Class::~Class() = default;

// Instantiates the list of repeated children of one element class (beside that class's own definition).
#define VELT_AECG_DEFINE_LIST(Class) template class CTagList<Class>;
