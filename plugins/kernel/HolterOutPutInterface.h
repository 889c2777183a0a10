#pragma once
// The writer interface of format plug-ins: one object per output plug-in, registered in the kernel's output registry
// under its name. Writers belong to their plug-in library (a static object of the library is the usual form) and
// are never deleted through this interface.

#include <string>

namespace Velt {
class CHolter;
}

namespace Velt::PluginSystem {

class CHolterOutPutInterface {
public:
    CHolterOutPutInterface(std::string name, std::string defaultOutputFileName)
        : m_Name(std::move(name)), m_DefaultOutputFileName(std::move(defaultOutputFileName)) {}

    // Writes the recording to the destination; failures are the writer's own exceptions.
    virtual void Save(CHolter* holter, std::string path) = 0;

    const std::string& GetName() const { return m_Name; }
    const std::string& GetDefaultOutputFileName() const { return m_DefaultOutputFileName; }

    std::string m_Name;
    std::string m_DefaultOutputFileName;

protected:
    // Protected: the registry never owns a writer, so nobody deletes one through this base; virtual all the same,
    // as for every class with virtual functions.
    virtual ~CHolterOutPutInterface() = default;
    CHolterOutPutInterface(const CHolterOutPutInterface&) = default;
    CHolterOutPutInterface& operator=(const CHolterOutPutInterface&) = default;
};

} // namespace Velt::PluginSystem
