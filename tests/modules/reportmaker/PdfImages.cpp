#include "tests/modules/reportmaker/PdfImages.h"

#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Velt::Testing {

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    throw std::runtime_error(path + ": " + what);
}

// The text after "key " in the dictionary, up to the next key or the dictionary's end; empty when it is not there.
std::string Entry(const std::string& dictionary, const std::string& key) {
    const std::size_t at = dictionary.find(key);
    if (at == std::string::npos)
        return {};
    std::size_t from = at + key.size();
    // An array runs to its closing bracket; anything else to the next line.
    if (const std::size_t open = dictionary.find_first_not_of(" ", from);
        open != std::string::npos && dictionary[open] == '[')
        return dictionary.substr(open, dictionary.find(']', open) + 1 - open);
    return dictionary.substr(from, dictionary.find('\n', from) - from);
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == '[' || c == ']') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

std::vector<unsigned char> Inflate(const unsigned char* data, std::size_t size, const std::string& path) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        Fail(path, "zlib cannot start");
    std::vector<unsigned char> out;
    unsigned char piece[1 << 16];
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = piece;
        stream.avail_out = sizeof piece;
        result = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), piece, piece + (sizeof piece - stream.avail_out));
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        Fail(path, "an image stream does not inflate (zlib " + std::to_string(result) + ")");
    return out;
}

// PDF run-length data: a length byte n then n + 1 bytes as they are (n < 128), or the next byte 257 - n times (n >
// 128); 128 ends the data.
std::vector<unsigned char> RunLengthDecode(const std::vector<unsigned char>& in, const std::string& path) {
    std::vector<unsigned char> out;
    std::size_t i = 0;
    while (true) {
        if (i >= in.size())
            Fail(path, "run-length data without its end");
        const unsigned n = in[i++];
        if (n == 128)
            break;
        if (n < 128) {
            if (i + n + 1 > in.size())
                Fail(path, "run-length data cut short");
            out.insert(out.end(), in.begin() + std::ptrdiff_t(i), in.begin() + std::ptrdiff_t(i + n + 1));
            i += n + 1;
        } else {
            if (i >= in.size())
                Fail(path, "run-length data cut short");
            out.insert(out.end(), 257 - n, in[i++]);
        }
    }
    return out;
}

