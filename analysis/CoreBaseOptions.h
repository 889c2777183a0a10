#pragma once
// Options on a property map: typed values with defaults, validation, always-written keys and INI text, where each
// value is written and read as text by its own type. The QT-analysis settings are built on it.

#include "vcore/PropertyMap.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <set>
#include <string>

namespace Velt::Core {

class CBaseOptions : public CPropertyMap {
public:
    explicit CBaseOptions(const std::string& sectionName);
    CBaseOptions(const CBaseOptions& other) = default;
    CBaseOptions& operator=(const CBaseOptions& other);
    ~CBaseOptions() override = default;

    // Replaces the stored value (its type becomes T); with the update flag on, the object is validated again.
    template <class T> void SetProperty(const char* name, const T& value) {
        CPropertyMap::SetProperty<T>(name, value);
        if (m_bUpdate) {
            m_bUpdate = false;
            Validate();
            m_bUpdate = true;
        }
    }
    void SetProperty(const char* name, const char* value) { SetProperty<const char*>(name, value); }

    // The value as text: numbers in decimal, strings as they are; "" for an unknown name or an unsupported type.
    std::string GetPropertyText(const char* name) const;
    // Converts the whole text to the stored value's type and stores it; a text that does not convert and an unknown
    // name change nothing. A C-string property keeps pointing at a copy of the text that lives as long as the program.
    void SetPropertyFromText(const char* name, const std::string& text);

    void AddAlwaysWrittenKey(const std::string& key) { m_AlwaysWritten.insert(key); }
    bool IsAlwaysWrittenKey(const std::string& key) const { return m_AlwaysWritten.count(key) != 0; }
    const std::string& GetSectionName() const { return m_SectionName; }

    // Starts from the defaults, then reads the keys of the object's section in the order of the text; a key the
    // object does not hold is added as a 32-bit integer when its value is one. Never throws.
    void LoadFromIniText(const std::string& text);
    void WriteToTree(boost::property_tree::ptree& tree, const CBaseOptions& reference) const;
    // The INI text of WriteToTree; out is left as it was on failure.
    void ToIniText(std::string& out, const CBaseOptions& reference) const;

    virtual void Validate() = 0;
    virtual void SetDefaults() = 0;
    // SetDefaults with the update flag off.
    void ResetDefaults();

protected:
    void SetUpdateFlag(bool update) { m_bUpdate = update; }

private:
    std::set<std::string> m_AlwaysWritten;
    std::string m_SectionName;
    bool m_bUpdate = true;
};

} // namespace Velt::Core
