#pragma once

#include <QList>
#include <QString>

namespace stelmar {

// A Windows-style INI file as the crib's administrators write it: [SECTION] headers, KEY=VALUE
// lines, ';' or '#' comments, CRLF or LF line ends. Section and key names match case-insensitively,
// values are kept verbatim (backslashes included) apart from surrounding blanks. Lines that are
// neither are ignored, so a stray line never stops the program. Unlike QSettings it never rewrites
// escapes or reorders what it does not understand when a value is written back.
class IniFile
{
public:
    IniFile() = default;
    static IniFile fromText(const QString& text);
    // The bytes of a file: UTF-16 or UTF-32 with a byte-order mark, UTF-8 (with or without one),
    // else the Polish Windows code page. A NUL character is bad input (a value would be cut at it
    // silently, or the file is UTF-16 without a mark): the model is then empty and `error` set.
    static IniFile fromBytes(const QByteArray& bytes, QString* error = nullptr);
    // Reads the file; a missing file yields an empty model (every key missing). A file that cannot
    // be read, is not a regular file, is larger than kMaxFileBytes or is bad input (fromBytes) also
    // yields an empty model, with `error` set to a Polish message (a warning is logged when
    // `error` is null). `existed` tells whether the file is there, readable or not.
    static IniFile load(const QString& path, bool* existed = nullptr, QString* error = nullptr);
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Replaces the value in place, or appends the key to its section (creating the section).
    void setValue(const QString& section, const QString& key, const QString& value);

    QString toText() const;
    bool save(const QString& path, QString* error = nullptr) const;

private:
    struct Line
    {
        QString raw;
        QString section; // section the line belongs to (lower case)
        QString key;     // lower case; empty for headers, comments and other lines
        QString value;
    };
    int find(const QString& section, const QString& key) const;
    QList<Line> m_lines;
};

} // namespace stelmar
