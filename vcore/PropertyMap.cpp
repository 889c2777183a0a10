/*
 * Holds the parts of the map that need no template. Public methods take the mutex themselves,
 * while the private Find relies on its caller to hold it: std::mutex is not recursive, so locking
 * again there could hang the thread.
 */
#include "vcore/PropertyMap.h"

namespace Velt::Core {

CPropertyMap::CPropertyMap(const CPropertyMap& other) {
    std::lock_guard lock(other.m_Mutex);
    m_Properties = other.m_Properties;
}

CPropertyMap& CPropertyMap::operator=(const CPropertyMap& other) {
    if (this == &other)
        return *this;
    // Copying under the other map's lock and swapping under this one's keeps the two mutexes from
    // being held together, so a = b and b = a in two threads cannot deadlock.
    std::map<std::string, boost::any> copy;
    {
        std::lock_guard lock(other.m_Mutex);
        copy = other.m_Properties;
    }
    std::lock_guard lock(m_Mutex);
    // The old values end up in copy, which was declared before the lock and is therefore destroyed
    // after the mutex is released.
    m_Properties.swap(copy);
    return *this;
}

bool CPropertyMap::HasProperty(const char* name) const {
    std::lock_guard lock(m_Mutex);
    return m_Properties.count(Key(name)) != 0;
}

bool CPropertyMap::RemoveProperty(const char* name) {
    std::lock_guard lock(m_Mutex);
    return m_Properties.erase(Key(name)) != 0;
}

std::vector<std::string> CPropertyMap::GetPropertyNames() const {
    std::lock_guard lock(m_Mutex);
    std::vector<std::string> names;
    names.reserve(m_Properties.size());
    for (const auto& entry : m_Properties)
        names.push_back(entry.first);
    return names;
}

const boost::any& CPropertyMap::Find(const char* name) const {
    auto it = m_Properties.find(Key(name));
    if (it == m_Properties.end())
        throw std::runtime_error("Property " + Key(name) + " is not available");
    return it->second;
}

boost::any& CPropertyMap::Find(const char* name) {
    return const_cast<boost::any&>(static_cast<const CPropertyMap*>(this)->Find(name));
}

void CPropertyMap::ThrowCastError(const char* name, const char* reason) {
    throw std::runtime_error("Cannot cast property " + Key(name) + " to requested type: " + reason);
}

} // namespace Velt::Core
