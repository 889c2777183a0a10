#pragma once
// Sends each record as a zlib-compressed GELF message in UDP datagrams to a peer given as "host:port" (default
// 127.0.0.1:514). A compressed message above 1,420 bytes is cut into GELF chunks of at most 1,420 bytes each,
// every chunk carrying the message's id (unique per message), its index and the chunk count. Keys: "KeepAlive"
// (bool, default false: a socket per datagram).

#include "logging/LogHandler.h"
#include "logging/LogHandlerFactory.h"
#include "logging/NetworkPeer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velt::Logging {

class CGelfLogHandler : public CLogHandler {
public:
    using Factory = CLogHandlerFactoryOf<CGelfLogHandler>;
    static constexpr std::size_t kChunkPayload = 1420;
    // The most chunks a GELF receiver accepts for one message.
    static constexpr std::size_t kMaxChunks = 128;

    CGelfLogHandler(const LogLevel& level, const std::string& address);
    CGelfLogHandler(const LogLevel& level, const std::string& address, const CPropertyMap& properties);
    ~CGelfLogHandler() override;

    void Publish(CLogRecord& record) override;

    bool Connect();
    // Sends one datagram, opening the socket first when needed; failures lose the datagram.
    void Send(const std::string& data);

    const std::string& GetHost() const { return m_Peer.host; }
    std::uint16_t GetPort() const { return m_Peer.port; }
    bool IsKeepAlive() const { return m_bKeepAlive; }

    // The GELF message of a record: its members in order, and the JSON text written from them.
    static std::vector<std::pair<std::string, std::string>> MessageMembers(const CLogRecord& record);
    static std::string MessageJson(const CLogRecord& record);
    // The datagrams of a compressed message: the message itself, or its chunks under the given id.
    static std::vector<std::string> Datagrams(const std::string& compressed, const std::array<char, 8>& messageId);
    // A message id that no other message of this process shares.
    static std::array<char, 8> NewMessageId();

private:
    struct SImpl;

    SNetworkPeer m_Peer;
    bool m_bKeepAlive = false;
    bool m_bRefused = false;
    std::unique_ptr<SImpl> m_Impl;
};

// The syslog severity a GELF receiver expects for a record level (SEVERE 3 ... FINEST 7).
int GelfSeverity(LogLevel level);
// zlib-format compression at the default level; empty on failure.
std::string ZlibCompress(const std::string& text);

} // namespace Velt::Logging