std::vector<unsigned char> HexBytes(const std::string& hex, const std::string& path) {
    std::vector<unsigned char> bytes;
    std::string digits;
    for (const char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    if (digits.size() % 2 != 0)
        Fail(path, "a palette of an odd number of hexadecimal digits");
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace

std::vector<SPdfImage> PdfImages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(path, "cannot be read");
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<SPdfImage> images;
    for (std::size_t at = file.find("/Subtype /Image"); at != std::string::npos;
         at = file.find("/Subtype /Image", at + 1)) {
        const std::size_t open = file.rfind("<<", at);
        const std::size_t close = file.find(">>\nstream", at);
        if (open == std::string::npos || close == std::string::npos)
            Fail(path, "an image object without its dictionary or stream");
        const std::string dictionary = file.substr(open, close - open);
        SPdfImage image;
        image.width = std::atoi(Entry(dictionary, "/Width").c_str());
        image.height = std::atoi(Entry(dictionary, "/Height").c_str());
        image.bits = std::atoi(Entry(dictionary, "/BitsPerComponent").c_str());
        // The length, given or in an object of its own.
        const std::vector<std::string> length = Words(Entry(dictionary, "/Length"));
        std::size_t size = 0;
        if (length.size() == 3 && length[2] == "R") {
            const std::string object = "\n" + length[0] + " " + length[1] + " obj\n";
            const std::size_t where = file.find(object);
            if (where == std::string::npos)
                Fail(path, "the length object " + length[0] + " is missing");
            size = std::strtoull(file.c_str() + where + object.size(), nullptr, 10);
        } else if (length.size() == 1) {
            size = std::strtoull(length[0].c_str(), nullptr, 10);
        } else {
            Fail(path, "an image without its length");
        }
        std::size_t data = close + std::string(">>\nstream").size();
        if (file.compare(data, 2, "\r\n") == 0)
            data += 2;
        else if (file[data] == '\n')
            ++data;
        if (data + size > file.size())
            Fail(path, "an image stream runs past the file's end");
        std::vector<unsigned char> samples;
        bool inflated = false;
        for (const std::string& filter : Words(Entry(dictionary, "/Filter"))) {
            if (filter == "/FlateDecode" && !inflated) {
                samples = Inflate(reinterpret_cast<const unsigned char*>(file.data() + data), size, path);
                inflated = true;
            } else if (filter == "/RunLengthDecode" && inflated) {
                samples = RunLengthDecode(samples, path);
                image.runLength = true;
            } else {
                Fail(path, "an image filter not read here: " + filter);
            }
        }
        if (!inflated)
            samples.assign(file.begin() + std::ptrdiff_t(data), file.begin() + std::ptrdiff_t(data + size));
        // The colour space: a device space, or a palette of colours of one.
        const std::vector<std::string> space = Words(Entry(dictionary, "/ColorSpace"));
        std::vector<unsigned char> palette;
        int components = 0;
        if (space.size() == 1 && (space[0] == "/DeviceGray" || space[0] == "/DeviceRGB")) {
            image.colourSpace = space[0].substr(1);
            components = space[0] == "/DeviceGray" ? 1 : 3;
        } else if (space.size() == 4 && space[0] == "/Indexed" &&
                   (space[1] == "/DeviceRGB" || space[1] == "/DeviceGray")) {
            image.colourSpace = "Indexed";
            components = 1;
            const std::vector<unsigned char> entries = HexBytes(space[3], path);
            const int count = std::atoi(space[2].c_str()) + 1;
            const int unit = space[1] == "/DeviceRGB" ? 3 : 1;
            if (int(entries.size()) != count * unit || count < 1 || count > 256)
                Fail(path, "a palette whose size is not its count of colours");
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < 3; ++c)
                    palette.push_back(entries[std::size_t(i * unit + (unit == 3 ? c : 0))]);
        } else {
            Fail(path, "a colour space not read here: " + Entry(dictionary, "/ColorSpace"));
        }
        if (image.width <= 0 || image.height <= 0 ||
            (image.bits != 1 && image.bits != 2 && image.bits != 4 && image.bits != 8))
            Fail(path, "an image of a size or sample depth not read here");
        const std::size_t stride =
            (std::size_t(image.width) * std::size_t(components) * std::size_t(image.bits) + 7) / 8;
        if (samples.size() != stride * std::size_t(image.height))
            Fail(path, "an image of " + std::to_string(samples.size()) + " sample bytes for " +
                           std::to_string(stride * std::size_t(image.height)));
        image.rgb.reserve(std::size_t(image.width) * std::size_t(image.height) * 3);
        const unsigned maximum = (1u << image.bits) - 1;
        for (int y = 0; y < image.height; ++y) {
            const unsigned char* row = samples.data() + std::size_t(y) * stride;
            for (int x = 0; x < image.width; ++x) {
                unsigned value[3] = {0, 0, 0};
                for (int c = 0; c < components; ++c) {
                    const std::size_t bit =
                        (std::size_t(x) * std::size_t(components) + std::size_t(c)) * std::size_t(image.bits);
                    value[c] = (row[bit / 8] >> (8 - image.bits - bit % 8)) & maximum;
                }
                if (!palette.empty()) {
                    if (value[0] * 3 >= palette.size())
                        Fail(path, "an index past the palette");
                    for (int c = 0; c < 3; ++c)
                        image.rgb.push_back(palette[value[0] * 3 + unsigned(c)]);
                } else {
                    for (int c = 0; c < 3; ++c)
                        image.rgb.push_back(static_cast<unsigned char>(value[components == 3 ? c : 0] * 255 / maximum));
                }
            }
        }
        images.push_back(std::move(image));
    }
    return images;
}

} // namespace Velt::Testing
