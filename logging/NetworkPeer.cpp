/*
 * Turns an address text into a host, a port and an IPv4 address, starting from the defaults in
 * SNetworkPeer. The port is checked before the host is resolved, so a bad port throws without
 * waiting for a name lookup.
 */
#include "logging/NetworkPeer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/lexical_cast.hpp>
#include <stdexcept>

namespace Velt::Logging {

SNetworkPeer ParseNetworkPeer(const std::string& address) {
    SNetworkPeer peer;
    const auto colon = address.find(':');
    if (colon != std::string::npos) {
        peer.host = address.substr(0, colon);
        // "localhost:6514" gives 6514; "localhost:" leaves an empty text, which throws as well.
        const int port = boost::lexical_cast<int>(address.substr(colon + 1));
        if (port < 1 || port > 65535) {
            // Stored in 16 bits, 70000 would quietly become another port.
            throw std::out_of_range("Port " + std::to_string(port) + " is out of range 1..65535");
        }
        peer.port = static_cast<std::uint16_t>(port);
    }
    boost::asio::io_context io;
    boost::asio::ip::tcp::resolver resolver(io);
    boost::system::error_code error;
    // This overload reports failure through error instead of throwing. It blocks until the lookup
    // ends, so io need not be run.
    const auto results = resolver.resolve(boost::asio::ip::tcp::v4(), peer.host, "", error);
    if (!error) {
        for (const auto& entry : results) {
            const auto ip = entry.endpoint().address();
            if (ip.is_v4()) {
                const auto bytes = ip.to_v4().to_bytes();
                std::copy(bytes.begin(), bytes.end(), peer.address);
                peer.bResolved = true;
                break;
            }
        }
    }
    return peer;
}

} // namespace Velt::Logging
