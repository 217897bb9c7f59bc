#include "core/win1250.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace stelmar {

namespace {

// Unicode code points of the WIN1250 bytes 0x80..0xFF; 0 where the byte is not assigned.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

} // namespace

bool isWin1250Encodable(char32_t codePoint)
{
    if (codePoint < 0x80)
        return true;
    if (codePoint > 0xFFFF)
        return false;
    return std::find(kUpperHalf.begin(), kUpperHalf.end(), char16_t(codePoint)) != kUpperHalf.end();
}

QString charactersOutsideWin1250(QStringView text)
{
    QString found;
    for (const char32_t c : text.toUcs4()) {
        if (isWin1250Encodable(c))
            continue;
        const QString s = QString::fromUcs4(&c, 1);
        if (!found.contains(s))
            found += s;
    }
    return found;
}

QString win1250RefusalMessage(const QString& characters)
{
    QStringList list;
    for (const char32_t c : characters.toUcs4())
        list << QString::fromUcs4(&c, 1);
    return QStringLiteral("Tekst zawiera znaki, których baza danych nie może zapisać: %1")
        .arg(list.join(u", "));
}

QString fromWin1250(QByteArrayView bytes, int* unassigned)
{
    if (unassigned)
        *unassigned = -1;
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        char16_t c = byte < 0x80 ? char16_t(byte) : kUpperHalf[byte - 0x80];
        if (c == 0 && byte != 0) {
            if (unassigned && *unassigned < 0)
                *unassigned = byte;
            c = 0xFFFD;
        }
        text += QChar(c);
    }
    return text;
}

QByteArray toWin1250(QStringView text, char replacement)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80) {
            bytes.append(char(c));
            continue;
        }
        const auto* found =
            c > 0xFFFF ? kUpperHalf.end() : std::find(kUpperHalf.begin(), kUpperHalf.end(), char16_t(c));
        bytes.append(found == kUpperHalf.end() ? replacement : char(0x80 + (found - kUpperHalf.begin())));
    }
    return bytes;
}

} // namespace stelmar
