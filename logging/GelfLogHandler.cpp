/*
 * Turns a record into JSON, compresses it and sends it over UDP, whole or in chunks. Publish runs
 * the chain under the publish mutex: MessageJson writes the members, ZlibCompress packs the text,
 * Datagrams cuts it and Send passes on each piece, calling Connect when no socket is open. Network
 * failures lose data without an exception, whereas a message that needs too many chunks throws. A
 * refused connection sets a flag that stays set for the handler's life and makes Publish and Send
 * return early.
 */
#include "logging/GelfLogHandler.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <random>
#include <zlib.h>

namespace asio = boost::asio;
using asio::ip::udp;

namespace Velt::Logging {

namespace {

// Adds the surrounding quotes as well, so callers pass raw text for both names and values.
void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                // UTF-8 bytes pass unchanged.
                out += c;
            }
        }
    }
    out += '"';
}

} // namespace

int GelfSeverity(LogLevel level) {
    switch (level) {
    case SEVERE:
        return 3;
    case WARNING:
        return 4;
    case INFO:
    case CONFIG:
        return 6;
    // Levels without a case of their own share 7, the syslog debug severity.
    default:
        return 7;
    }
}

std::string ZlibCompress(const std::string& text) {
    // compressBound gives the worst-case size, so the buffer is large enough for any result.
    // compress2 then stores the real length in size, and the string shrinks to it. Even empty text
    // compresses to a few bytes, so an empty return can only mean failure.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string compressed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
        return {};
    }
    compressed.resize(size);
    return compressed;
}

// Keeps the Asio types out of the header. The io_context is declared before the socket because the
// socket is built on it and must be destroyed first.
struct CGelfLogHandler::SImpl {
    asio::io_context io;
    udp::socket socket{io};

    void Close() {
        boost::system::error_code ignored;
        if (socket.is_open()) {
            socket.shutdown(udp::socket::shutdown_both, ignored);
            socket.close(ignored);
        }
    }
};

CGelfLogHandler::CGelfLogHandler(const LogLevel& level, const std::string& address)
    : CLogHandler(level), m_Peer(ParseNetworkPeer(address)), m_Impl(std::make_unique<SImpl>()) {}

CGelfLogHandler::CGelfLogHandler(const LogLevel& level, const std::string& address, const CPropertyMap& properties)
    : CLogHandler(level, properties), m_Peer(ParseNetworkPeer(address)), m_Impl(std::make_unique<SImpl>()) {
    ReadOptional("KeepAlive", m_bKeepAlive);
}

// Defined here because destroying the unique_ptr needs the complete SImpl, which the header only
// declares.
CGelfLogHandler::~CGelfLogHandler() {
    m_Impl->Close();
}

// Closes an existing socket first, so it serves for the first connection and for reconnecting
// alike. A peer that was not resolved fails here at every attempt.
bool CGelfLogHandler::Connect() {
    m_Impl->Close();
    if (!m_Peer.bResolved) {
        return false;
    }
    const udp::endpoint endpoint(asio::ip::address_v4(asio::ip::address_v4::bytes_type{
                                     m_Peer.address[0], m_Peer.address[1], m_Peer.address[2], m_Peer.address[3]}),
                                 m_Peer.port);
    boost::system::error_code error;
    m_Impl->socket.open(udp::v4(), error);
    if (error) {
        return false;
    }
    // Connecting a UDP socket sends nothing; it fixes the destination, so that send needs no
    // address.
    m_Impl->socket.connect(endpoint, error);
    if (error) {
        if (error == asio::error::connection_refused) {
            m_bRefused = true;
        }
        m_Impl->Close();
        return false;
    }
    return true;
}

void CGelfLogHandler::Send(const std::string& data) {
    if (m_bRefused) {
        return;
    }
    if (!m_Impl->socket.is_open() && !Connect()) {
        return;
    }
    boost::system::error_code error;
    std::size_t sent = m_Impl->socket.send(asio::buffer(data), 0, error);
    if (error || sent != data.size()) {
        // These two errors mean that the socket itself is unusable, so it is rebuilt and the
        // datagram tried once more. A second failure gives the datagram up.
        if (error != asio::error::not_connected && error != asio::error::bad_descriptor) {
            // Anything else (a full buffer, an unreachable peer) loses this datagram only.
            return;
        }
        if (!Connect()) {
            return;
        }
        sent = m_Impl->socket.send(asio::buffer(data), 0, error);
        if (error || sent != data.size()) {
            return;
        }
    }
    // With KeepAlive off the next datagram opens a new socket, so a message sent in three chunks
    // goes through three sockets.
    if (!m_bKeepAlive) {
        m_Impl->Close();
    }
}

