#pragma once
// The common root of every object a module library hands to the framework, and the run-time class through which the
// framework creates that object. A module library exports one C function, GetExportedClass, that returns the
// run-time class of its main object; the framework creates the object from it and finds out by dynamic_cast whether
// it is a module, a page, a command or an array of them.

namespace Velt::Framework {

class CObject {
public:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
    virtual ~CObject();
};

struct CRuntimeClass {
    const char* m_lpszClassName = nullptr;
    // Creates a new object of the class; the framework never deletes it.
    CObject* (*m_pfnCreateObject)() = nullptr;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

// Signature of the entry point of a module library.
using GetExportedClassFn = const CRuntimeClass* (*)();

} // namespace Velt::Framework

// Declares the entry point of a module library whose main object is of class Class (default constructible):
//     VELT_EXPORT_MODULE_CLASS(CMyPage)
#define VELT_EXPORT_MODULE_CLASS(Class)                                                                                \
    extern "C" __attribute__((visibility("default"))) const ::Velt::Framework::CRuntimeClass* GetExportedClass() {     \
        static const ::Velt::Framework::CRuntimeClass runtimeClass{                                                    \
            #Class, []() -> ::Velt::Framework::CObject* { return new Class(); }};                                      \
        return &runtimeClass;                                                                                          \
    }
