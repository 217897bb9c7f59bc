#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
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

// The serial proximity reader's own codes have at most this many characters (an administrator's
// stored badge is compared on them).
inline constexpr int kSerialCodeMaxBytes = 8;

// A code of the serial reader is assembled up to its end of line (CR, LF or both) or, for readers
// that send none, up to a pause of kSerialCodePauseMs after its last byte; a code longer than
// kSerialCodeLimit bytes is noise and dropped whole.
inline constexpr int kSerialCodeLimit = 64;
inline constexpr int kSerialCodePauseMs = 100;

// The badge code of the bytes of one code: control characters (framing such as STX/ETX, noise)
// dropped, blanks at both ends removed, a byte of 0x80 or more written "%XX" (two hexadecimal
// digits): every code is printable ASCII, which the database holds in any character set, and the
// same bytes always give the same code. The same text is stored for a badge and looked up for it.
QString serialReaderCode(const QByteArray& bytes);

// Assembles the codes of the serial reader from the bytes as they come (`nowMs`: a steady clock).
class SerialCodeAssembler
{
public:
    // The bytes read; returns the codes they complete (empty codes and over-long ones are dropped).
    QStringList feed(const QByteArray& bytes, qint64 nowMs);
    // The code waiting for its end when the line has been quiet for kSerialCodePauseMs; else none.
    QStringList flushIfQuiet(qint64 nowMs);
    bool isPending() const { return !m_pending.isEmpty() || m_tooLong; }
    void clear();

private:
    QStringList finish();
    QByteArray m_pending;
    bool m_tooLong = false;
    qint64 m_lastByteMs = 0;
};

} // namespace stelmar
