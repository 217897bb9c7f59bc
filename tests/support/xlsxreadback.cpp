#include "support/xlsxreadback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace stelmar::test {

namespace {

// CSV with every text cell quoted: a quoted field is text, a bare one a number or a date.
ReadSheet parseCsv(const QString& text)
{
    ReadSheet rows;
    QList<ReadCell> row;
    ReadCell cell;
    bool inQuotes = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell.value += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                cell.value += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
            cell.text = true;
            any = true;
        } else if (c == u',') {
            row << cell;
            cell = ReadCell();
            any = true;
        } else if (c == u'\n') {
            rows << (row << cell);
            row.clear();
            cell = ReadCell();
            any = false;
        } else if (c != u'\r') {
            cell.value += c;
            any = true;
        }
    }
    if (any)
        rows << (row << cell);
    return rows;
}

} // namespace

QMap<QString, ReadSheet> readXlsx(const QString& xlsx, const QString& workDirectory)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        qFatal("libreoffice is missing (scripts/install-deps.sh installs libreoffice-calc-nogui)");
    const QString profile = QDir(workDirectory).filePath(QStringLiteral("lo-profile"));
    const QString out =
        QDir(workDirectory).filePath(QStringLiteral("csv-") + QFileInfo(xlsx).completeBaseName());
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    // Comma, quote, UTF-8, from line 1, every text cell quoted, raw values (not as shown), every
    // sheet to a file of its own.
    QProcess process;
    process.start(
        office,
        {QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
         QStringLiteral("--convert-to"),
         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,false,false,false,-1"),
         QStringLiteral("--outdir"), out, xlsx});
    if (!process.waitForFinished(180000))
        qFatal("libreoffice did not finish");
    QMap<QString, ReadSheet> sheets;
    const QString base = QFileInfo(xlsx).completeBaseName();
    for (const QFileInfo& file : QDir(out).entryInfoList({QStringLiteral("*.csv")}, QDir::Files)) {
        QFile csv(file.filePath());
        if (!csv.open(QIODevice::ReadOnly))
            continue;
        QString name = file.completeBaseName();
        if (name.startsWith(base + u'-'))
            name = name.mid(base.size() + 1);
        sheets.insert(name, parseCsv(QString::fromUtf8(csv.readAll())));
    }
    if (sheets.isEmpty())
        qFatal("libreoffice wrote no CSV: %s", process.readAllStandardError().constData());
    return sheets;
}

QStringList cellTexts(const QList<ReadCell>& row)
{
    QStringList texts;
    for (const ReadCell& cell : row)
        texts << cell.value;
    while (!texts.isEmpty() && texts.back().isEmpty())
        texts.removeLast();
    return texts;
}

QStringList zipEntries(const QString& zip)
{
    QProcess process;
    process.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("unzip could not list %s", qPrintable(zip));
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace stelmar::test
