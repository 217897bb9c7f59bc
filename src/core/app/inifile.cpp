/*
 * Parses INI text into a list of lines that hold the raw text beside a lower-cased section and
 * key: look-ups use the parsed fields, while toText() writes the raw text back. On reading, bytes
 * go from load() through fromBytes(), which settles the encoding, to fromText(). find() is the
 * look-up behind contains(), value() and setValue(). Whatever encoding and line ends were read,
 * save() writes UTF-8 with LF.
 */
#include "core/app/inifile.h"

#include "core/app/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace stelmar {

IniFile IniFile::fromText(const QString& text)
{
    IniFile ini;
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString raw = lines.at(i);
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        if (i == lines.size() - 1 && raw.isEmpty())
            break; // the newline that ends the last line
        Line line{raw, section, {}, {}};
        const QString trimmed = raw.trimmed();
        // The header line already carries the new section name, which lets setValue() recognise a
        // section that has no keys yet. Lines before the first header belong to the section with
        // the empty name.
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed().toLower();
            line.section = section;
        } else if (!trimmed.startsWith(QLatin1Char(';')) && !trimmed.startsWith(QLatin1Char('#'))) {
            const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
            // A line such as "=5" has no key and is only kept as text. The first '=' splits, so
            // "A=b=c" gives key "a" and value "b=c".
            if (eq > 0) {
                line.key = trimmed.left(eq).trimmed().toLower();
                line.value = trimmed.mid(eq + 1).trimmed();
            }
        }
        ini.m_lines.append(line);
    }
    return ini;
}

IniFile IniFile::fromBytes(const QByteArray& bytes, QString* error)
{
    QString text;
    // A byte-order mark decides (Notepad saves "Unicode" as UTF-16 LE with one); without one the
    // file is UTF-8 when it is valid UTF-8, else the Polish Windows code page of older workstations.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    if (marked) {
        QStringDecoder decoder(*marked);
        // decode() converts only when its result is assigned to the QString, so hasError() has to
        // be asked afterwards.
        text = decoder.decode(bytes);
        if (decoder.hasError()) {
            if (error)
                *error = QStringLiteral("niepoprawny zapis znaków (%1).")
                             .arg(QString::fromLatin1(QStringConverter::nameForEncoding(*marked)));
            return {};
        }
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            // Qt may lack a windows-1250 converter; Latin-1 then still maps every byte to a
            // character, so this branch cannot fail.
            QStringDecoder cp1250("windows-1250");
            text = cp1250.isValid() ? cp1250.decode(bytes) : QString::fromLatin1(bytes);
        }
    }
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0) {
        if (error)
            *error = QStringLiteral("znak NUL w wierszu %1 (plik zapisany jako UTF-16 bez znacznika BOM?).")
                         .arg(text.left(nul).count(QLatin1Char('\n')) + 1);
        return {};
    }
    // load() takes an empty string as success, so nothing may be left in it here.
    if (error)
        error->clear();
    return fromText(text);
}

IniFile IniFile::load(const QString& path, bool* existed, QString* error)
{
    QByteArray bytes;
    QString problem;
    const FileRead read = readSmallFile(path, &bytes, &problem, ReadOptions{kMaxFileBytes, true});
    if (existed)
        *existed = read != FileRead::Missing;
    IniFile ini;
    if (read == FileRead::Ok) {
        ini = fromBytes(bytes, &problem);
        if (!problem.isEmpty())
            problem = QStringLiteral("Plik %1 jest uszkodzony: %2").arg(path, problem);
    }
    // A missing file is no error: any text readSmallFile() left in `problem` is dropped.
    if (read == FileRead::Missing || problem.isEmpty()) {
        if (error)
            error->clear();
        return ini;
    }
    if (error)
        *error = problem;
    else
        qWarning("%s", qPrintable(problem));
    return {};
}

int IniFile::find(const QString& section, const QString& key) const
{
    const QString s = section.toLower();
    const QString k = key.toLower();
    // The first match wins when a key is repeated, and setValue() changes that same line. The test
    // for an empty key keeps headers and comments from matching a search for "".
    for (int i = 0; i < m_lines.size(); ++i)
        if (!m_lines[i].key.isEmpty() && m_lines[i].section == s && m_lines[i].key == k)
            return i;
    return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return find(section, key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    const int i = find(section, key);
    return i < 0 ? fallback : m_lines[i].value;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString s = section.toLower();
    const QString k = key.toLower();
    const QString raw = key + QLatin1Char('=') + value;
    if (const int i = find(section, key); i >= 0) {
        // The line is rebuilt from the caller's spelling of the key, so its former case and the
        // blanks around '=' are not kept.
        m_lines[i].raw = raw;
        m_lines[i].value = value;
        return;
    }
    // Finds the section's last non-blank line, so that a new key lands before the blank lines
    // separating it from the next header. With "[A]", "X=1", "", "[B]", a new key of A goes in at
    // index 2.
    int last = -1;
    bool hasHeader = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].section != s)
            continue;
        hasHeader = true;
        if (!m_lines[i].raw.trimmed().isEmpty())
            last = i;
    }
    if (!hasHeader) {
        m_lines.append(Line{QLatin1Char('[') + section + QLatin1Char(']'), s, {}, {}});
        last = int(m_lines.size()) - 1;
    }
    m_lines.insert(last + 1, Line{raw, s, k, value});
}

QString IniFile::toText() const
{
    QString out;
    for (const Line& line : m_lines)
        out += line.raw + QLatin1Char('\n');
    return out;
}

bool IniFile::save(const QString& path, QString* error) const
{
    QSaveFile file(path);
    // QSaveFile writes a temporary file and replaces the target only in commit(), so a failure at
    // any of the three steps leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(toText().toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace stelmar
