#pragma once
// Sends the text form of records over TCP to a peer given as "host:port" (default 127.0.0.1:514), with no framing.
// Keys: "SendHeader" (bool: send the file handler's column header on a connection of its own when the handler is
// made), "KeepAlive" (bool, default false: a connection per record), "RetryAfterRefusal" (int seconds, default 30:
// after the peer refused a connection, or did not answer in time, the handler stays silent this long; a negative
// value means for good).
// Connecting and sending are bounded in time, so a peer that does not answer cannot hold up the logging thread.

#include "logging/LogHandler.h"
#include "logging/LogHandlerFactory.h"
#include "logging/NetworkPeer.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace Velt::Logging {

class CSocketLogHandler : public CLogHandler {
public:
    using Factory = CLogHandlerFactoryOf<CSocketLogHandler>;
    static constexpr int kDefaultRetryAfterRefusal = 30;

    CSocketLogHandler(const LogLevel& level, const std::string& address);
    CSocketLogHandler(const LogLevel& level, const std::string& address, const CPropertyMap& properties);
    ~CSocketLogHandler() override;

    void Publish(CLogRecord& record) override;

    // Opens a connection to the peer; false when that fails (a refusal marks the handler refused).
    bool Connect();
    // Sends the data, connecting first when needed and once more after a lost connection; failures lose the data.
    void Send(const std::string& data);

    const std::string& GetHost() const { return m_Peer.host; }
    std::uint16_t GetPort() const { return m_Peer.port; }
    bool IsKeepAlive() const { return m_bKeepAlive; }
    // True while the handler is silent after a refused connection.
    bool IsRefused();
    // How many connections the handler has tried to open.
    unsigned GetConnectAttempts() const { return m_ConnectAttempts; }

private:
    struct SImpl;

    void SetAddress(const std::string& address);
    bool SendOnce(const std::string& data, bool& connectionLost);

    SNetworkPeer m_Peer;
    bool m_bKeepAlive = false;
    bool m_bRefused = false;
    std::chrono::steady_clock::time_point m_RefusedAt;
    unsigned m_ConnectAttempts = 0;
    std::unique_ptr<SImpl> m_Impl;
};

} // namespace Velt::Logging
