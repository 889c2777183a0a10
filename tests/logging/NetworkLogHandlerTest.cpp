/*
 * Runs the socket and GELF handlers against real listeners on the loopback address and compares
 * what arrives with the records that were published. The tests start no threads: a test publishes
 * first, the data waits in the system's connection backlog or receive buffer, and only then does a
 * listener read it within a bounded wait. The TCP tests look at one connection at a time, because
 * where a connection ends is part of what they check. GELF datagrams that were sent go through
 * Reassemble, which joins chunks and inflates the result, before their JSON is parsed.
 */
#include "logging/FileLogHandler.h"
#include "logging/GelfLogHandler.h"
#include "logging/Logger.h"
#include "logging/SocketLogHandler.h"

#include "LogTestSupport.h"

#include <arpa/inet.h>
#include <boost/asio.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

using namespace Velt::Logging;
using namespace Velt::Logging::Test;
namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;

namespace {

// Upper limit for a wait on the network. The loops leave as soon as their condition holds, so only
// a test whose data fails to come spends the full five seconds.
constexpr std::chrono::milliseconds kWait(5000);

// A TCP listener on 127.0.0.1 with an ephemeral port; connections wait in its backlog until accepted.
class CTcpListener {
public:
    // Port 0 lets the system pick a free port, which Address() reads back, so tests running side
    // by side do not collide.
    CTcpListener() : m_Acceptor(m_Io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {}
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_Acceptor.local_endpoint().port()); }

    // Accepts the next connection and reads from it until the peer closes it or `bytes` have arrived; empty
    // optional when nothing connects within the wait.
    std::optional<std::string> ReadConnection(std::size_t bytes = std::string::npos) {
        tcp::socket socket(m_Io);
        bool accepted = false;
        // The completion handler writes to locals of this method through references, so it must
        // have run, or been cancelled and run, before the method returns.
        m_Acceptor.async_accept(socket, [&](const boost::system::error_code& error) { accepted = !error; });
        RunUntil([&] { return accepted; });
        if (!accepted) {
            // Cancelling only marks the pending accept as aborted. Its handler runs in the
            // following run(), while the socket and the flag it refers to still exist.
            m_Acceptor.cancel();
            m_Io.restart();
            m_Io.run();
            return std::nullopt;
        }
        std::string data;
        bool finished = false;
        std::array<char, 4096> buffer;
        // A std::function gives the lambda a name it can call from its own completion handler. The
        // single buffer can be reused because the next read starts only after the last bytes were
        // appended.
        std::function<void()> readMore = [&] {
            socket.async_read_some(asio::buffer(buffer), [&](const boost::system::error_code& error, std::size_t n) {
                data.append(buffer.data(), n);
                // The peer closing the connection arrives here as an error, and bytes that came
                // with it are already stored. With the default of npos the size test is not met,
                // so the close is what ends the reading; with a limit, the last read may bring
                // more than was asked for.
                if (error || data.size() >= bytes) {
                    finished = true;
                } else {
                    readMore();
                }
            });
        };
        readMore();
        RunUntil([&] { return finished; });
        // After a timeout a read is still pending. Closing the socket aborts it, and run() lets
        // its handler finish before the buffer goes out of scope.
        socket.close();
        m_Io.restart();
        m_Io.run();
        return data;
    }

private:
    template <typename Done> void RunUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        // An io_context that has run out of work stays stopped and would return at once from the
        // next run, so it is restarted before each use. The slices of 50 ms bound how long the
        // deadline can go unchecked.
        m_Io.restart();
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            m_Io.run_for(std::chrono::milliseconds(50));
            m_Io.restart();
        }
    }

    // Must be declared before the acceptor, which is built from it and has to be destroyed first.
    asio::io_context m_Io;
    tcp::acceptor m_Acceptor;
};

