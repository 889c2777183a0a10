#pragma once
// An optional piece of text that costs one null pointer while it holds nothing. Holding nothing and holding an
// empty text both read as the empty text, but they are different states.

#include <memory>
#include <string>

namespace Velt::Model {

class CStringHolder {
public:
    CStringHolder() = default;
    // Copies are deep; a holder that holds nothing copies as nothing.
    CStringHolder(const CStringHolder& other);
    CStringHolder& operator=(const CStringHolder& other);
    CStringHolder(CStringHolder&&) noexcept = default;
    CStringHolder& operator=(CStringHolder&&) noexcept = default;
    ~CStringHolder() = default;

    const char* CStr() const { return m_pText ? m_pText->c_str() : ""; }
    bool IsEmpty() const { return !m_pText || m_pText->empty(); }
    bool IsHeld() const { return m_pText != nullptr; }
    bool Equals(const std::string& text) const;
    std::string GetString() const { return m_pText ? *m_pText : std::string(); }
    // The held text without copying (the empty text when none is held).
    const std::string& Get() const;
    void Clear() { m_pText.reset(); }
    void Allocate();
    std::string& Access();
    std::string& Store(const char* text);
    std::string* Append(const std::string& text);
    std::string* Append(const char* text);
    // A non-empty text is stored; an empty one clears the holder and returns a shared empty string.
    std::string& SetString(const std::string& text);
    // Always holds a string afterwards (an empty one when the other held nothing).
    CStringHolder& Assign(const CStringHolder& other);

private:
    std::unique_ptr<std::string> m_pText;
};

} // namespace Velt::Model
