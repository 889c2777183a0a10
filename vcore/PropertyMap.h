#pragma once
// A map from a name to a value of any type. The communication manager keeps the objects it shares between modules
// in one (the main program publishes its options, kernel and status there by name), and log handlers keep their
// configuration in one.

#include <boost/any.hpp>

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velt::Core {

class CPropertyMap {
public:
    CPropertyMap() = default;
    virtual ~CPropertyMap() = default;
    CPropertyMap(const CPropertyMap& other);
    CPropertyMap& operator=(const CPropertyMap& other);

    // Stores a copy of value under name, replacing (and destroying) whatever was stored there before. Values that
    // are pointers are stored as pointers; the map never deletes what they point to.
    template <class T> void SetProperty(const char* name, const T& value) {
        boost::any holder(value);
        std::lock_guard lock(m_Mutex);
        m_Properties[Key(name)].swap(holder);
    }

    bool HasProperty(const char* name) const;

    // The value stored under name when it holds a T, null when it holds another type. A name that was never stored
    // throws "Property <name> is not available". The pointer stays valid until the entry is replaced.
    template <class T> T* GetProperty(const char* name) {
        std::lock_guard lock(m_Mutex);
        return boost::any_cast<T>(&Find(name));
    }
    template <class T> const T* GetProperty(const char* name) const {
        std::lock_guard lock(m_Mutex);
        return boost::any_cast<T>(&Find(name));
    }

    // Copies the value stored under name into out. A value of another type throws "Cannot cast property <name> to
    // requested type: <reason>" and leaves out as it was.
    template <class T> void CopyProperty(const char* name, T& out) const {
        std::lock_guard lock(m_Mutex);
        const boost::any& value = Find(name);
        try {
            out = boost::any_cast<T>(value);
        } catch (const boost::bad_any_cast& e) {
            ThrowCastError(name, e.what());
        }
    }

    // Copies the value stored under name into out and returns true; false (out as it was) when there is no entry of
    // that name or it holds another type.
    template <class T> bool TryCopyProperty(const char* name, T& out) const {
        std::lock_guard lock(m_Mutex);
        const auto it = m_Properties.find(Key(name));
        if (it == m_Properties.end())
            return false;
        const T* value = boost::any_cast<T>(&it->second);
        if (!value)
            return false;
        out = *value;
        return true;
    }

    // Removes the entry; false when there was none.
    bool RemoveProperty(const char* name);
    // Names of all entries, in byte-wise order.
    std::vector<std::string> GetPropertyNames() const;

private:
    static std::string Key(const char* name) { return name ? name : ""; }
    const boost::any& Find(const char* name) const;
    boost::any& Find(const char* name);
    [[noreturn]] static void ThrowCastError(const char* name, const char* reason);

    std::map<std::string, boost::any> m_Properties;
    // Workers of progress dialogs read shared objects while the user-interface thread may publish new ones.
    mutable std::mutex m_Mutex;
};

} // namespace Velt::Core
