#pragma once
// Modules that are also commands, the main object of a module library, and the arrays through which one library or
// one page brings several modules. The arrays never delete their elements; null elements are skipped by every user.

#include "framework/Command.h"
#include "framework/Module.h"

#include <vector>

namespace Velt::Framework {

class CCommandModule : public CModule, public CCommand {
public:
    CCommandModule(const char* name, std::string buildConf = {});
    CCommandModule(const CCommandModule& other) = default;
    CCommandModule& operator=(const CCommandModule& other);
    ~CCommandModule() override;
    using CModule::Name;
};

// The main object of a module library that holds one module.
class CDllModule : public CObject, public CModule {
public:
    CDllModule(const char* name, std::string buildConf = {});
    ~CDllModule() override;
};

template <class T> class CModuleArray : public CObject {
public:
    int Add(T* element) {
        m_Elements.push_back(element);
        return static_cast<int>(m_Elements.size()) - 1;
    }
    int GetSize() const { return static_cast<int>(m_Elements.size()); }
    T* GetAt(int index) const { return m_Elements.at(static_cast<std::size_t>(index)); }
    T* operator[](int index) const { return GetAt(index); }
    void RemoveAll() { m_Elements.clear(); }

private:
    std::vector<T*> m_Elements;
};

// The main object of a module library that holds several modules.
class CDllMultiModule : public CModuleArray<CModule> {
public:
    ~CDllMultiModule() override;
};

// The command modules of a library or of a page.
class CMultiCommandModule : public CModuleArray<CCommandModule> {
public:
    ~CMultiCommandModule() override;
};

} // namespace Velt::Framework
