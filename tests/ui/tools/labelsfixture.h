#pragma once

// Shared by the label tests: tools with kinds, groups, barcodes and awkward indexes on top of the crib
// of toolsfixture.h, and reading printed barcodes back.

#include "print/reportrenderer.h"
#include "toolsfixture.h"

#include <QProcess>
#include <QStringList>

namespace stelmar::test {

struct LabelTools
{
    int kindDrills = 0; // RODZAJ "WIERTLA"
    int kindMills = 0;  // RODZAJ "FREZY"
    int groupA = 0;     // GRUPA "SKRAWAJACE"
    int groupB = 0;     // GRUPA "POMIAROWE"
};

// O'K-01 (drill, A, 0000000100), O'K-02 (mill, B, 0000000050), OK-03 (drill, B, 0000000075),
// O'K-04 (drill, A, a barcode of blanks), O%K-05 (mill, A, 0000000060), warehouse 2's I-300 gets
// 0000000010; I-100, I-200 and I-400 have no barcode.
inline LabelTools addLabelTools(db::Transaction& tr, const CribTools& crib)
{
    LabelTools t;
    const auto keyed = [&tr](const QString& sql) {
        db::Statement st(tr, sql);
        st.execute();
        st.next();
        return st.value(0).toInt();
    };
    t.kindDrills = keyed("INSERT INTO RODZAJ (NAZWA) VALUES ('WIERTLA') RETURNING RODZAJ_PK");
    t.kindMills = keyed("INSERT INTO RODZAJ (NAZWA) VALUES ('FREZY') RETURNING RODZAJ_PK");
    t.groupA =
        keyed("INSERT INTO GRUPA (NAZWA, SRODEK_TRWALY) VALUES ('SKRAWAJACE', 'N') RETURNING GRUPA_PK");
    t.groupB = keyed("INSERT INTO GRUPA (NAZWA, SRODEK_TRWALY) VALUES ('POMIAROWE', 'N') RETURNING GRUPA_PK");
    const auto add = [&tr](const QString& index, int kind, int group, const QString& barcode) {
        db::Statement st(tr, "INSERT INTO NARZ (NAZWA, INDEKS, OPIS, MAG_PK, RODZAJ_PK, GRUPA_PK, BARCODE, "
                             "STAN_MINIM, STAN_MAX) VALUES (:n, :i, :o, 1, :r, :g, :b, 2, 40)");
        st.bind("n", QStringLiteral("NARZĘDZIE")).bind("i", index).bind("o", QStringLiteral("opis"));
        st.bind("r", kind).bind("g", group).bind("b", barcode);
        st.execute();
    };
    add("O'K-01", t.kindDrills, t.groupA, "0000000100");
    add("O'K-02", t.kindMills, t.groupB, "0000000050");
    add("OK-03", t.kindDrills, t.groupB, "0000000075");
    add("O'K-04", t.kindDrills, t.groupA, "   ");
    add("O%K-05", t.kindMills, t.groupA, "0000000060");
    db::Statement(tr,
                  QStringLiteral("UPDATE NARZ SET BARCODE = '0000000010' WHERE NARZ_PK = %1").arg(crib.gauge))
        .execute();
    tr.commit();
    return t;
}

inline QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(120000))
        qFatal("%s did not finish", qPrintable(program));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The barcodes zbarimg reads on the printout's pages (rasterised at 300 dpi, as a printer would),
// sorted; "CODE-128:0000000100" and the like.
inline QStringList decodedBarcodes(const print::RenderedReport& report, const QString& folder)
{
    const QString pdf = folder + QStringLiteral("/odczyt.pdf");
    report.writePdf(pdf);
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                         pdf, folder + QStringLiteral("/odczyt")});
    QStringList pages;
    for (int page = 1; page <= report.pageCount(); ++page) {
        QString name = QStringLiteral("%1/odczyt-%2.png").arg(folder).arg(page);
        if (!QFile::exists(name))
            name = QStringLiteral("%1/odczyt-%2.png").arg(folder).arg(page, 2, 10, QChar(u'0'));
        pages << name;
    }
    QStringList codes;
    for (const QString& page : pages)
        codes << runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), page})
                     .split(u'\n', Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

// Page size of the printout in whole millimetres.
inline QSize pageSizeMm(const print::RenderedReport& report)
{
    const QSizeF size = report.pageLayout().fullRect(QPageLayout::Millimeter).size();
    return {qRound(size.width()), qRound(size.height())};
}

} // namespace stelmar::test
