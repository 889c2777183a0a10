#pragma once
// A GUID value with its text form, used for unique identifiers and unique temporary file names.

#include <cstdint>
#include <string>

namespace Velt::Core {

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
};

class CVeltGuid {
public:
    // Creates a new random (version 4) GUID and keeps its text form with braces.
    CVeltGuid();
    // Wraps a given value (parsing and tests); the text form is made with braces.
    explicit CVeltGuid(const GUID& value);
    virtual ~CVeltGuid();

    CVeltGuid(const CVeltGuid&) = default;
    CVeltGuid& operator=(const CVeltGuid&) = default;

    // Upper-case hexadecimal form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with braces; remembers the text.
    std::string ToString(bool braces);
    // The text form produced last (empty when the generator failed).
    const std::string& GetText() const { return m_Text; }
    const GUID& GetValue() const { return m_Value; }

private:
    GUID m_Value;
    std::string m_Text;
    std::wstring m_WideText;
};

} // namespace Velt::Core
