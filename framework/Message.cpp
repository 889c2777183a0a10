#include "framework/Message.h"

namespace Velt::Framework {

void CMessage::clear() {
    *this = CMessage();
}

const char* CMessage::KindName(MODULES_MESSAGE kind) {
    switch (kind) {
    case MM_NO_MESSAGE:
        return "MM_NO_MESSAGE";
    case MM_SEND_DATA:
        return "MM_SEND_DATA";
    case MM_ASK_DATA:
        return "MM_ASK_DATA";
    case MM_ASK_TO_SEND_DATA:
        return "MM_ASK_TO_SEND_DATA";
    }
    return "[Unknown MODULES_MESSAGE]";
}

std::string CMessage::DebugInfo() const {
    return std::string(KindName(m_Kind)) + " from " + m_sSender + " to " + m_sReceiver + " - uiDataId " +
           std::to_string(static_cast<int>(m_uiDataId)) +
           (m_Data.empty() ? " - anyData empty" : " - anyData NOT empty");
}

} // namespace Velt::Framework
