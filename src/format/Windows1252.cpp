/*
 * Converts between Windows-1252 bytes and QString, one byte to one UTF-16 unit. Bytes 0x80 to 0x9F
 * are looked up in the table. Every other byte becomes the code point of the same value, and the
 * reverse direction searches the same table.
 */
#include "format/Windows1252.h"

#include <array>

namespace
{

// 0x80 to 0x9F; the five bytes the code page leaves unassigned keep the C1
// control of the same number, as Windows itself converts them.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

} // namespace

QString fromWindows1252(QByteArrayView bytes)
{
    // The output has exactly as many units as the input has bytes, and each one is filled in
    // place.
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        text[i] = QChar(b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80] : char16_t(b));
    }
    return text;
}

QByteArray toWindows1252(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        char out = '?';
        // 0x00-0x7F and 0xA0-0xFF map to themselves. Any other character is searched for linearly
        // among the table's 32 entries, where index k gives byte 0x80 + k. A character not found
        // stays '?'.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out = char(c);
        } else {
            for (std::size_t k = 0; k < kHighControls.size(); ++k) {
                if (kHighControls[k] == c) {
                    out = char(0x80 + k);
                    break;
                }
            }
        }
        bytes[i] = out;
    }
    return bytes;
}
