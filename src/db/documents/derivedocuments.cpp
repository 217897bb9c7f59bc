#include "db/documents/derivedocuments.h"

#include "core/documents/stockrules.h"
#include "db/documents/documentlines.h"
#include "db/documents/documentnumbering.h"
#include "db/documents/editordatasets.h"
#include "db/documents/lotbalances.h"
#include "db/documents/stock.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QDate>
#include <QVariant>

namespace stelmar::db::documents {

namespace {

// The header columns a derived document takes from its source.
struct SourceHeader
{
    int wydPk = 0;
    int magPk = 0;
    QString rodzaj;
    QVariant dokument, kontPk, data, termin, ezt, cel, miejscePk, nazwaWyrobu, typObrabiarki, rok, zleceniePk,
        wydLinkPk;
};

// Throws when the row is missing, so callers can rely on a filled header. The result is a
// snapshot: after a change to WYD_LINK_PK it has to be read again.
SourceHeader readSource(Transaction& tr, int wydPk)
{
    Statement st(
        tr, QStringLiteral("SELECT MAG_PK, RODZAJ, DOKUMENT, KONT_PK, DATA, TERMIN, EZT, CEL, MIEJSCE_PK, "
                           "NAZWA_WYROBU, TYP_OBRABIARKI, ROK, ZLECENIE_PK, WYD_LINK_PK FROM WYD "
                           "WHERE WYD_PK = :ID"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    if (!st.next())
        throw DbError(QStringLiteral("Dokument %1 nie istnieje.").arg(wydPk));
    SourceHeader h;
    h.wydPk = wydPk;
    h.magPk = st.value(0).toInt();
    h.rodzaj = st.value(1).toString();
    h.dokument = st.value(2);
    h.kontPk = st.value(3);
    h.data = st.value(4);
    h.termin = st.value(5);
    h.ezt = st.value(6);
    h.cel = st.value(7);
    h.miejscePk = st.value(8);
    h.nazwaWyrobu = st.value(9);
    h.typObrabiarki = st.value(10);
    h.rok = st.value(11);
    h.zleceniePk = st.value(12);
    h.wydLinkPk = st.value(13);
    return h;
}

// The code of an existing document, empty when there is none.
QString documentCode(Transaction& tr, const QVariant& wydPk)
{
    // A link may be empty or name a document that was deleted; both give an empty code, which
    // callers treat as no link and answer with a new document.
    if (wydPk.isNull())
        return {};
    Statement st(tr, QStringLiteral("SELECT RODZAJ FROM WYD WHERE WYD_PK = :ID"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    return st.next() ? st.value(0).toString() : QString();
}

// The code of a derived document and its RODZAJ_DOK row: the preferred code, or the fallback
// when the database has no row for it.
std::pair<QString, int> derivedCode(Transaction& tr, const QString& preferred, const QString& fallback)
{
    // Code and key are returned together because the header stores both and they must name the
    // same row. Without an 'MM+' row a transfer receipt gets 'P' with the key of 'P'.
    if (const auto row = findRodzajDok(tr, preferred))
        return {preferred, row->key};
    if (const auto row = findRodzajDok(tr, fallback))
        return {fallback, row->key};
    throw DbError(QStringLiteral("Brak rodzaju dokumentu %1 w tabeli RODZAJ_DOK.").arg(preferred));
}

// Writes the derived header: inserted (and numbered) when `existing` names no document, else
// updated in place keeping its number. Returns its key.
int writeDerivedHeader(Transaction& tr, std::optional<int> existing, const SourceHeader& src,
                       const QString& code, int rodzajDokPk, const QString& rozchod, int magPk,
                       const QVariant& kontPk, const QVariant& doMagPk, const QVariant& linkPk,
                       bool withZlecenie, bool copyToNrRozchodu)
{
    const bool insert = !existing;
    const int key = insert ? int(nextGeneratorValue(tr, QStringLiteral("GEN_WYD_PK"))) : *existing;
    // The parameters carry the same names as in the INSERT, so one chain of binds serves both
    // statements. A column added to one has to be added to the other and to the chain.
    // KOSZT_UBOCZNY is set to 0 on insert and left alone by a refresh.
    const QString columns =
        QStringLiteral("ROZCHOD = :ROZCHOD, RODZAJ = :RODZAJ, RODZAJ_DOK_PK = :RODZAJ_DOK_PK, "
                       "MAG_PK = :MAG_PK, KONT_PK = :KONT_PK, DATA = :DATA, TERMIN = :TERMIN, "
                       "EZT = :EZT, CEL = :CEL, MIEJSCE_PK = :MIEJSCE_PK, "
                       "NAZWA_WYROBU = :NAZWA_WYROBU, TYP_OBRABIARKI = :TYP_OBRABIARKI, "
                       "ROK = :ROK, DOMAG_PK = :DOMAG_PK, WYD_LINK_PK = :WYD_LINK_PK%1")
            .arg(withZlecenie ? QStringLiteral(", ZLECENIE_PK = :ZLECENIE_PK") : QString());
    Statement st(
        tr, insert ? QStringLiteral("INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, RODZAJ_DOK_PK, MAG_PK, "
                                    "KONT_PK, DATA, TERMIN, EZT, CEL, MIEJSCE_PK, NAZWA_WYROBU, "
                                    "TYP_OBRABIARKI, ROK, DOMAG_PK, WYD_LINK_PK, KOSZT_UBOCZNY%1) VALUES "
                                    "(:ID, :ROZCHOD, :RODZAJ, :RODZAJ_DOK_PK, :MAG_PK, :KONT_PK, :DATA, "
                                    ":TERMIN, :EZT, :CEL, :MIEJSCE_PK, :NAZWA_WYROBU, :TYP_OBRABIARKI, "
                                    ":ROK, :DOMAG_PK, :WYD_LINK_PK, 0%2)")
                         .arg(withZlecenie ? QStringLiteral(", ZLECENIE_PK") : QString(),
                              withZlecenie ? QStringLiteral(", :ZLECENIE_PK") : QString())
                   : QStringLiteral("UPDATE WYD SET %1 WHERE WYD_PK = :ID").arg(columns));
    // ROK follows the document date: a DATA in 2024 gives 2024 whatever the source's ROK holds,
    // and only an empty DATA lets that ROK through.
    st.bind(QStringLiteral("ID"), key)
        .bind(QStringLiteral("ROZCHOD"), rozchod)
        .bind(QStringLiteral("RODZAJ"), code)
        .bind(QStringLiteral("RODZAJ_DOK_PK"), rodzajDokPk)
        .bind(QStringLiteral("MAG_PK"), magPk)
        .bind(QStringLiteral("KONT_PK"), kontPk)
        .bind(QStringLiteral("DATA"), src.data)
        .bind(QStringLiteral("TERMIN"), src.termin)
        .bind(QStringLiteral("EZT"), src.ezt)
        .bind(QStringLiteral("CEL"), src.cel)
        .bind(QStringLiteral("MIEJSCE_PK"), src.miejscePk)
        .bind(QStringLiteral("NAZWA_WYROBU"), src.nazwaWyrobu)
        .bind(QStringLiteral("TYP_OBRABIARKI"), src.typObrabiarki)
        .bind(QStringLiteral("ROK"), src.data.isNull() ? src.rok : QVariant(src.data.toDate().year()))
        .bind(QStringLiteral("DOMAG_PK"), doMagPk)
        .bind(QStringLiteral("WYD_LINK_PK"), linkPk);
    if (withZlecenie)
        st.bind(QStringLiteral("ZLECENIE_PK"), src.zleceniePk);
    st.execute();
    if (insert)
        numberDerivedDocument(tr, key, code, rodzajDokPk, copyToNrRozchodu);
    return key;
}

void linkDocument(Transaction& tr, int wydPk, int linkPk)
{
    Statement st(tr, QStringLiteral("UPDATE WYD SET WYD_LINK_PK = :WYD_LINK_PK WHERE WYD_PK = :WYD_PK"));
    st.bind(QStringLiteral("WYD_LINK_PK"), linkPk).bind(QStringLiteral("WYD_PK"), wydPk);
    st.execute();
}

// On a header just inserted this matches nothing, so callers run it without asking whether they
// created or refreshed the document.
void deleteLines(Transaction& tr, int wydPk)
{
    Statement st(tr, QStringLiteral("DELETE FROM WYDP WHERE WYD_PK = :ID"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
}

struct SourceLine
{
    int key = 0;
    int narzPk = 0;
    Decimal przychod;
    Decimal rozchod;
    Decimal cena;
    std::optional<int> lot;
};

// Reads the lines into a list, so callers insert into WYDP without stepping through a cursor on
// it. The + 0 keeps Firebird from using an index for the sort.
QList<SourceLine> sourceLines(Transaction& tr, int wydPk)
{
    Statement st(tr, QStringLiteral("SELECT WYDP_PK, NARZ_PK, PRZYCHOD, ROZCHOD, CENA_ZAKUPU, WYDP_PK_ZAKUP "
                                    "FROM WYDP WHERE WYD_PK = :ID ORDER BY WYDP_PK + 0"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    QList<SourceLine> lines;
    auto dec = [&st](int c) { return st.isNull(c) ? Decimal::fromInt(0) : st.value(c).value<Decimal>(); };
    while (st.next()) {
        SourceLine l;
        l.key = st.value(0).toInt();
        l.narzPk = st.value(1).toInt();
        l.przychod = dec(2);
        l.rozchod = dec(3);
        l.cena = dec(4);
        if (!st.isNull(5))
            l.lot = st.value(5).toInt();
        lines.append(l);
    }
    return lines;
}

// Steps 2 to 4 of a transfer: tool records, the MM+ header and its lines.
int completeTransfer(Transaction& tr, const SourceHeader& s, int targetMag)
{
    // Tool keys differ between warehouses, so each source record is first mapped to its record in
    // the target. A tool on two lines is looked up once and both lines share the result; a copied
    // record starts with the ROZCHOD of the first.
    const QList<SourceLine> lines = sourceLines(tr, s.wydPk);
    QHash<int, int> targetRecord;
    for (const SourceLine& l : lines)
        if (!targetRecord.contains(l.narzPk))
            targetRecord.insert(l.narzPk, toolRecordInWarehouse(tr, l.narzPk, targetMag, l.rozchod));

    const auto [code, rodzajDokPk] = derivedCode(tr, QStringLiteral("MM+"), QStringLiteral("P"));
    std::optional<int> existing;
    if (!documentCode(tr, s.wydLinkPk).isEmpty())
        existing = s.wydLinkPk.toInt();
    // The receipt belongs to targetMag, carries KONT_PK -1, and its DOMAG_PK names the warehouse
    // the tools came from. It points back at the MM-; the opposite link needs the receipt's key
    // and so follows.
    const int mmPlus = writeDerivedHeader(tr, existing, s, code, rodzajDokPk, QStringLiteral("N"), targetMag,
                                          -1, s.magPk, s.wydPk, false, false);
    linkDocument(tr, s.wydPk, mmPlus);

    deleteLines(tr, mmPlus);
    // A target record that existed before may hold another TERMIN_KONTR, so the value is copied
    // for each line and not just when a record is created.
    Statement termin(tr, QStringLiteral("UPDATE NARZ SET TERMIN_KONTR = (SELECT S.TERMIN_KONTR FROM NARZ S "
                                        "WHERE S.NARZ_PK = :SOURCE) WHERE NARZ_PK = :TARGET"));
    for (const SourceLine& l : lines) {
        NewLine m;
        m.wydPk = mmPlus;
        m.narzPk = targetRecord.value(l.narzPk);
        // The sum turns the amount into a receipt whichever column holds it: PRZYCHOD 0 and
        // ROZCHOD 5 give PRZYCHOD 5.
        m.przychod = l.przychod + l.rozchod;
        m.cenaZakupu = l.cena;
        m.lot = l.lot;
        m.linkTo = l.key;
        insertLine(tr, m);
        termin.bind(QStringLiteral("SOURCE"), l.narzPk).bind(QStringLiteral("TARGET"), m.narzPk);
        termin.execute();
    }
    return mmPlus;
}

} // namespace

// Joins NARZ to itself over NARZPRZ_PK: S is the given record, T its counterpart in magPk. If
// several match, the smallest key wins, so repeated calls settle on the same record. initialStock
// matters only for a copy; a record found keeps its stock.
int toolRecordInWarehouse(Transaction& tr, int narzPk, int magPk, const Decimal& initialStock)
{
    Statement find(
        tr, QStringLiteral("SELECT FIRST 1 T.NARZ_PK FROM NARZ S JOIN NARZ T ON T.NARZPRZ_PK = S.NARZPRZ_PK "
                           "WHERE S.NARZ_PK = :NARZ_PK AND T.MAG_PK + 0 = :MAG_PK ORDER BY T.NARZ_PK + 0"));
    find.bind(QStringLiteral("NARZ_PK"), narzPk).bind(QStringLiteral("MAG_PK"), magPk);
    find.execute();
    if (find.next())
        return find.value(0).toInt();
    find.close();
    const int key = int(nextGeneratorValue(tr, QStringLiteral("GEN_NARZ_PK")));
    // Empty columns of the source keep the defaults of a new record.
    Statement copy(
        tr,
        QStringLiteral(
            "INSERT INTO NARZ (NARZ_PK, NAZWA, NR_KATALOG, INDEKS, INDEKS_GMM, NR_DKJ, RODZAJ_PK, GRUPA_PK, "
            "TERMIN_KONTR, UWAGI, OPIS, SKLADANE, STAN_MINIM, STAN_AKT, JM, CENA, ZLIKWIDOWANE, BARCODE, "
            "UNIKATOWE, POLOZENIE, KOMENTARZ, ZDJECIE, ODCHYLKA_DOLNA, ODCHYLKA_GORNA, NARZPRZ_PK, "
            "MAG_PK) SELECT :KEY, NAZWA, NR_KATALOG, INDEKS, INDEKS_GMM, NR_DKJ, RODZAJ_PK, GRUPA_PK, "
            "TERMIN_KONTR, UWAGI, OPIS, COALESCE(SKLADANE, 'N'), COALESCE(STAN_MINIM, 0), :STAN, JM, "
            "COALESCE(CENA, 0), COALESCE(ZLIKWIDOWANE, 'N'), BARCODE, COALESCE(UNIKATOWE, 'N'), "
            "POLOZENIE, KOMENTARZ, ZDJECIE, COALESCE(ODCHYLKA_DOLNA, 0), COALESCE(ODCHYLKA_GORNA, 0), "
            "NARZPRZ_PK, :MAG_PK FROM NARZ WHERE NARZ_PK = :NARZ_PK"));
    // A column named in an INSERT receives the selected NULL and not its default, hence the
    // COALESCE calls. STAN goes into STAN_AKT in place of the source's value, which counts the
    // stock of another record.
    copy.bind(QStringLiteral("KEY"), key)
        .bind(QStringLiteral("STAN"), QVariant::fromValue(initialStock))
        .bind(QStringLiteral("MAG_PK"), magPk)
        .bind(QStringLiteral("NARZ_PK"), narzPk);
    copy.execute();
    // INSERT ... SELECT with an unknown narzPk raises no error but adds zero rows; the count is
    // what reveals the missing source.
    if (copy.rowsAffected() != 1)
        throw DbError(QStringLiteral("Narzędzie %1 nie istnieje w kartotece.").arg(narzPk));
    return key;
}

// Expects the MM- to have its DOKUMENT number and its lines already: NR_ROZCHODU is copied from
// the one and the receipt is built from the other. A key without a row passes the UPDATE silently
// and fails in readSource.
int createTransferReceipt(Transaction& tr, int mmMinusPk, int targetMag)
{
    Statement mark(
        tr, QStringLiteral("UPDATE WYD SET RODZAJ = 'MM-', NR_ROZCHODU = CAST(DOKUMENT AS VARCHAR(20)) "
                           "WHERE WYD_PK = :ID"));
    mark.bind(QStringLiteral("ID"), mmMinusPk);
    mark.execute();
    return completeTransfer(tr, readSource(tr, mmMinusPk), targetMag);
}

int createLiquidationFromReturn(Transaction& tr, int zwrotPk, int magPk)
{
    const SourceHeader r = readSource(tr, zwrotPk);
    std::optional<int> existing;
    const QString linked = documentCode(tr, r.wydLinkPk);
    if (linked == QLatin1String("L"))
        existing = r.wydLinkPk.toInt();
    else if (!linked.isEmpty())
        throw stelmar::documents::DocumentRefused(QString::fromUtf8(stelmar::documents::kLiquidationFailed));

    // The liquidation goes to the active KONT with the smallest key whose name starts with
    // LIKWIDACJA; without one the return's own KONT_PK stays.
    QVariant party = r.kontPk;
    Statement pseudo(tr, QStringLiteral("SELECT FIRST 1 KONT_PK FROM KONT WHERE AKTYWNY = 'T' "
                                        "AND NAZWA STARTING WITH 'LIKWIDACJA' ORDER BY KONT_PK"));
    pseudo.execute();
    if (pseudo.next())
        party = pseudo.value(0);
    pseudo.close();

    const auto [code, rodzajDokPk] = derivedCode(tr, QStringLiteral("L"), QStringLiteral("L"));
    // The liquidation gets neither DOMAG_PK nor a link back, so the relation is held by the return
    // alone. Of the derived documents here, it alone takes ZLECENIE_PK from the source.
    const int liquidation = writeDerivedHeader(tr, existing, r, code, rodzajDokPk, QStringLiteral("T"), magPk,
                                               party, QVariant(), QVariant(), true, true);
    deleteLines(tr, liquidation);
    for (const SourceLine& l : sourceLines(tr, zwrotPk)) {
        NewLine m;
        m.wydPk = liquidation;
        m.narzPk = l.narzPk;
        // The direction turns round: a return line with PRZYCHOD 3 becomes an issue of 3 from the
        // same tool record.
        m.rozchod = l.przychod;
        m.cenaZakupu = l.cena;
        m.lot = l.lot;
        insertLine(tr, m);
    }
    markUniqueToolsLiquidated(tr, zwrotPk, magPk);
    linkDocument(tr, zwrotPk, liquidation);
    return liquidation;
}

// Builds the chain return, MM-, MM+: the return links to the MM-, while the MM- and MM+ link to
// each other. Refusals over the return's link come before the first UPDATE.
OnwardTransfer passReturnToWarehouse(Transaction& tr, int zwrotPk, int followMag)
{
    const SourceHeader r = readSource(tr, zwrotPk);
    const QString linked = documentCode(tr, r.wydLinkPk);
    if (linked == QLatin1String("L"))
        throw stelmar::documents::DocumentRefused(
            QStringLiteral("Zwrot przekazany do likwidacji nie przechodzi do innego magazynu."));
    std::optional<int> existing;
    // Both codes that derivedCode can give the onward document count as a refresh; matching just
    // MM- would refuse a second save on a database that uses the fallback W.
    if (linked == QLatin1String("MM-") || linked == QLatin1String("W"))
        existing = r.wydLinkPk.toInt();
    else if (!linked.isEmpty())
        throw stelmar::documents::DocumentRefused(
            QStringLiteral("Zwrot jest powiązany z dokumentem %1: nie przechodzi do innego magazynu.")
                .arg(linked));

    Statement target(tr, QStringLiteral("UPDATE WYD SET DOMAG_PK = :DOMAG_PK WHERE WYD_PK = :ID"));
    target.bind(QStringLiteral("DOMAG_PK"), followMag).bind(QStringLiteral("ID"), zwrotPk);
    target.execute();

    const auto [code, rodzajDokPk] = derivedCode(tr, QStringLiteral("MM-"), QStringLiteral("W"));
    // The onward MM- keeps its own link to its MM+ when refreshed.
    QVariant mmPlusLink;
    // writeDerivedHeader writes WYD_LINK_PK on a refresh too, so without the old value the link
    // would be cleared and completeTransfer would create a second MM+.
    if (existing) {
        const SourceHeader old = readSource(tr, *existing);
        mmPlusLink = old.wydLinkPk;
    }
    OnwardTransfer result;
    result.mmMinus = writeDerivedHeader(tr, existing, r, code, rodzajDokPk, QStringLiteral("T"), r.magPk, -1,
                                        followMag, mmPlusLink, false, true);
    linkDocument(tr, zwrotPk, result.mmMinus);
    deleteLines(tr, result.mmMinus);
    for (const SourceLine& l : sourceLines(tr, zwrotPk)) {
        NewLine m;
        m.wydPk = result.mmMinus;
        m.narzPk = l.narzPk;
        m.rozchod = l.przychod;
        m.cenaZakupu = l.cena;
        m.lot = l.lot;
        m.linkTo = l.key;
        insertLine(tr, m);
    }
    // r describes the return, so the MM- header is read afresh, with its link to an earlier MM+.
    // Its lines must be in place by now, because the MM+ lines copy them and link to their new
    // keys.
    result.mmPlus = completeTransfer(tr, readSource(tr, result.mmMinus), followMag);
    return result;
}

QSet<int> deleteDocumentWithDerived(Transaction& tr, int wydPk, bool rental)
{
    using stelmar::documents::DocumentRefused;
    const SourceHeader h = readSource(tr, wydPk);
    const QString code = h.rodzaj.trimmed();
    if (code == QLatin1String("MM+"))
        throw DocumentRefused(QString::fromUtf8(stelmar::documents::kDerivedReadOnly));
    if (rental) {
        // Its numbered invoices are tax documents: deleting the rental took them along, leaving a
        // gap in their series. Drafts (not numbered) go with it.
        Statement st(tr, QStringLiteral("SELECT FIRST 1 FAKTURA FROM FA_FA WHERE WYD_PK = :ID AND NR > 0 "
                                        "ORDER BY FA_PK"));
        st.bind(QStringLiteral("ID"), wydPk);
        st.execute();
        if (st.next())
            throw DocumentRefused(QString::fromUtf8(stelmar::documents::kInvoicedRentalKept)
                                      .arg(st.value(0).toString().trimmed()));
    }
    recountDeletedLinesAtCommit(tr); // the deletion stays in the screen's work until OK

    // The documents made from it, the ones that received stock last.
    QList<int> derived;
    const QString linkCode = documentCode(tr, h.wydLinkPk).trimmed();
    if (code == QLatin1String("MM-") && linkCode == QLatin1String("MM+")) {
        derived << h.wydLinkPk.toInt();
    } else if (code == QLatin1String("Z") && linkCode == QLatin1String("L")) {
        derived << h.wydLinkPk.toInt();
    } else if (code == QLatin1String("Z") &&
               (linkCode == QLatin1String("MM-") || linkCode == QLatin1String("W"))) {
        const SourceHeader mm = readSource(tr, h.wydLinkPk.toInt());
        if (documentCode(tr, mm.wydLinkPk).trimmed() == QLatin1String("MM+") ||
            documentCode(tr, mm.wydLinkPk).trimmed() == QLatin1String("P"))
            derived << mm.wydLinkPk.toInt();
        derived << h.wydLinkPk.toInt();
    }

    // An MM+ whose quantities went out again cannot be taken back.
    for (const int d : derived) {
        if (documentCode(tr, d).trimmed() == QLatin1String("L"))
            continue;
        Statement st(tr, QStringLiteral("SELECT NARZ_PK, SUM(COALESCE(PRZYCHOD, 0) - COALESCE(ROZCHOD, 0)) "
                                        "FROM WYDP WHERE WYD_PK = :ID GROUP BY 1"));
        st.bind(QStringLiteral("ID"), d);
        st.execute();
        QList<std::pair<int, Decimal>> brought;
        while (st.next())
            if (!st.isNull(1))
                brought.append({st.value(0).toInt(), st.value(1).value<Decimal>()});
        st.close();
        for (const auto& [narzPk, quantity] : brought)
            if (quantity > Decimal::fromInt(0) && toolBalance(tr, narzPk) < quantity)
                throw DocumentRefused(QString::fromUtf8(stelmar::documents::kDerivedStockMovedOn)
                                          .arg(documentDisplayNumber(tr, d)));
    }

    QSet<int> tools;
    for (const int d : derived) {
        if (documentCode(tr, d).trimmed() == QLatin1String("L")) {
            // The return's unique tools go back to the stock they were returned to.
            Statement st(tr, QStringLiteral("UPDATE NARZ SET ZLIKWIDOWANE = 'N' WHERE NARZ_PK = :N AND "
                                            "UNIKATOWE = 'T' AND ZLIKWIDOWANE = 'T'"));
            for (const int narzPk : documentTools(tr, d)) {
                st.bind(QStringLiteral("N"), narzPk);
                st.execute();
            }
        }
        tools |= deleteDocument(tr, d, false);
    }
    tools |= deleteDocument(tr, wydPk, rental);
    return tools;
}

std::optional<int> followOnWarehouse(Transaction& tr, int magPk)
{
    Statement st(tr, QStringLiteral("SELECT MAG_PRZENIESIENIE_PK FROM MAG WHERE MAG_PK = :ID"));
    st.bind(QStringLiteral("ID"), magPk);
    st.execute();
    // An unknown magPk, an empty field, 0 and the warehouse itself all mean no follow-on; the last
    // keeps a transfer from ending where it began.
    if (!st.next() || st.isNull(0) || st.value(0).toInt() == magPk || st.value(0).toInt() == 0)
        return std::nullopt;
    return st.value(0).toInt();
}

} // namespace stelmar::db::documents
