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
    QString code;
    code.reserve(bytes.size());
    for (const char c : bytes) {
        const quint8 b = quint8(c);
        if (b >= 0x80)
            code += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        else if (b >= 0x20 && b != 0x7F)
            code += QLatin1Char(c);
    }
    return code.trimmed();
}

QStringList SerialCodeAssembler::feed(const QByteArray& bytes, qint64 nowMs)
{
    QStringList codes;
    if (!bytes.isEmpty())
        m_lastByteMs = nowMs;
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            codes << finish();
            continue;
        }
        if (m_tooLong)
            continue;
        if (m_pending.size() >= kSerialCodeLimit) {
            m_tooLong = true; // dropped whole, up to its end
            m_pending.clear();
            continue;
        }
        m_pending.append(c);
    }
    return codes;
}

QStringList SerialCodeAssembler::flushIfQuiet(qint64 nowMs)
{
    if (!isPending() || nowMs - m_lastByteMs < kSerialCodePauseMs)
        return {};
    return finish();
}

void SerialCodeAssembler::clear()
{
    m_pending.clear();
    m_tooLong = false;
}

QStringList SerialCodeAssembler::finish()
{
    const bool tooLong = m_tooLong;
    const QString code = serialReaderCode(m_pending);
    clear();
    if (tooLong || code.isEmpty())
        return {};
    return {code};
}

} // namespace stelmar
