// Renders a generated list report of N lines (default 1000) to PDF through the generic list template
// and prints the time of each step and the peak memory of the process; a second argument keeps the PDF.
#include "benchtiming.h"
#include "core/decimal.h"
#include "print/reportrenderer.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace stelmar;

namespace {} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    const long before = bench::peakKiB();

    QElapsedTimer timer;
    timer.start();
    ReportData data;
    data.set(QStringLiteral("tytul"), QStringLiteral("Stany magazynowe narzędzi"));
    data.set(QStringLiteral("podtytul"), QStringLiteral("Magazyn główny"));
    data.set(QStringLiteral("data_wydruku"), QDate::currentDate());
    for (const char* title : {"Indeks", "Nazwa narzędzia, wymiar", "Ilość", "Cena", "Wartość"})
        data.list(QStringLiteral("kolumny"))
            .append(ReportRecord().set(QStringLiteral("nazwa"), QString::fromUtf8(title)));
    for (int i = 0; i < lines; ++i) {
        ReportRecord row;
        const auto cell = [&row](const QVariant& value, const char* align) {
            row.list(QStringLiteral("komorki"))
                .append(ReportRecord()
                            .set(QStringLiteral("wartosc"), value)
                            .set(QStringLiteral("wyrownanie"), QString::fromLatin1(align)));
        };
        const Decimal quantity(1000 * (i % 97 + 1), 3);
        const Decimal price(12345 + i, 2);
        cell(QStringLiteral("NRZ-%1").arg(i + 1, 6, 10, QChar(u'0')), "left");
        cell(QStringLiteral("Wiertło kręte HSS ø%1 mm, długość %2").arg(i % 30 + 1).arg(50 + i % 120),
             "left");
        cell(QVariant::fromValue(quantity), "right");
        cell(QVariant::fromValue(price), "right");
        cell(QVariant::fromValue((quantity * price).rescaled(2)), "right");
        data.list(QStringLiteral("wiersze")).append(row);
    }
    const qint64 gathered = timer.restart();

    CompanyBlock company;
    company.nazwa1 = QStringLiteral("Fabryka Narzędzi S.A.");
    company.miasto = QStringLiteral("Łódź");
    company.operNazwisko = QStringLiteral("Kowalski  Jan");
    const print::ReportTemplate tmpl =
        print::ReportTemplate::load(QStringLiteral(":/print/templates/zestawienie.html"));
    print::RenderedReport report(tmpl, std::move(data), company);
    const qint64 laidOut = timer.restart();
    const long afterLayout = bench::peakKiB();

    QTemporaryDir dir;
    const QString pdf =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("raport.pdf"));
    report.writePdf(pdf);
    const qint64 written = timer.restart();

    std::printf("lines %d, pages %d, PDF %lld KiB\n", lines, report.pageCount(),
                QFileInfo(pdf).size() / 1024);
    std::printf("gather data %lld ms, fill and lay out %lld ms, write PDF %lld ms, total %lld ms\n", gathered,
                laidOut, written, gathered + laidOut + written);
    std::printf("peak memory %ld KiB (%ld KiB at start, +%ld KiB; +%ld KiB after the layout)\n",
                bench::peakKiB(), before, bench::peakKiB() - before, afterLayout - before);
    return 0;
}