// A UDP listener on 127.0.0.1 with an ephemeral port.
class CUdpListener {
public:
    CUdpListener() : m_Socket(m_Io, udp::endpoint(asio::ip::address_v4::loopback(), 0)) {
        // Asks for 4 MiB, because datagrams sent before Receive is called wait in this buffer and
        // UDP drops what does not fit.
        m_Socket.set_option(asio::socket_base::receive_buffer_size(4 << 20));
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_Socket.local_endpoint().port()); }

    // Receives datagrams until `count` have come or the wait is over.
    std::vector<std::string> Receive(std::size_t count, std::chrono::milliseconds wait = kWait) {
        std::vector<std::string> datagrams;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        // Larger than any UDP payload, so a datagram is not cut short and its size can be compared
        // exactly.
        std::array<char, 65536> buffer;
        while (datagrams.size() < count && std::chrono::steady_clock::now() < deadline) {
            bool received = false;
            m_Socket.async_receive(asio::buffer(buffer), [&](const boost::system::error_code& error, std::size_t n) {
                if (!error) {
                    datagrams.emplace_back(buffer.data(), n);
                    received = true;
                }
            });
            m_Io.restart();
            m_Io.run_for(std::chrono::milliseconds(200));
            // A receive left over from this pass refers to the flag declared inside the loop. It
            // is cancelled and its handler run before the next pass makes a new flag and starts
            // another receive.
            if (!received) {
                m_Socket.cancel();
                m_Io.restart();
                m_Io.run();
            }
        }
        return datagrams;
    }

private:
    asio::io_context m_Io;
    udp::socket m_Socket;
};

std::string Inflate(const std::string& compressed) {
    std::string text(1 << 20, '\0');
    // Goes in as the room available, 1 MiB, and comes back as the length of the text. A longer
    // text makes uncompress fail, which is reported as a test failure and gives an empty result.
    uLongf size = static_cast<uLongf>(text.size());
    const int result = uncompress(reinterpret_cast<Bytef*>(text.data()), &size,
                                  reinterpret_cast<const Bytef*>(compressed.data()), compressed.size());
    EXPECT_EQ(result, Z_OK);
    text.resize(result == Z_OK ? size : 0);
    return text;
}

// Puts GELF datagrams back together: whole messages as they are, chunks by message id and index.
std::vector<std::string> Reassemble(const std::vector<std::string>& datagrams) {
    std::vector<std::string> messages;
    std::map<std::string, std::map<int, std::string>> chunks;
    std::map<std::string, int> counts;
    std::vector<std::string> order;
    for (const std::string& datagram : datagrams) {
        // A chunk starts with a header of 12 bytes: the two marker bytes, an id of 8 bytes at
        // offset 2, the chunk's index at 10 and the number of chunks at 11. A zlib stream cannot
        // be taken for one, since the low four bits of its first byte are 8 and those of 0x1e are
        // 14.
        if (datagram.size() >= 12 && datagram[0] == '\x1e' && datagram[1] == '\x0f') {
            const std::string id = datagram.substr(2, 8);
            if (!counts.count(id)) {
                order.push_back(id);
            }
            // Through unsigned char, so that a count of 128 does not turn negative where char is
            // signed.
            counts[id] = static_cast<unsigned char>(datagram[11]);
            chunks[id][static_cast<unsigned char>(datagram[10])] = datagram.substr(12);
        } else {
            messages.push_back(Inflate(datagram));
        }
    }
    for (const std::string& id : order) {
        EXPECT_EQ(static_cast<int>(chunks[id].size()), counts[id]) << "chunks missing";
        std::string compressed;
        // The inner map is sorted by index, so the pieces join correctly even when the datagrams
        // arrived out of order. A repeated chunk replaces its earlier copy and is not added twice.
        for (const auto& [index, piece] : chunks[id]) {
            compressed += piece;
        }
        messages.push_back(Inflate(compressed));
    }
    return messages;
}

boost::property_tree::ptree ParseJson(const std::string& text) {
    std::istringstream in(text);
    boost::property_tree::ptree tree;
    boost::property_tree::read_json(in, tree);
    return tree;
}

