#include "support/pdftext.h"

#include "print/reportrenderer.h"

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

QString barcodesOnFirstPage(const print::RenderedReport& report, const QString& dir)
{
    const QString pdf = dir + QStringLiteral("/kody.pdf");
    report.writePdf(pdf);
    QProcess ppm;
    ppm.start(QStringLiteral("pdftoppm"),
              {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-f"),
               QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
               pdf, dir + QStringLiteral("/kody")});
    if (!ppm.waitForFinished(60000) || ppm.exitCode() != 0)
        qFatal("pdftoppm failed");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), dir + QStringLiteral("/kody.png")});
    zbar.waitForFinished(60000);
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace stelmar::test
