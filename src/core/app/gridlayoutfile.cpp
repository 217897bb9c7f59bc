#include "core/app/gridlayoutfile.h"

#include "core/app/safefile.h"

#include <QFile>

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
    // Never read through a link: the file would be written back into the working folder.
    QByteArray bytes;
    QString error;
    const FileRead read = readSmallFile(path, &bytes, &error, ReadOptions{kMaxFileBytes, false});
    if (existed)
        *existed = read == FileRead::Ok;
    if (read != FileRead::Ok) {
        if (read != FileRead::Missing)
            qWarning("Grid layouts not read: %s", qPrintable(error));
        return {};
    }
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
    return writeFileReplacing(path, toText().toUtf8(), error);
}

QString GridLayoutFile::fileNameFor(const QString& login)
{
    return encodeLogin(login) + QStringLiteral("_okna");
}

QString GridLayoutFile::encodeLogin(const QString& login)
{
    // Letters, digits, '_', '-', '.' and inner blanks stay as they are, so the files of ordinary
    // logins keep the names they always had. Every other character, '%' itself and a leading blank
    // or dot become %XX of their UTF-8 bytes: the name never leaves the folder, and two different
    // logins never share a file. Trailing blanks are dropped (the database ignores them too).
    QString trimmed = login;
    while (!trimmed.isEmpty() && trimmed.back().isSpace())
        trimmed.chop(1);
    QString name;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        const bool plain = c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') ||
                           (i > 0 && (c == QLatin1Char('.') || c == QLatin1Char(' ')));
        if (plain && !c.isSurrogate()) {
            name += c;
            continue;
        }
        const qsizetype width = c.isHighSurrogate() && i + 1 < trimmed.size() ? 2 : 1;
        for (const char byte : trimmed.mid(i, width).toUtf8())
            name += QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper();
        i += width - 1;
    }
    return name;
}

QString GridLayoutFile::decodeLogin(const QString& encoded)
{
    QByteArray bytes;
    const QByteArray utf8 = encoded.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8.at(i) == '%' && i + 2 < utf8.size()) {
            bool ok = false;
            const int value = utf8.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                bytes += char(value);
                i += 2;
                continue;
            }
        }
        bytes += utf8.at(i);
    }
    return QString::fromUtf8(bytes);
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
