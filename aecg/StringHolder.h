#pragma once

#include <memory>
#include <string>

namespace Velt {

// An optional text: holds no string until one is stored, and reads as the empty text while it holds none. The aECG
// model keeps every attribute value in one, so that an absent value and an empty one read and write the same and an
// unused value costs one pointer.
class CStringHolder {
public:
    CStringHolder() = default;
    CStringHolder(const CStringHolder& other) { Assign(other); }
    CStringHolder(CStringHolder&&) noexcept = default;
    CStringHolder& operator=(const CStringHolder& other) {
        if (this != &other)
            Assign(other);
        return *this;
    }
    CStringHolder& operator=(CStringHolder&&) noexcept = default;

    // The held string, created empty when none is held, so reading never fails.
    std::string& Access() {
        if (!m_Text)
            m_Text = std::make_unique<std::string>();
        return *m_Text;
    }
    // The text without creating anything: the empty text when none is held.
    const std::string& Get() const;
    void Assign(const CStringHolder& other) {
        if (other.m_Text)
            Access() = *other.m_Text;
        else
            m_Text.reset();
    }
    void Clear() { m_Text.reset(); }
    bool IsEmpty() const { return !m_Text || m_Text->empty(); }
    bool IsHeld() const { return m_Text != nullptr; }
    // A non-empty text is stored; an empty one makes the holder hold none.
    const std::string& SetString(const std::string& text) {
        if (text.empty()) {
            Clear();
            return Get();
        }
        return Access() = text;
    }
    // Stores the text even when it is empty (it is then held as empty).
    std::string& Store(const char* text) { return Access() = (text ? text : ""); }

private:
    std::unique_ptr<std::string> m_Text;
};

} // namespace Velt
