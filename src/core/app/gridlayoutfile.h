#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace stelmar {

// One grid column as the operator left it: its field name, its place among the grid's columns
// (0-based) and its width in pixels.
struct GridColumnLayout
{
    QString field;
    int position = 0;
    int width = 0;

    bool operator==(const GridColumnLayout&) const = default;
};

// The operator's grid layouts, the text file "<login>_okna" in the working directory. One section
// per saved grid, in the order the sections were written:
//
//     frmWyd/grWyd          screen name "/" grid name
//     NR                    three lines per column, in the grid's column order:
//     0                       field name, position, width
//     60
//     ...
//     end/frmWyd/grWyd
//
// Lines are kept as they are, so a section this program does not know survives a save.
class GridLayoutFile
{
public:
    GridLayoutFile() = default;
    static GridLayoutFile fromText(const QString& text);
    // A missing or unreadable file gives an empty model.
    static GridLayoutFile load(const QString& path, bool* existed = nullptr);
    QString toText() const;
    // Writes the whole file (atomically, replacing a symbolic link rather than writing through it).
    // False with `error` set when it cannot be written. load() does not follow a link either.
    bool save(const QString& path, QString* error = nullptr) const;

    // "<login>_okna", the login encoded by encodeLogin().
    static QString fileNameFor(const QString& login);
    // The login as a file name: ordinary logins unchanged, any other character as %XX (UTF-8), so
    // the name stays in its folder and different logins get different names. decodeLogin() undoes it.
    static QString encodeLogin(const QString& login);
    static QString decodeLogin(const QString& encoded);
    // Larger layout files are not read (a real one holds a few kilobytes).
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    static QString sectionKey(const QString& screen, const QString& grid);

    bool isEmpty() const { return m_lines.isEmpty(); }
    QStringList lines() const { return m_lines; }

    // The stored columns of a grid, nullopt when the file has no complete section for it. Lines of
    // a column whose position or width is not a number are skipped.
    std::optional<QList<GridColumnLayout>> section(const QString& screen, const QString& grid) const;
    // Drops the grid's section (when its end line follows its start line) and appends the new one.
    void setSection(const QString& screen, const QString& grid, const QList<GridColumnLayout>& columns);

private:
    // The start and end line of a section, or {-1, -1}.
    std::pair<int, int> findSection(const QString& key) const;
    QStringList m_lines;
};

} // namespace stelmar
