#pragma once

#include <QByteArray>
#include <QString>
#include <array>

namespace stelmar {

// A touch-memory button's 64-bit registration number, byte 0 (the family code) first, byte 7 (the
// check byte) last: the order in which the 1-Wire bus sends it.
using TouchMemoryRom = std::array<quint8, 8>;

// The family of the identification buttons. Only the low seven bits of a family byte are compared,
// so 0x81 passes as well.
inline constexpr quint8 kBadgeFamily = 0x01;
bool isBadgeFamily(quint8 familyByte);

// The badge code of a button: 16 upper-case hexadecimal digits from the last byte to the first
// (check byte first, family code last). Empty when the family is not the badge family.
QString touchMemoryCode(const TouchMemoryRom& rom);

// Parses 16 hexadecimal digits in bus order (byte 0 first), as the 1-Wire file system gives a
// device's "address". False for anything else.
bool parseTouchMemoryAddress(const QByteArray& text, TouchMemoryRom* rom);

// The serial proximity reader delivers at most this many characters per read.
inline constexpr int kSerialCodeMaxBytes = 8;

// The badge code of one read of the serial reader: the bytes as characters (Latin-1), trailing
// blanks and control characters removed; leading characters stay as they came.
QString serialReaderCode(const QByteArray& bytes);

} // namespace stelmar
