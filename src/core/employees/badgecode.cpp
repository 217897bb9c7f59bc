/*
 * Converts between the raw bytes or text of badge readers and the codes used for badges.
 */
#include "core/employees/badgecode.h"

namespace stelmar {

bool isBadgeFamily(quint8 familyByte)
{
    // The mask ignores the top bit, so a family byte with 0x80 set matches as well.
    return (familyByte & 0x7F) == kBadgeFamily;
}

QString touchMemoryCode(const TouchMemoryRom& rom)
{
    if (!isBadgeFamily(rom[0]))
        return {};
    QString code;
    code.reserve(16);
    // Runs from the last byte down, so the family byte forms the final two digits.
    for (int i = 7; i >= 0; --i)
        code += QStringLiteral("%1").arg(rom[size_t(i)], 2, 16, QLatin1Char('0')).toUpper();
    return code;
}

bool parseTouchMemoryAddress(const QByteArray& text, TouchMemoryRom* rom)
{
    const QByteArray t = text.trimmed();
    if (t.size() != 16)
        return false;
    // Filled locally so that a bad digit leaves the caller's rom untouched.
    TouchMemoryRom r{};
    for (int i = 0; i < 8; ++i) {
        bool ok = false;
        const uint byte = t.mid(i * 2, 2).toUInt(&ok, 16);
        if (!ok)
            return false;
        r[size_t(i)] = quint8(byte);
    }
    *rom = r;
    return true;
}

QString serialReaderCode(const QByteArray& bytes)
{
    qsizetype end = bytes.size();
    // The cast keeps bytes from 0x80 up from counting as negative and being cut.
    while (end > 0 && quint8(bytes[end - 1]) <= 0x20)
        --end;
    return QString::fromLatin1(bytes.left(end));
}

} // namespace stelmar