// Text that deflate cannot shrink much, so that its compressed form needs chunks.
std::string NoisyText(std::size_t size) {
    // The fixed seed gives the same text on every run. Characters range from '!' (33) to 'z'
    // (122), which includes the quote and the backslash, so the JSON escaping is exercised too.
    std::mt19937 random(7);
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += static_cast<char>('!' + random() % 90);
    }
    return text;
}

// The port of a listener that has just closed: connections to it are refused.
std::string RefusingAddress() {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    // Read before close(), since a closed acceptor no longer has an endpoint to ask.
    const std::string address = "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
    acceptor.close();
    return address;
}

} // namespace

TEST(SocketLogHandler, ParsesHostAndPort) {
    CSocketLogHandler named(ALL, "localhost:5140");
    EXPECT_EQ(named.GetHost(), "localhost");
    EXPECT_EQ(named.GetPort(), 5140);
    CSocketLogHandler plain(ALL, "logs.example.org");
    EXPECT_EQ(plain.GetHost(), "127.0.0.1");
    EXPECT_EQ(plain.GetPort(), 514);
    // Two kinds of bad port are told apart: text that is not wholly a number fails the conversion,
    // even with leading digits as in 51x, while 70000 and 0 convert but lie outside 1 to 65535.
    EXPECT_THROW(CSocketLogHandler(ALL, "localhost:abc"), boost::bad_lexical_cast);
    EXPECT_THROW(CSocketLogHandler(ALL, "localhost:51x"), boost::bad_lexical_cast);
    EXPECT_THROW(CGelfLogHandler(ALL, "localhost:70000"), std::out_of_range);
    EXPECT_THROW(CGelfLogHandler(ALL, "localhost:0"), std::out_of_range);
}

TEST(SocketLogHandler, SendsEachRecordOnAConnectionOfItsOwn) {
    CUtcScope utc;
    CTcpListener listener;
    CSocketLogHandler handler(INFO, listener.Address());
    CLogger logger("Framework Logger");
    logger.AddHandler(&handler);
    std::vector<std::string> texts;
    for (const char* message : {"first", "second"}) {
        CLogRecord record(INFO, logger, message, "a.cpp", 3);
        record.SetTime(FixedTime(45));
        logger.Publish(record);
        // Taken after Publish, which writes the sequence number into the record, so that the text
        // is that of the record as it was sent.
        texts.push_back(record.ToString());
    }
    // No byte limit is given, so each read goes on until the handler closes its connection. Two
    // records sharing one connection would show up as one long text here.
    EXPECT_EQ(listener.ReadConnection(), texts[0]);
    EXPECT_EQ(listener.ReadConnection(), texts[1]);
    EXPECT_EQ(logger.GetPublishFailureCount(), 0u);
}

TEST(SocketLogHandler, HeaderGoesAloneThenRecordsShareAKeptConnection) {
    CTcpListener listener;
    CPropertyMap properties;
    properties.SetProperty("SendHeader", true);
    properties.SetProperty("KeepAlive", true);
    CSocketLogHandler handler(ALL, listener.Address(), properties);
    EXPECT_TRUE(handler.IsKeepAlive());
    CLogger logger("L");
    logger.AddHandler(&handler);
    CLogRecord first(INFO, logger, "one", "a.cpp", 1), second(INFO, logger, "two", "a.cpp", 2);
    logger.Publish(first);
    logger.Publish(second);
    const std::string records = std::string(first.ToString()) + second.ToString();
    EXPECT_EQ(listener.ReadConnection(), std::string(CFileLogHandler::kHeader));
    // This connection stays open, so the read has to end by byte count; waiting for a close would
    // use up the whole timeout. The two attempts counted below are the one for the header and the
    // one both records share.
    EXPECT_EQ(listener.ReadConnection(records.size()), records);
    EXPECT_EQ(handler.GetConnectAttempts(), 2u);
}

