#include "model/StringHolder.h"

namespace Velt::Model {

CStringHolder::CStringHolder(const CStringHolder& other)
    : m_pText(other.m_pText ? std::make_unique<std::string>(*other.m_pText) : nullptr) {}

CStringHolder& CStringHolder::operator=(const CStringHolder& other) {
    if (this != &other)
        m_pText = other.m_pText ? std::make_unique<std::string>(*other.m_pText) : nullptr;
    return *this;
}

bool CStringHolder::Equals(const std::string& text) const {
    return m_pText ? *m_pText == text : text.empty();
}

const std::string& CStringHolder::Get() const {
    static const std::string empty;
    return m_pText ? *m_pText : empty;
}

void CStringHolder::Allocate() {
    m_pText = std::make_unique<std::string>();
}

std::string& CStringHolder::Access() {
    if (!m_pText)
        m_pText = std::make_unique<std::string>();
    return *m_pText;
}

std::string& CStringHolder::Store(const char* text) {
    std::string& held = Access();
    held = text ? text : "";
    return held;
}

std::string* CStringHolder::Append(const std::string& text) {
    if (!text.empty())
        Access() += text;
    return m_pText.get();
}

std::string* CStringHolder::Append(const char* text) {
    if (text && *text)
        return Append(std::string(text));
    return m_pText.get();
}

std::string& CStringHolder::SetString(const std::string& text) {
    if (!text.empty())
        return Store(text.c_str());
    Clear();
    thread_local std::string empty;
    empty.clear();
    return empty;
}

CStringHolder& CStringHolder::Assign(const CStringHolder& other) {
    if (this != &other)
        Store(other.CStr());
    else
        Access();
    return *this;
}

} // namespace Velt::Model
