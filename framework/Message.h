#pragma once
// One message between modules, and the kinds and priorities of messages.

#include <boost/any.hpp>

#include <cstdint>
#include <string>

namespace Velt::Framework {

enum MODULES_MESSAGE : std::int32_t {
    MM_NO_MESSAGE = 0,
    MM_SEND_DATA = 1,       // receiver's ReceiveData
    MM_ASK_DATA = 2,        // receiver's ProvideData writes through the asker's pointer
    MM_ASK_TO_SEND_DATA = 3 // receiver's ProvideData fills an answer that goes to the asker's ReceiveData
};

enum MESSAGE_PRIORITY : std::int32_t {
    MP_IMMEDIATE = 0, // handled at once, nested inside a running handler
    MP_POSTPONED = 1  // handled after everything already waiting
};

// The receiver name that addresses every registered module but the sender.
inline constexpr const char* ALL_MODULES = "ALL_MODULES";

class CMessage {
public:
    CMessage() = default;
    CMessage(MODULES_MESSAGE kind, std::string sender, std::string receiver)
        : m_Kind(kind), m_sSender(std::move(sender)), m_sReceiver(std::move(receiver)) {}

    void clear();
    // "<kind> from <sender> to <receiver> - uiDataId <n> - anyData [NOT ]empty"
    std::string DebugInfo() const;
    static const char* KindName(MODULES_MESSAGE kind);

    MODULES_MESSAGE m_Kind = MM_NO_MESSAGE;
    std::string m_sSender;
    std::string m_sReceiver = ALL_MODULES;
    unsigned int m_uiDataId = 0;
    boost::any m_Data;
};

} // namespace Velt::Framework
