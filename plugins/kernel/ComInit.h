#pragma once
// A scope that prepares the calling thread for the system's component services and undoes that at its end. This
// platform has no such per-thread initialisation, so the scope does nothing and always succeeds; code written
// around it (the folder chooser, worker threads of the progress dialog) keeps its shape.

namespace Velt::PluginSystem {

enum : unsigned { COINIT_MULTITHREADED = 0x0, COINIT_APARTMENTTHREADED = 0x2 };

class CComInit {
public:
    explicit CComInit(unsigned /*concurrencyModel*/ = COINIT_APARTMENTTHREADED) {}
    ~CComInit() = default;
    CComInit(const CComInit&) = delete;
    CComInit& operator=(const CComInit&) = delete;

    // Whether the initialisation succeeded, and so will be undone: always, here.
    bool Succeeded() const { return true; }
};

} // namespace Velt::PluginSystem
