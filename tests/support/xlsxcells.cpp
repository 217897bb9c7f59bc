#include "xlsxcells.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace stelmar::test {

namespace {

QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

} // namespace

QList<QStringList> xlsxCells(const QString& xlsx, const QString& workDir)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        qFatal("libreoffice is missing (scripts/install-deps.sh installs libreoffice-calc-nogui)");
    const QString profile = QDir(workDir).filePath(QStringLiteral("lo-profile"));
    const QString out = QDir(workDir).filePath(QStringLiteral("csv"));
    QProcess process;
    process.start(office, {QStringLiteral("-env:UserInstallation=file://") + profile,
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                           QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"),
                           QStringLiteral("--outdir"), out, xlsx});
    if (!process.waitForFinished(180000))
        qFatal("libreoffice did not finish");
    QFile csv(QDir(out).filePath(QFileInfo(xlsx).completeBaseName() + QStringLiteral(".csv")));
    if (!csv.open(QIODevice::ReadOnly))
        qFatal("libreoffice wrote no CSV: %s", process.readAllStandardError().constData());
    return parseCsv(QString::fromUtf8(csv.readAll()));
}

} // namespace stelmar::test
