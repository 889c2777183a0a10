#include "vcore/Serializer.h"

namespace Velt::Core::Detail {

std::string SerializationError(const char* kind, const char* what) {
    return std::string("Error in ") + kind + ": " + (what ? what : "");
}

} // namespace Velt::Core::Detail
