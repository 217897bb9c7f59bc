#pragma once

#include <QList>
#include <QString>

namespace stelmar {

// A text with its integer key, as a drop-down search list holds it.
struct FastSearchEntry
{
    QString text;
    int key = 0;
    bool operator==(const FastSearchEntry&) const = default;
};

// Upper case by ASCII rules: only a-z are folded; every other character (Polish letters with
// diacritics included) stays as typed.
QString asciiUpper(const QString& text);

// True when the first length(typed) characters of `text` equal `typed`, both folded by asciiUpper.
bool fastSearchMatches(const QString& text, const QString& typed);

// The entries (in their order) that fastSearchMatches the typed text; all of them for empty text.
QList<FastSearchEntry> narrowFastSearch(const QList<FastSearchEntry>& entries, const QString& typed);

} // namespace stelmar
