#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace stelmar::exchange {

// The code pages of Polish text in files of older DOS and Windows programs (DBF tables).
enum class CodePage { Windows1250, Cp852, Mazovia };

// "Windows-1250", "CP852", "Mazovia".
QString codePageName(CodePage codePage);

// A code page as an administrator writes it in konfig.ini: "CP1250" (also "1250", "WINDOWS-1250",
// "WIN1250"), "CP852" (also "852", "LATIN2", "IBM852"), "MAZOVIA"; any case, blanks around
// ignored. No value for anything else.
std::optional<CodePage> codePageFromName(const QString& name);

// The bytes as text. A byte the code page does not assign (only Windows-1250 leaves some free)
// becomes U+FFFD and `unassigned` (when given) receives the first such byte, else -1.
QString decodeText(QByteArrayView bytes, CodePage codePage, int* unassigned = nullptr);

} // namespace stelmar::exchange
