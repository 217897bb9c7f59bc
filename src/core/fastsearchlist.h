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

// A picked pattern stays at the start of an edit: when `text` no longer begins with `pattern` (a
// key typed or deleted inside it), the text is rebuilt. After a key that deletes (Delete, Clear,
// Backspace: a character deleted inside the pattern) the first length(pattern) - 1 characters are
// dropped, after any other key the first length(pattern) + 1, and the pattern is put in front: a
// character typed inside the pattern is dropped, one deleted inside it comes back, and what follows
// the pattern stays. Text that still begins with the pattern, or an empty pattern, is returned
// unchanged.
QString protectPattern(const QString& text, const QString& pattern, bool deleteKey);

} // namespace stelmar