TEST(SocketLogHandler, RefusedPeerSilencesTheHandlerForTheRetryTime) {
    const std::string address = RefusingAddress();
    CSocketLogHandler patient(ALL, address);
    CPropertyMap retrying;
    // A retry time of zero makes the handler try again for each record, hence 3 attempts for 3
    // records, against 1 for the handler that keeps the default.
    retrying.SetProperty("RetryAfterRefusal", 0);
    CSocketLogHandler eager(ALL, address, retrying);
    CLogger logger("L");
    logger.AddHandler(&patient);
    logger.AddHandler(&eager);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(logger.Log(INFO, "a.cpp", i, "lost"));
    }
    EXPECT_EQ(patient.GetConnectAttempts(), 1u);
    EXPECT_TRUE(patient.IsRefused());
    EXPECT_EQ(eager.GetConnectAttempts(), 3u);
    // Records dropped because the peer refuses are not counted as publish failures by the logger.
    EXPECT_EQ(logger.GetPublishFailureCount(), 0u);
}

TEST(SocketLogHandler, PeerThatDoesNotAnswerHoldsUpOnlyOneRecord) {
    // A listener whose backlog is full leaves further connections unanswered.
    asio::io_context io;
    tcp::acceptor acceptor(io);
    acceptor.open(tcp::v4());
    acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    acceptor.listen(0);
    // Connections started without waiting for them (a waiting connect would hang on the full backlog).
    std::vector<int> fillers;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(acceptor.local_endpoint().port());
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Several connections are started because systems differ in how many they let through on a
    // backlog of 0. The sockets do not block, so connect returns at once and its result is not
    // needed.
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
        fillers.push_back(fd);
    }
    CSocketLogHandler handler(ALL, "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()));
    CLogger logger("L");
    logger.AddHandler(&handler);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        logger.Log(INFO, "a.cpp", i, "unanswered");
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Bounds the three records together, so a connect timeout may be spent once but not for each
    // record.
    EXPECT_LT(elapsed, std::chrono::seconds(4));
    // If the system completed the connection anyway, there is no silent peer to test. The sockets
    // are closed first because GTEST_SKIP leaves the test at once.
    if (!handler.IsRefused()) {
        for (const int fd : fillers) {
            ::close(fd);
        }
        GTEST_SKIP() << "the system answered the connection despite the full backlog";
    }
    EXPECT_EQ(handler.GetConnectAttempts(), 1u);
    for (const int fd : fillers) {
        ::close(fd);
    }
}

TEST(GelfLogHandler, MessagesArriveWholeOrInChunksAndMatchTheRecord) {
    CUtcScope utc;
    CUdpListener listener;
    CGelfLogHandler handler(FINE, listener.Address());
    CLogger logger("Framework Logger");
    logger.AddHandler(&handler);
    // One message full of characters JSON must escape, one that needs several chunks, and one with
    // UTF-8 bytes outside ASCII.
    const std::vector<std::pair<LogLevel, std::string>> sent = {
        {INFO, "short \"quoted\" \\ message/with\ttab\nand line"},
        {SEVERE, NoisyText(5000)},
        {FINE, "\xc3\xa9t\xc3\xa9"}};
    std::vector<CLogRecord> records;
    for (const auto& [level, message] : sent) {
        CLogRecord record(level, logger, message, "src/Frame.cpp", 120);
        record.SetTime(FixedTime(45));
        logger.Publish(record);
        // Copied after Publish, so the copy carries the sequence number that the JSON was built
        // with.
        records.push_back(record);
    }
    // The noisy message takes four chunks of at most 1,420 bytes, so its compressed form lies
    // between 4,261 and 5,680 bytes; the other two fit into one datagram each.
    const auto datagrams = listener.Receive(1 + 4 + 1);
    ASSERT_EQ(datagrams.size(), 6u);
    const auto messages = Reassemble(datagrams);
    ASSERT_EQ(messages.size(), 3u);
    // Whole messages come first in the reassembled list, then the chunked one.
    const std::vector<std::size_t> recordOf = {0, 2, 1};
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const CLogRecord& record = records[recordOf[i]];
        EXPECT_EQ(messages[i], CGelfLogHandler::MessageJson(record));
        const auto tree = ParseJson(messages[i]);
        EXPECT_EQ(tree.get<std::string>("version"), "1.0");
        EXPECT_EQ(tree.get<std::string>("host"), "Framework Logger");
        EXPECT_EQ(tree.get<std::string>("short_message"), record.GetMessage());
        // The 45 milliseconds are padded to three digits; written as .45 they would mean 450.
        EXPECT_EQ(tree.get<std::string>("timestamp"), "1300098153.045");
        EXPECT_EQ(tree.get<std::string>("level"), std::to_string(GelfSeverity(record.GetLevel())));
        EXPECT_EQ(tree.get<std::string>("facility"), "Framework Logger");
        EXPECT_EQ(tree.get<std::string>("file"), "src/Frame.cpp");
        EXPECT_EQ(tree.get<std::string>("line"), "120");
        EXPECT_EQ(tree.get<std::string>("_ProcessID"), std::to_string(record.GetProcessId()));
        EXPECT_EQ(tree.get<std::string>("_ThreadID"), std::to_string(record.GetThreadId()));
        EXPECT_EQ(tree.get<std::string>("_SequenceNumber"), std::to_string(record.GetSequenceNumber()));
    }
    EXPECT_EQ(messages[0].substr(0, 24), "{\n    \"version\": \"1.0\",\n");
    EXPECT_EQ(messages[0].back(), '}');
}