std::vector<std::pair<std::string, std::string>> CGelfLogHandler::MessageMembers(const CLogRecord& record) {
    // Receivers read "timestamp" as seconds since 1970 and "level" as a syslog severity.
    char timestamp[32];
    // Milliseconds are padded to three digits: 7 ms must read ".007", since ".7" would mean 700
    // ms.
    std::snprintf(timestamp, sizeof timestamp, "%lld.%03u", static_cast<long long>(record.GetTime().seconds),
                  static_cast<unsigned>(record.GetTime().milliseconds % 1000));
    // GELF marks additional fields with a leading underscore, hence the last three names. The
    // sequence number is the one Accept stamped, so Accept has to run before this.
    return {{"version", "1.0"},
            {"host", record.GetLoggerName()},
            {"short_message", record.GetMessage()},
            {"timestamp", timestamp},
            {"level", std::to_string(GelfSeverity(record.GetLevel()))},
            {"facility", record.GetLoggerName()},
            {"file", record.GetSourceFile()},
            {"line", std::to_string(record.GetLine())},
            {"_ProcessID", std::to_string(record.GetProcessId())},
            {"_ThreadID", std::to_string(record.GetThreadId())},
            {"_SequenceNumber", std::to_string(record.GetSequenceNumber())}};
}

std::string CGelfLogHandler::MessageJson(const CLogRecord& record) {
    const auto members = MessageMembers(record);
    std::string json = "{\n";
    for (std::size_t i = 0; i < members.size(); ++i) {
        json += "    ";
        AppendJsonString(json, members[i].first);
        json += ": ";
        AppendJsonString(json, members[i].second);
        // JSON allows no comma after the last member, so only the earlier ones get one. All values
        // are written as quoted strings, numbers included.
        json += i + 1 < members.size() ? ",\n" : "\n";
    }
    json += "}";
    return json;
}

std::array<char, 8> CGelfLogHandler::NewMessageId() {
    // A random start per process and a counter: ids never repeat within a process and are unlikely to meet those
    // of another process sending to the same receiver.
    static std::atomic<std::uint64_t> next{[] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }()};
    // The atomic increment gives each caller its own value, even when several handlers publish at
    // once.
    const std::uint64_t value = next.fetch_add(1);
    std::array<char, 8> id{};
    for (std::size_t i = 0; i < id.size(); ++i) {
        // The highest byte goes first: a value of 0x0102 gives six zero bytes, then 1 and 2.
        id[i] = static_cast<char>((value >> (8 * (7 - i))) & 0xFF);
    }
    return id;
}

std::vector<std::string> CGelfLogHandler::Datagrams(const std::string& compressed,
                                                    const std::array<char, 8>& messageId) {
    if (compressed.size() <= kChunkPayload) {
        return {compressed};
    }
    // Division rounded up: 2841 bytes give (2841 + 1419) / 1420 = 3 chunks, holding 1420, 1420 and
    // 1 bytes.
    const std::size_t count = (compressed.size() + kChunkPayload - 1) / kChunkPayload;
    std::vector<std::string> datagrams;
    datagrams.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        std::string chunk;
        // The 12 bytes are the two GELF chunk marker bytes, the eight of the id, and one each for
        // index and count. They come on top of the payload, so a full datagram has 1432 bytes.
        chunk.reserve(12 + kChunkPayload);
        chunk += '\x1e';
        chunk += '\x0f';
        chunk.append(messageId.data(), messageId.size());
        // Index and count get one byte each, so the caller must keep the count within that range;
        // Publish does so by checking kMaxChunks first.
        chunk += static_cast<char>(index);
        chunk += static_cast<char>(count);
        // append stops at the end of the source, which makes the last chunk shorter without a
        // special case.
        chunk.append(compressed, index * kChunkPayload, kChunkPayload);
        datagrams.push_back(std::move(chunk));
    }
    return datagrams;
}

void CGelfLogHandler::Publish(CLogRecord& record) {
    std::lock_guard lock(m_PublishMutex);
    // Accept runs first, so a record uses up a sequence number even when the refused flag then
    // stops it.
    if (!Accept(record) || m_bRefused) {
        return;
    }
    const std::string compressed = ZlibCompress(MessageJson(record));
    if (compressed.empty()) {
        return;
    }
    // The same rounding as in Datagrams, done before anything is sent. 128 chunks carry up to
    // 181,760 bytes; one byte more needs 129 and throws.
    const std::size_t chunks = (compressed.size() + kChunkPayload - 1) / kChunkPayload;
    if (chunks > kMaxChunks) {
        // A receiver drops such a message whole; say so rather than send what cannot arrive.
        throw LogPublishError("GELF message of " + std::to_string(compressed.size()) + " compressed bytes needs " +
                              std::to_string(chunks) + " chunks, more than " + std::to_string(kMaxChunks));
    }
    for (const std::string& datagram : Datagrams(compressed, NewMessageId())) {
        Send(datagram);
    }
}

} // namespace Velt::Logging
