#include "analysis/CoreBaseOptions.h"

#include "model/IniFile.h"

#include <boost/lexical_cast.hpp>
#include <boost/property_tree/ptree.hpp>

#include <mutex>

namespace Velt::Core {

namespace {

// Texts that C-string properties point at after a load. Kept for the life of the program, so that every copy of
// an options object may go on pointing at them.
const char* InternText(const std::string& text) {
    static std::mutex mutex;
    static std::set<std::string> texts;
    std::lock_guard lock(mutex);
    return texts.insert(text).first->c_str();
}

template <class T> bool TextOf(const CPropertyMap& map, const char* name, std::string& out) {
    const T* value = map.GetProperty<T>(name);
    if (!value)
        return false;
    out = boost::lexical_cast<std::string>(*value);
    return true;
}

template <class T> bool StoreFromText(CBaseOptions& options, const char* name, const std::string& text) {
    if (!options.GetProperty<T>(name))
        return false;
    T value{};
    if (boost::conversion::try_lexical_convert(text, value))
        options.SetProperty<T>(name, value);
    return true;
}

} // namespace

CBaseOptions::CBaseOptions(const std::string& sectionName) : m_SectionName(sectionName) {}

CBaseOptions& CBaseOptions::operator=(const CBaseOptions& other) {
    if (this != &other) {
        CPropertyMap::operator=(other);
        m_AlwaysWritten = other.m_AlwaysWritten;
        m_SectionName = other.m_SectionName;
    }
    return *this;
}

void CBaseOptions::ResetDefaults() {
    const bool update = m_bUpdate;
    m_bUpdate = false;
    SetDefaults();
    m_bUpdate = update;
}

std::string CBaseOptions::GetPropertyText(const char* name) const {
    if (!HasProperty(name))
        return std::string();
    std::string text;
    if (TextOf<std::int16_t>(*this, name, text) || TextOf<std::uint16_t>(*this, name, text) ||
        TextOf<std::int32_t>(*this, name, text) || TextOf<std::uint32_t>(*this, name, text) ||
        TextOf<float>(*this, name, text) || TextOf<double>(*this, name, text) || TextOf<std::string>(*this, name, text))
        return text;
    if (const char* const* value = GetProperty<const char*>(name))
        return *value ? std::string(*value) : std::string();
    return std::string();
}

void CBaseOptions::SetPropertyFromText(const char* name, const std::string& text) {
    if (!HasProperty(name))
        return;
    if (GetProperty<std::string>(name)) {
        SetProperty<std::string>(name, text);
        return;
    }
    if (GetProperty<const char*>(name)) {
        SetProperty<const char*>(name, InternText(text));
        return;
    }
    (void)(StoreFromText<std::int16_t>(*this, name, text) || StoreFromText<std::uint16_t>(*this, name, text) ||
           StoreFromText<std::int32_t>(*this, name, text) || StoreFromText<std::uint32_t>(*this, name, text) ||
           StoreFromText<float>(*this, name, text) || StoreFromText<double>(*this, name, text));
}

void CBaseOptions::LoadFromIniText(const std::string& text) {
    ResetDefaults();
    boost::property_tree::ptree tree;
    if (!Velt::ParseIniText(text, tree))
        return;
    const auto section = tree.get_child_optional(boost::property_tree::ptree::path_type(m_SectionName, '\0'));
    if (!section)
        return;
    for (const auto& [key, node] : *section) {
        const std::string& value = node.data();
        if (!HasProperty(key.c_str())) {
            std::int32_t number = 0;
            if (boost::conversion::try_lexical_convert(value, number))
                SetProperty<std::int32_t>(key.c_str(), number);
        } else {
            SetPropertyFromText(key.c_str(), value);
        }
    }
}

void CBaseOptions::WriteToTree(boost::property_tree::ptree& tree, const CBaseOptions& reference) const {
    for (const std::string& key : GetPropertyNames()) {
        try {
            if (!IsAlwaysWrittenKey(key)) {
                if (!reference.HasProperty(key.c_str()))
                    continue;
                if (GetPropertyText(key.c_str()) == reference.GetPropertyText(key.c_str()))
                    continue;
            }
            tree.put(Velt::IniKeyPath(m_SectionName, key), GetPropertyText(key.c_str()));
        } catch (const std::exception&) {
            // One key that cannot be written must not cost the others.
        }
    }
}

void CBaseOptions::ToIniText(std::string& out, const CBaseOptions& reference) const {
    boost::property_tree::ptree tree;
    WriteToTree(tree, reference);
    Velt::WriteIniText(tree, out);
}

} // namespace Velt::Core
