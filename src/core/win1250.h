#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace stelmar {

// Windows-1250, the Polish Windows code page: the database's character set (WIN1250) and the code
// page of the files devices and older programs exchange with the system.

// Whether the code page holds the character.
bool isWin1250Encodable(char32_t codePoint);
// The distinct characters of `text` that WIN1250 lacks, in order of first appearance.
QString charactersOutsideWin1250(QStringView text);
// "Tekst zawiera znaki, których baza danych nie może zapisać: ø, ½"
QString win1250RefusalMessage(const QString& characters);
// The text as WIN1250 bytes; a character WIN1250 lacks becomes `replacement`.
QByteArray toWin1250(QStringView text, char replacement = '?');
// WIN1250 bytes as text; the five bytes the code page leaves unassigned become U+FFFD, and
// `unassigned` (when given) receives the first such byte (-1 when there is none).
QString fromWin1250(QByteArrayView bytes, int* unassigned = nullptr);

} // namespace stelmar
