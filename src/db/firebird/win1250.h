#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace stelmar::db {

// The database stores text in WIN1250. These tell which characters of a text it cannot hold, so a
// form can refuse them with a clear message instead of a server error.
bool isWin1250Encodable(char32_t codePoint);
// The distinct characters of `text` that WIN1250 lacks, in order of first appearance.
QString charactersOutsideWin1250(QStringView text);
// "Tekst zawiera znaki, których baza danych nie może zapisać: ø, ½"
QString win1250RefusalMessage(const QString& characters);
// The text as WIN1250 bytes (files for devices that read the Polish Windows code page); a character
// WIN1250 lacks becomes `replacement`.
QByteArray toWin1250(QStringView text, char replacement = '?');

} // namespace stelmar::db
