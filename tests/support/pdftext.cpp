/*
 * Hands a PDF to the external pdftotext program and returns what it prints; a run longer than 60
 * seconds counts as a failure.
 */
#include "support/pdftext.h"

#include <QProcess>
#include <QStringList>

namespace stelmar::test {

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("pdftotext failed on %s", qPrintable(pdf));
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0x00A0), u' ');
}

} // namespace stelmar::test
