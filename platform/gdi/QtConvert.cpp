/*
 * Turns bytes of uncertain encoding into a QString: strict UTF-8 first, then a byte-by-byte
 * Windows-1252 reading that accepts any input.
 */
#include "platform/gdi/QtConvert.h"

#include <QStringDecoder>

namespace Velt::Platform {

QString DecodeText(const std::string& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError())
        return text;
    // Windows-1252: Latin-1 except for 0x80..0x9F (0 where the code page has no character).
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // The failed attempt has left its partial result in text, so it is emptied before the second
    // pass.
    text.clear();
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Byte 0x80 reads high[0] and gives 0x20AC, while 0xE9 stays 0x00E9. A 0, from a gap in
        // the table or a zero byte, becomes U+FFFD below.
        const char16_t u = (b >= 0x80 && b < 0xA0) ? high[b - 0x80] : b;
        text.append(QChar(u ? u : 0xFFFD));
    }
    return text;
}

} // namespace Velt::Platform
