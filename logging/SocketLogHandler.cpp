/*
 * Sends record texts over TCP on the logging thread, using asynchronous operations only to give
 * them a time limit. Publish filters the record and calls Send, which connects if no socket is
 * open, writes through SendOnce and reconnects once after a lost connection. Connect and SendOnce
 * each start one operation and let RunBounded drive it to its end. A refused or timed-out connect
 * sets a flag that IsRefused clears when the waiting time is over.
 */
#include "logging/SocketLogHandler.h"

#include "logging/FileLogHandler.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace Velt::Logging {

namespace {
// Limits one connect or one write, not a whole Send, which can chain a connect, a write, a
// reconnect and a second write.
constexpr std::chrono::seconds kNetworkTimeout{2};
}

struct CSocketLogHandler::SImpl {
    // Declared before the socket, which is built on it and must be destroyed first.
    asio::io_context io;
    tcp::socket socket{io};

    // Runs the pending operation for at most the timeout; an unfinished one is cancelled by closing the socket.
    // True when the operation finished in time.
    bool RunBounded(const bool& done) {
        // A context that ran out of work stays stopped, and run_for would return at once without
        // this.
        io.restart();
        io.run_for(kNetworkTimeout);
        if (done) {
            return true;
        }
        boost::system::error_code ignored;
        socket.close(ignored);
        io.restart();
        // Closing only queues the cancelled handler. It must run here, because it writes to local
        // variables of Connect or SendOnce that are gone once they return.
        io.run();
        return false;
    }
    void Close() {
        boost::system::error_code ignored;
        if (socket.is_open()) {
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
        }
    }
};

CSocketLogHandler::CSocketLogHandler(const LogLevel& level, const std::string& address)
    : CLogHandler(level), m_Impl(std::make_unique<SImpl>()) {
    SetAddress(address);
}

CSocketLogHandler::CSocketLogHandler(const LogLevel& level, const std::string& address, const CPropertyMap& properties)
    : CLogHandler(level, properties), m_Impl(std::make_unique<SImpl>()) {
    SetAddress(address);
    bool sendHeader = false;
    if (ReadOptional("SendHeader", sendHeader) && sendHeader) {
        // Keep-alive is still off here, so the header travels on a connection of its own.
        Send(CFileLogHandler::kHeader);
    }
    // Read last, since SetAddress resets the flag and the header must go out while it is false.
    ReadOptional("KeepAlive", m_bKeepAlive);
}

CSocketLogHandler::~CSocketLogHandler() {
    m_Impl->Close();
}

void CSocketLogHandler::SetAddress(const std::string& address) {
    m_Peer = ParseNetworkPeer(address);
    m_bKeepAlive = false;
    m_bRefused = false;
}

bool CSocketLogHandler::IsRefused() {
    if (!m_bRefused) {
        return false;
    }
    int retryAfter = kDefaultRetryAfterRefusal;
    ReadOptional("RetryAfterRefusal", retryAfter);
    // With 30, a refusal at second 100 ends at second 130; 0 ends it at the next check. A negative
    // value skips the clock test, so the flag stays set.
    if (retryAfter >= 0 && std::chrono::steady_clock::now() - m_RefusedAt >= std::chrono::seconds(retryAfter)) {
        m_bRefused = false;
    }
    return m_bRefused;
}

bool CSocketLogHandler::Connect() {
    m_Impl->Close();
    if (!m_Peer.bResolved) {
        return false;
    }
    ++m_ConnectAttempts;
    const tcp::endpoint endpoint(asio::ip::address_v4(asio::ip::address_v4::bytes_type{
                                     m_Peer.address[0], m_Peer.address[1], m_Peer.address[2], m_Peer.address[3]}),
                                 m_Peer.port);
    bool done = false;
    boost::system::error_code result;
    m_Impl->socket.async_connect(endpoint, [&](const boost::system::error_code& error) {
        result = error;
        done = true;
    });
    const bool inTime = m_Impl->RunBounded(done);
    if (!inTime || result) {
        // A peer that refuses, or does not answer within the time, is left alone for a while rather than making
        // every record wait for it.
        if (!inTime || result == asio::error::connection_refused || result == asio::error::timed_out) {
            m_bRefused = true;
            m_RefusedAt = std::chrono::steady_clock::now();
        }
        m_Impl->Close();
        return false;
    }
    return true;
}

bool CSocketLogHandler::SendOnce(const std::string& data, bool& connectionLost) {
    bool done = false;
    boost::system::error_code result;
    std::size_t written = 0;
    asio::async_write(m_Impl->socket, asio::buffer(data),
                      [&](const boost::system::error_code& error, std::size_t count) {
                          result = error;
                          written = count;
                          done = true;
                      });
    const bool inTime = m_Impl->RunBounded(done);
    // Only these codes earn a reconnect, for instance when the peer has closed a kept-alive
    // connection. A write that ran out of time ends with operation_aborted and is not repeated.
    connectionLost = result == asio::error::not_connected || result == asio::error::bad_descriptor ||
                     result == asio::error::broken_pipe || result == asio::error::connection_reset;
    return inTime && !result && written == data.size();
}

void CSocketLogHandler::Send(const std::string& data) {
    if (IsRefused()) {
        return;
    }
    if (!m_Impl->socket.is_open() && !Connect()) {
        return;
    }
    bool connectionLost = false;
    if (!SendOnce(data, connectionLost)) {
        // The second try sends the data again from its first byte, even if part of it was written
        // before the loss.
        if (!connectionLost || !Connect() || !SendOnce(data, connectionLost)) {
            m_Impl->Close();
            return;
        }
    }
    if (!m_bKeepAlive) {
        m_Impl->Close();
    }
}

void CSocketLogHandler::Publish(CLogRecord& record) {
    std::lock_guard lock(m_PublishMutex);
    if (!Accept(record) || IsRefused()) {
        return;
    }
    Send(record.ToString());
}

} // namespace Velt::Logging
