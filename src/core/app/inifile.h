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
    // Reads the file; a missing or unreadable file yields an empty model (every key missing).
    // `existed` tells whether the file is there, readable or not.
    static IniFile load(const QString& path, bool* existed = nullptr);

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
