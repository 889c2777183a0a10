#pragma once
// The configuration store of a log handler: named values of any type with typed access. A name maps to one value;
// reading a value under another type yields nothing rather than a converted value.

#include <any>
#include <map>
#include <stdexcept>
#include <string>

namespace Velt::Logging {

class CLogPropertyMap {
public:
    // Stores a copy of the value under the name, replacing what was there.
    template <typename T> void SetProperty(const char* name, const T& value) { m_Values[name] = value; }

    bool HasProperty(const char* name) const { return m_Values.find(name) != m_Values.end(); }

    // The value stored under the name when it holds a T, null when it holds another type; a missing name throws
    // "Property %s is not available".
    template <typename T> T* GetProperty(const char* name) { return std::any_cast<T>(&Find(name)); }
    template <typename T> const T* GetProperty(const char* name) const {
        return std::any_cast<T>(&const_cast<CLogPropertyMap*>(this)->Find(name));
    }

    // Copies every entry of other into this map, replacing entries of the same name.
    void Merge(const CLogPropertyMap& other) {
        for (const auto& [name, value] : other.m_Values) {
            m_Values[name] = value;
        }
    }

private:
    std::any& Find(const char* name) {
        auto it = m_Values.find(name);
        if (it == m_Values.end()) {
            throw std::runtime_error("Property " + std::string(name) + " is not available");
        }
        return it->second;
    }

    std::map<std::string, std::any, std::less<>> m_Values;
};

// The handlers' property map type.
using CPropertyMap = CLogPropertyMap;

} // namespace Velt::Logging
