#include "core/app/gridlayoutfile.h"

#include <QFile>
#include <QSaveFile>

namespace stelmar {

namespace {
const QString kEndPrefix = QStringLiteral("end/");
}

GridLayoutFile GridLayoutFile::fromText(const QString& text)
{
    GridLayoutFile file;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the newline that ends the last line
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    file.m_lines = lines;
    return file;
}

GridLayoutFile GridLayoutFile::load(const QString& path, bool* existed)
{
    QFile file(path);
    const bool ok = file.open(QIODevice::ReadOnly);
    if (existed)
        *existed = ok;
    if (!ok)
        return {};
    const QByteArray bytes = file.readAll();
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes); // a file written by hand in the Windows code page
    return fromText(text);
}

QString GridLayoutFile::toText() const
{
    QString text;
    for (const QString& line : m_lines)
        text += line + QLatin1Char('\n');
    return text;
}

bool GridLayoutFile::save(const QString& path, QString* error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(toText().toUtf8());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString GridLayoutFile::fileNameFor(const QString& login)
{
    QString name = login.trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.remove(QChar(0));
    return name + QStringLiteral("_okna");
}

QString GridLayoutFile::sectionKey(const QString& screen, const QString& grid)
{
    return screen + QLatin1Char('/') + grid;
}

std::pair<int, int> GridLayoutFile::findSection(const QString& key) const
{
    // The end line is looked for after the start, so a stray end line left by a damaged file does
    // not hide the section written after it.
    const int start = m_lines.indexOf(key);
    const int end = start < 0 ? -1 : m_lines.indexOf(kEndPrefix + key, start + 1);
    if (start < 0 || end < 0)
        return {-1, -1};
    return {start, end};
}

std::optional<QList<GridColumnLayout>> GridLayoutFile::section(const QString& screen,
                                                               const QString& grid) const
{
    const auto [start, end] = findSection(sectionKey(screen, grid));
    if (start < 0)
        return std::nullopt;
    QList<GridColumnLayout> columns;
    for (int i = start + 1; i + 2 < end; i += 3) {
        bool positionOk = false;
        bool widthOk = false;
        GridColumnLayout column;
        column.field = m_lines.at(i).trimmed();
        column.position = m_lines.at(i + 1).trimmed().toInt(&positionOk);
        column.width = m_lines.at(i + 2).trimmed().toInt(&widthOk);
        if (positionOk && widthOk && !column.field.isEmpty())
            columns.append(column);
    }
    return columns;
}

void GridLayoutFile::setSection(const QString& screen, const QString& grid,
                                const QList<GridColumnLayout>& columns)
{
    const QString key = sectionKey(screen, grid);
    const auto [start, end] = findSection(key);
    if (start >= 0)
        m_lines.remove(start, end - start + 1);
    m_lines.append(key);
    for (const GridColumnLayout& column : columns) {
        m_lines.append(column.field);
        m_lines.append(QString::number(column.position));
        m_lines.append(QString::number(column.width));
    }
    m_lines.append(kEndPrefix + key);
}

} // namespace stelmar
