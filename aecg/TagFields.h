#pragma once

#include "aecg/Tag.h"

#include <tuple>
#include <type_traits>
#include <utility>

// The pattern that every element class of the model shares. A class lists its members once, in output order, as a
// table of field descriptors (attributes, single children, lists of repeated children, its text and xsi:type);
// TTagImpl derives from that table the thirteen element operations, Clear (members cleared and named, fixed codes
// set) and the rest. Copy and assignment are member-wise: the bases and lists already keep names where they belong.
namespace Velt::Aecg {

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
} // namespace Detail

// Derived lists its members with `static auto Fields()`, may give its fixed codes as `kCodes` and its element kind
// as `kKind`, and may add an `OnClear()` step that runs at the end of Clear.
template <class Derived, class Base> class TTagImpl : public Base {
public:
    TTagImpl() { SetOwnKind(); }
    explicit TTagImpl(const char* name) : Base(name) { SetOwnKind(); }

    void Clear() {
        Derived& self = Self();
        Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
            constexpr int kind = Detail::kFieldKind<decltype(field)>;
            if constexpr (kind == 1 || kind == 2 || kind == 3)
                (self.*field.m_Member).Clear();
            else if constexpr (kind == 4 || kind == 5)
                ClearText(self.*field.m_Member);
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

    bool HasText() override { return Count(4) > 0; }
    std::string* GetText() override {
        std::string* text = nullptr;
        Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
            if constexpr (Detail::kFieldKind<decltype(field)> == 4)
                text = TextOf(Self().*field.m_Member);
        });
        return text;
    }
    bool HasXsiType() override { return Count(5) > 0; }
    std::string* GetXsiType() override {
        std::string* type = nullptr;
        Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
            if constexpr (Detail::kFieldKind<decltype(field)> == 5)
                type = &(Self().*field.m_Member);
        });
        return type;
    }
    void GetAttributes(std::vector<TagAttribute>& attributes) override {
        if constexpr (!std::is_same_v<Base, CTag>)
            Base::GetAttributes(attributes);
        Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
            if constexpr (Detail::kFieldKind<decltype(field)> == 1)
                attributes.push_back({field.m_Name, &(Self().*field.m_Member)});
        });
    }
    int GetAttributeCount() override {
        int base = 0;
        if constexpr (!std::is_same_v<Base, CTag>)
            base = Base::GetAttributeCount();
        return base + Count(1);
    }
    int GetChildCount() override { return Count(2); }
    void GetChildren(std::vector<CTag*>& children) override {
        Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
            if constexpr (Detail::kFieldKind<decltype(field)> == 2)
                children.push_back(&(Self().*field.m_Member));
        });
    }
    int GetChildListCount() override { return Count(3); }
    void GetChildLists(std::vector<CTagListBase*>& lists) override {
        Detail::ForEachField(Derived::Fields(), [&](const auto& field) {
            if constexpr (Detail::kFieldKind<decltype(field)> == 3)
                lists.push_back(&(Self().*field.m_Member));
        });
    }
    CTag* GetChildListItem(CTagListBase* list, int index) override {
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
    bool GetOrderedChildren(CTag** children) override {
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

public:
    void OnClear() {}

private:
    // Counted from the field table on demand: the table is known only once Derived is complete.
    static constexpr int Count(int kind) { return Detail::CountFields<decltype(Derived::Fields())>(kind); }

    Derived& Self() { return static_cast<Derived&>(*this); }
    void SetOwnKind() {
        if constexpr (requires { Derived::kKind; })
            this->SetKind(Derived::kKind);
    }
    static void ClearText(CStringHolder& text) { text.Clear(); }
    static void ClearText(std::string& text) { text.clear(); }
    static std::string* TextOf(CStringHolder& text) { return &text.Access(); }
    static std::string* TextOf(std::string& text) { return &text; }
};

// The special members every element class of the model has: default construction clears (and so names the
// members), a copy is built empty and then assigned, so it never carries the element name of its source.
#define VELT_AECG_ELEMENT(Class)                                                                                       \
public:                                                                                                                \
    Class() {                                                                                                          \
        this->Clear();                                                                                                 \
    }                                                                                                                  \
    explicit Class(const char* name) : Class() {                                                                       \
        this->SetName(name);                                                                                           \
    }                                                                                                                  \
    Class(const Class& other) : Class() {                                                                              \
        *this = other;                                                                                                 \
    }                                                                                                                  \
    Class(Class&&) noexcept = default;                                                                                 \
    Class& operator=(const Class&) = default;                                                                          \
    Class& operator=(Class&&) noexcept = default;                                                                      \
    ~Class() override = default;

} // namespace Velt::Aecg
