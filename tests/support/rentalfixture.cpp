#include "support/rentalfixture.h"

#include "core/documents/documentkinds.h"
#include "db/documents/documentsave.h"
#include "db/firebird/statement.h"

namespace stelmar::test {

using db::Statement;

int RentalFixture::rate(const char* percent, const QString& letter)
{
    const int key = int(db::nextGeneratorValue(f.transaction(), "GEN_STAWKI_VAT_PK")) + 1000;
    Statement st(f.transaction(), "INSERT INTO STAWKI_VAT (STAWKI_VAT_PK, STAWKA, ZWOLNIONA, NAZWA, AKTYWNA, "
                                  "KOD_STAWKI) VALUES (:K, :S, 'N', :N, 'T', :L)");
    st.bind("K", key)
        .bind("S", QVariant::fromValue(DocumentFixture::d(percent)))
        .bind("N", QString::fromLatin1(percent) + QStringLiteral(" %"))
        .bind("L", letter);
    st.execute();
    return key;
}

int RentalFixture::priceList(const QString& name, std::optional<int> unitPk, int ratePk)
{
    const int key = int(db::nextGeneratorValue(f.transaction(), "GEN_NAJEM_CENY_PK"));
    Statement st(f.transaction(),
                 "INSERT INTO NAJEM_CENY (NAJEM_CENY_PK, NAJEM_JEDN_PK, NAZWA, STAWKA_VAT, "
                 "KOD_STAWKI, STAWKA_VAT_PK) SELECT :K, :J, :N, STAWKA, KOD_STAWKI, STAWKI_VAT_PK "
                 "FROM STAWKI_VAT WHERE STAWKI_VAT_PK = :R");
    st.bind("K", key).bind("J", unitPk ? QVariant(*unitPk) : QVariant()).bind("N", name).bind("R", ratePk);
    st.execute();
    return key;
}

int RentalFixture::tool(const QString& name, const char* stock, bool unique)
{
    const int key = f.tool(1, name, unique, "10");
    f.receipt(1, key, stock, "10", QDate(2026, 1, 5));
    return key;
}

int RentalFixture::rental(int kontPk, const QList<Line>& lines, bool save, const QDate& date)
{
    const int id = f.draft("WYNAJEM", 1, kontPk, date);
    f.contract(id);
    for (const Line& l : lines) {
        const int line = f.line(id, l.narzPk, "0", l.pieces);
        Statement st(
            f.transaction(),
            "UPDATE WYDP SET NAJEM_ILOSC = :T, NAJEM_CENA = :C, NAJEM_CENY_PK = :L WHERE WYDP_PK = :K");
        st.bind("T", QVariant::fromValue(DocumentFixture::d(l.time)))
            .bind("C", QVariant::fromValue(DocumentFixture::d(l.price)))
            .bind("L", l.priceList ? QVariant(*l.priceList) : QVariant())
            .bind("K", line);
        st.execute();
    }
    if (save) {
        db::documents::SaveRequest r;
        r.kind = documents::findDocumentKind(QStringLiteral("WYNAJEM"));
        r.wydPk = id;
        r.newDocument = true;
        r.magPk = 1;
        r.workingYear = date.year();
        db::documents::saveDocument(f.transaction(), r);
    }
    return id;
}

} // namespace stelmar::test
