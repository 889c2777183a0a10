#pragma once
// Writing one option object to its own file and reading it back, for the options' Serialize and Deserialize.

#include "graphics/options/OptionsLog.h"
#include "graphics/options/OptionsSerialization.h"
#include "vcore/Serializer.h"

#include <exception>
#include <string>

namespace Velt::Graphics::Detail {

// Writes object into path. The serializer fills a temporary file beside path and moves it over path only once it
// is complete, so a failed write never destroys the settings saved before. True on success; failures are logged.
template <typename T> bool WriteOptionsFile(T& object, const char* name, const std::string& path) {
    try {
        Velt::Core::CSerializer<1> writer(path);
        writer.Serialize(object, name);
        writer.Close();
        return true;
    } catch (const std::exception& e) {
        LogOptionsRecord("Cannot save the display options to " + path + ": " + e.what());
    } catch (...) {
        LogOptionsRecord("Cannot save the display options to " + path);
    }
    return false;
}

// Reads object from path. True on success; on failure the reason is logged and the object may be partly read.
template <typename T> bool ReadOptionsFile(T& object, const char* name, const std::string& path) {
    try {
        Velt::Core::CDeserializer<1> reader(path);
        reader.Deserialize(object, name);
        return true;
    } catch (const std::exception& e) {
        LogOptionsRecord("Cannot load the display options from " + path + ", the defaults are used: " + e.what());
    } catch (...) {
        LogOptionsRecord("Cannot load the display options from " + path + ", the defaults are used");
    }
    return false;
}

} // namespace Velt::Graphics::Detail
