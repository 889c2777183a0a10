#include "plugins/packed/ZlibStream.h"

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace Velt::PluginSystem {

namespace {

constexpr std::size_t kBufferSize = 32768;

std::string ZlibFailure(const char* what, int code, const z_stream& stream) {
    std::string text = std::string("Exception during zlib ") + what + ": (" + std::to_string(code) + ") ";
    if (stream.msg)
        text += stream.msg;
    return text;
}

} // namespace

ByteBuffer ZlibCompress(const ByteBuffer& data, int level) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit failed while compressing.");
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    ByteBuffer out;
    std::uint8_t buffer[kBufferSize];
    int rc = Z_OK;
    do {
        stream.next_out = buffer;
        stream.avail_out = kBufferSize;
        rc = deflate(&stream, Z_FINISH);
        out.insert(out.end(), buffer, buffer + (kBufferSize - stream.avail_out));
    } while (rc == Z_OK);
    if (rc != Z_STREAM_END) {
        const std::string text = ZlibFailure("compression", rc, stream);
        deflateEnd(&stream);
        throw std::runtime_error(text);
    }
    deflateEnd(&stream);
    return out;
}

ByteBuffer ZlibDecompress(const std::uint8_t* data, std::size_t size, std::size_t maxSize) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw std::runtime_error("inflateInit failed while decompressing.");
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    ByteBuffer out;
    std::uint8_t buffer[kBufferSize];
    int rc = Z_OK;
    do {
        stream.next_out = buffer;
        stream.avail_out = kBufferSize;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const std::size_t produced = kBufferSize - stream.avail_out;
        if (out.size() + produced > maxSize) {
            rc = Z_BUF_ERROR;
            break;
        }
        out.insert(out.end(), buffer, buffer + produced);
        // No progress with input left over means the stream was cut short.
        if (rc == Z_OK && produced == 0 && stream.avail_in == 0) {
            rc = Z_BUF_ERROR;
            break;
        }
    } while (rc != Z_STREAM_END);
    if (rc != Z_STREAM_END) {
        const std::string text = ZlibFailure("decompression", rc, stream);
        inflateEnd(&stream);
        throw std::runtime_error(text);
    }
    inflateEnd(&stream);
    return out;
}

} // namespace Velt::PluginSystem