TEST(GelfLogHandler, CompressedSizesAtTheBoundaryTravelWholeOrInTwoChunks) {
    CUtcScope utc;
    CUdpListener listener;
    CGelfLogHandler handler(ALL, listener.Address());
    CLogger logger("L");
    logger.AddHandler(&handler);
    // Find messages whose compressed form is exactly 1,420 and 1,421 bytes when they carry sequence numbers 0 and 1:
    // noise of a growing length, then a tail of repeated letters to step the size by single bytes.
    const std::string noise = NoisyText(3000);
    auto message = [&](std::size_t length, std::size_t tail) {
        return noise.substr(0, length) + std::string(tail, 'a');
    };
    // Builds the JSON with the same time and sequence number the published record will have, since
    // a change in either can alter the compressed size. The process and thread ids are in the JSON
    // too, so the right lengths have to be searched for at run time.
    auto compressedSize = [&](const std::string& text, unsigned sequence) {
        CLogRecord record(INFO, logger, text, "a.cpp", 1);
        record.SetTime(FixedTime(45)).SetSequenceNumber(sequence);
        return ZlibCompress(CGelfLogHandler::MessageJson(record)).size();
    };
    auto find = [&](std::size_t target, unsigned sequence) {
        for (std::size_t length = 1000; length < 3000; ++length) {
            // Skips lengths that are more than 8 bytes short, leaving the tail only a few bytes to
            // add. For a target of 1,420 a size of 1,411 is passed over and 1,412 is tried.
            if (compressedSize(message(length, 0), sequence) + 8 < target) {
                continue;
            }
            for (std::size_t tail = 0; tail < 400; ++tail) {
                const std::size_t size = compressedSize(message(length, tail), sequence);
                if (size == target) {
                    return message(length, tail);
                }
                // Past the target without hitting it: a longer tail is not tried, and the search
                // goes on with one more character of noise.
                if (size > target) {
                    break;
                }
            }
        }
        return std::string();
    };
    // The sequence numbers must match the order of publishing below, as a new handler counts from
    // 0.
    const std::string exact = find(1420, 0), over = find(1421, 1);
    ASSERT_FALSE(exact.empty());
    ASSERT_FALSE(over.empty());
    for (const std::string& text : {exact, over}) {
        CLogRecord record(INFO, logger, text, "a.cpp", 1);
        record.SetTime(FixedTime(45));
        logger.Publish(record);
    }
    const auto datagrams = listener.Receive(3);
    ASSERT_EQ(datagrams.size(), 3u);
    EXPECT_EQ(datagrams[0].size(), 1420u);
    // The 1,421 bytes split into 1,420 and 1, each behind its own header of 12 bytes.
    EXPECT_EQ(datagrams[1].size(), 12u + 1420u);
    EXPECT_EQ(datagrams[2].size(), 12u + 1u);
    EXPECT_EQ(datagrams[1][10], 0);
    EXPECT_EQ(datagrams[2][10], 1);
    EXPECT_EQ(datagrams[1][11], 2);
    EXPECT_EQ(datagrams[1].substr(2, 8), datagrams[2].substr(2, 8));
    const auto messages = Reassemble(datagrams);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(ParseJson(messages[0]).get<std::string>("short_message"), exact);
    EXPECT_EQ(ParseJson(messages[1]).get<std::string>("short_message"), over);
}

