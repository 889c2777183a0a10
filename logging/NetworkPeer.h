#pragma once
// The peer of the network handlers: "host:port" parsing and the IPv4 address of the host.

#include <cstdint>
#include <string>

namespace Velt::Logging {

struct SNetworkPeer {
    std::string host = "127.0.0.1";
    std::uint16_t port = 514;
    // The host's first IPv4 address as four bytes in network order; unset when the host cannot be resolved.
    bool bResolved = false;
    std::uint8_t address[4] = {0, 0, 0, 0};
};

// Parses "host:port" (an address without a colon keeps 127.0.0.1:514) and resolves the host. A port that is not a
// whole decimal number throws boost::bad_lexical_cast; one outside 1 to 65535 throws std::out_of_range. A host that
// cannot be resolved is not an error: the peer stays unresolved and connections to it fail.
SNetworkPeer ParseNetworkPeer(const std::string& address);

} // namespace Velt::Logging