TEST(GelfLogHandler, ChunksAtTheDatagramBoundary) {
    // A fixed id makes the header predictable, so it can be compared byte by byte.
    const std::array<char, 8> id = {'i', 'd', '-', '1', '2', '3', '4', '5'};
    const std::string exact(1420, 'x');
    // Exactly 1,420 bytes still travel as they are, without a chunk header.
    EXPECT_EQ(CGelfLogHandler::Datagrams(exact, id), std::vector<std::string>{exact});

    std::string longer = exact + "y";
    const auto chunks = CGelfLogHandler::Datagrams(longer, id);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].size(), 12u + 1420u);
    EXPECT_EQ(chunks[1].size(), 12u + 1u);
    for (std::size_t i = 0; i < 2; ++i) {
        // The escape \x0f ends before the i because i is not a hexadecimal digit; an id starting
        // with a letter from a to f would be swallowed by it.
        EXPECT_EQ(chunks[i].substr(0, 10), std::string("\x1e\x0fid-12345"));
        EXPECT_EQ(chunks[i][10], static_cast<char>(i));
        EXPECT_EQ(chunks[i][11], 2);
    }
    EXPECT_EQ(chunks[0].substr(12) + chunks[1].substr(12), longer);
}

TEST(GelfLogHandler, MessageIdsAreUniquePerMessage) {
    // A set drops repeats, so 1,000 entries after 1,000 calls mean that no id came twice.
    std::set<std::array<char, 8>> ids;
    for (int i = 0; i < 1000; ++i) {
        ids.insert(CGelfLogHandler::NewMessageId());
    }
    EXPECT_EQ(ids.size(), 1000u);
}

TEST(GelfLogHandler, SeverityFollowsTheRecordLevel) {
    const std::pair<LogLevel, int> cases[] = {{SEVERE, 3}, {WARNING, 4}, {INFO, 6},  {CONFIG, 6},
                                              {FINE, 7},   {FINER, 7},   {FINEST, 7}};
    for (const auto& [level, severity] : cases) {
        EXPECT_EQ(GelfSeverity(level), severity) << level;
    }
}

TEST(GelfLogHandler, OversizedMessageIsReportedNotSent) {
    CUdpListener listener;
    CGelfLogHandler handler(ALL, listener.Address());
    CLogger logger("L");
    logger.AddHandler(&handler);
    // 128 chunks of 1,420 bytes hold 181,760 bytes. Random text over 90 characters needs about 6.5
    // bits for each, so 300,000 of them stay near 243,000 bytes even when compressed.
    EXPECT_TRUE(logger.Log(INFO, "a.cpp", 1, NoisyText(300000)));
    EXPECT_EQ(logger.GetPublishFailureCount(), 1u);
    EXPECT_NE(logger.GetLastPublishError().find("more than 128"), std::string::npos);
    // Nothing should arrive, so this wait is used up in full and is kept short. Receive works in
    // passes of 200 ms, which makes it about 400 ms here.
    EXPECT_TRUE(listener.Receive(1, std::chrono::milliseconds(300)).empty());
}
