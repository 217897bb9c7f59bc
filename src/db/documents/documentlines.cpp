#include "db/documents/documentlines.h"

#include "db/documents/stock.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

namespace stelmar::db::documents {

namespace {

QVariant optionalValue(const std::optional<int>& v)
{
    return v ? QVariant(*v) : QVariant();
}

QVariant dec(const Decimal& d)
{
    return QVariant::fromValue(d);
}

// The record's price and its smallest line in the warehouse, for the allocation without value
// records.
struct RecordRow
{
    Decimal price;
    std::optional<int> smallestLine;
};

RecordRow recordRow(Transaction& tr, int narzPk, int magPk)
{
    RecordRow r;
    Statement price(tr, QStringLiteral("SELECT CENA FROM NARZ WHERE NARZ_PK = :NARZ_PK"));
    price.bind(QStringLiteral("NARZ_PK"), narzPk);
    price.execute();
    if (price.next() && !price.isNull(0))
        r.price = price.value(0).value<Decimal>();
    Statement line(tr,
                   QStringLiteral("SELECT MIN(P.WYDP_PK + 0) FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK "
                                  "WHERE P.NARZ_PK = :NARZ_PK AND W.MAG_PK = :MAG_PK"));
    line.bind(QStringLiteral("NARZ_PK"), narzPk).bind(QStringLiteral("MAG_PK"), magPk);
    line.execute();
    // MIN without GROUP BY yields a row even when nothing matches, holding NULL then, so the null
    // check decides whether smallestLine is set.
    if (line.next() && !line.isNull(0))
        r.smallestLine = line.value(0).toInt();
    return r;
}

} // namespace

int insertLine(Transaction& tr, const NewLine& l)
{
    const int key = int(nextGeneratorValue(tr, QStringLiteral("GEN_WYDP_PK")));
    Statement st(
        tr,
        QStringLiteral("INSERT INTO WYDP (WYDP_PK, WYD_PK, NARZ_PK, PRZYCHOD, ROZCHOD, CENA_ZAKUPU, "
                       "WYDP_PK_ZAKUP, WYDP_LINK_PK, LICZBA_DNI, NAJEM_ILOSC, NAJEM_CENA) VALUES "
                       "(:WYDP_PK, :WYD_PK, :NARZ_PK, :PRZYCHOD, :ROZCHOD, :CENA, :LOT, :LINK, :DNI, 1, 0)"));
    st.bind(QStringLiteral("WYDP_PK"), key)
        .bind(QStringLiteral("WYD_PK"), l.wydPk)
        .bind(QStringLiteral("NARZ_PK"), l.narzPk)
        .bind(QStringLiteral("PRZYCHOD"), dec(l.przychod))
        .bind(QStringLiteral("ROZCHOD"), dec(l.rozchod))
        .bind(QStringLiteral("CENA"), dec(l.cenaZakupu))
        .bind(QStringLiteral("LOT"), optionalValue(l.lot))
        .bind(QStringLiteral("LINK"), optionalValue(l.linkTo))
        .bind(QStringLiteral("DNI"), optionalValue(l.liczbaDni));
    st.execute();
    return key;
}

// ok is set only after the parts are written. When allocateFromLots gives nothing, the function
// returns before the first insert, so a refused quantity leaves no line behind.
AllocationResult allocateIssueLines(Transaction& tr, int wydPk, int narzPk, int magPk, bool valueRecords,
                                    const Decimal& quantity)
{
    QList<stelmar::documents::LotBalance> rows;
    if (valueRecords) {
        rows = lotsInStock(tr, narzPk, magPk);
    } else {
        // Without value records the whole stock stands in as one lot: stock 7 and CENA 12.50 give
        // a single row of 7 at 12.50. With no stock the list stays empty.
        const Decimal stock = toolStock(tr, narzPk);
        if (stock > Decimal::fromInt(0)) {
            const RecordRow r = recordRow(tr, narzPk, magPk);
            rows.append(stelmar::documents::LotBalance{r.smallestLine, stock, r.price});
        }
    }
    AllocationResult result;
    const auto parts = stelmar::documents::allocateFromLots(rows, quantity);
    if (!parts)
        return result;
    for (const auto& part : *parts) {
        NewLine l;
        l.wydPk = wydPk;
        l.narzPk = narzPk;
        l.rozchod = part.quantity;
        l.cenaZakupu = part.price;
        l.lot = part.lot;
        result.lines.append(insertLine(tr, l));
    }
    result.ok = true;
    return result;
}

AllocationResult reallocateIssueLine(Transaction& tr, std::optional<int> wydpPk, int wydPk, int narzPk,
                                     int magPk, const Decimal& quantity)
{
    Statement(tr, QStringLiteral("SAVEPOINT ROZLOZENIE_NA_PARTIE")).execute();
    try {
        if (wydpPk) {
            recountDeletedLinesAtCommit(tr);
            Statement del(tr, QStringLiteral("DELETE FROM WYDP WHERE WYDP_PK = :WYDP_PK"));
            del.bind(QStringLiteral("WYDP_PK"), *wydpPk);
            del.execute();
        }
        const AllocationResult r = allocateIssueLines(tr, wydPk, narzPk, magPk, true, quantity);
        Statement(tr, r.ok ? QStringLiteral("RELEASE SAVEPOINT ROZLOZENIE_NA_PARTIE")
                           : QStringLiteral("ROLLBACK TO SAVEPOINT ROZLOZENIE_NA_PARTIE"))
            .execute();
        return r;
    } catch (...) {
        try {
            Statement(tr, QStringLiteral("ROLLBACK TO SAVEPOINT ROZLOZENIE_NA_PARTIE")).execute();
        } catch (const DbError&) {
        }
        throw;
    }
}

// Goes one level deep: a component that is itself assembled is issued as it stands. Lines written
// before a failing component remain in WYDP and in result.lines, so undoing them is up to the
// caller.
ExplosionResult explodeAssembledTool(Transaction& tr, int wydPk, int assembledPk, int magPk,
                                     bool valueRecords)
{
    // Rows for the same component are summed, so 2 and 3 are allocated as one quantity of 5. The
    // scope ends the query before lines are written.
    QList<std::pair<int, Decimal>> components;
    {
        Statement st(tr, QStringLiteral("SELECT SKLADOWE_PK + 0, SUM(ILOSC) AS ILOSC FROM NARZ_SKL "
                                        "WHERE NARZ_PK = :NARZ_PK GROUP BY 1"));
        st.bind(QStringLiteral("NARZ_PK"), assembledPk);
        st.execute();
        while (st.next())
            components.append(
                {st.value(0).toInt(), st.isNull(1) ? Decimal::fromInt(0) : st.value(1).value<Decimal>()});
    }
    ExplosionResult result;
    for (const auto& [component, quantity] : components) {
        const AllocationResult a = allocateIssueLines(tr, wydPk, component, magPk, valueRecords, quantity);
        if (!a.ok) {
            result.ok = false;
            result.failedComponent = component;
            break;
        }
        result.lines += a.lines;
    }
    return result;
}

int issueAssembledWithProcedure(Transaction& tr, int wydPk, int narzPk, std::optional<int> holdingLine)
{
    Statement st(tr, QStringLiteral("EXECUTE PROCEDURE WYD_SKL(:WYD_PK, :NARZ_PK, 1)"));
    st.bind(QStringLiteral("WYD_PK"), wydPk).bind(QStringLiteral("NARZ_PK"), narzPk);
    st.execute();
    const int added = st.next() && !st.isNull(0) ? st.value(0).toInt() : 0;
    if (added > 0 && holdingLine) {
        recountDeletedLinesAtCommit(tr);
        Statement del(tr, QStringLiteral("DELETE FROM WYDP WHERE WYDP_PK = :WYDP_PK"));
        del.bind(QStringLiteral("WYDP_PK"), *holdingLine);
        del.execute();
    }
    return added;
}

void makeReceiptLineItsOwnLot(Transaction& tr, int wydpPk)
{
    Statement st(tr, QStringLiteral("UPDATE WYDP SET WYDP_PK_ZAKUP = WYDP_PK WHERE WYDP_PK = :WYDP_PK "
                                    "AND WYDP_PK_ZAKUP IS NULL"));
    st.bind(QStringLiteral("WYDP_PK"), wydpPk);
    st.execute();
}

void setLotPrice(Transaction& tr, int wydpPk, const Decimal& price)
{
    makeReceiptLineItsOwnLot(tr, wydpPk);
    Statement line(tr, QStringLiteral("SELECT WYDP_PK_ZAKUP FROM WYDP WHERE WYDP_PK = :WYDP_PK"));
    line.bind(QStringLiteral("WYDP_PK"), wydpPk);
    line.execute();
    if (!line.next())
        throw DbError(QStringLiteral("Pozycja %1 nie istnieje.").arg(wydpPk));
    const int lot = line.value(0).toInt();
    line.close();
    Statement lotLines(tr, QStringLiteral("UPDATE WYDP SET CENA_ZAKUPU = :CENA WHERE WYDP_PK_ZAKUP = :LOT"));
    lotLines.bind(QStringLiteral("CENA"), dec(price)).bind(QStringLiteral("LOT"), lot);
    lotLines.execute();
}

void setReceiptPrice(Transaction& tr, int wydpPk, const Decimal& price)
{
    setLotPrice(tr, wydpPk, price);
    Statement record(tr, QStringLiteral("UPDATE NARZ SET CENA = :CENA WHERE NARZ_PK = "
                                        "(SELECT NARZ_PK FROM WYDP WHERE WYDP_PK = :WYDP_PK)"));
    record.bind(QStringLiteral("CENA"), dec(price)).bind(QStringLiteral("WYDP_PK"), wydpPk);
    record.execute();
}

void takeReceiptPricesIntoCards(Transaction& tr, int wydPk)
{
    // The price of each tool's latest line of the receipt (the one typed last), by key.
    QList<std::pair<int, QVariant>> prices;
    {
        Statement st(tr, QStringLiteral("SELECT P.NARZ_PK, P.CENA_ZAKUPU FROM WYDP P WHERE P.WYD_PK = :ID "
                                        "AND P.WYDP_PK = (SELECT MAX(Q.WYDP_PK) FROM WYDP Q WHERE "
                                        "Q.WYD_PK = P.WYD_PK AND Q.NARZ_PK = P.NARZ_PK) ORDER BY P.NARZ_PK"));
        st.bind(QStringLiteral("ID"), wydPk);
        st.execute();
        while (st.next())
            prices.append({st.value(0).toInt(), st.value(1)});
    }
    Statement record(tr, QStringLiteral("UPDATE NARZ SET CENA = :CENA WHERE NARZ_PK = :NARZ_PK AND CENA IS "
                                        "DISTINCT FROM :CENA"));
    for (const auto& [narzPk, price] : prices) {
        if (price.isNull())
            continue;
        record.bind(QStringLiteral("CENA"), price).bind(QStringLiteral("NARZ_PK"), narzPk);
        record.execute();
    }
}

QSet<int> deleteLineWithMirrors(Transaction& tr, int wydpPk)
{
    {
        // A rental line billed on a numbered invoice: the invoice would bill a line the document
        // no longer has, and could not be saved again.
        Statement billed(tr, QStringLiteral("SELECT FIRST 1 F.FAKTURA FROM FA_PO P JOIN FA_FA F ON F.FA_PK = "
                                            "P.FA_PK WHERE P.WYDP_PK = :ID AND F.NR > 0 ORDER BY F.FA_PK"));
        billed.bind(QStringLiteral("ID"), wydpPk);
        billed.execute();
        if (billed.next())
            throw stelmar::documents::DocumentRefused(QString::fromUtf8(stelmar::documents::kInvoicedLineKept)
                                                          .arg(billed.value(0).toString().trimmed()));
    }
    recountDeletedLinesAtCommit(tr);
    QSet<int> tools;
    QList<int> pending{wydpPk};
    QSet<int> seen;
    Statement read(
        tr, QStringLiteral("SELECT P.NARZ_PK, P.WYD_PK, W.WYD_LINK_PK, "
                           "(SELECT L.WYD_LINK_PK FROM WYD L WHERE L.WYD_PK = W.WYD_LINK_PK) "
                           "FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK WHERE P.WYDP_PK = :WYDP_PK"));
    Statement mirrors(
        tr, QStringLiteral("SELECT WYDP_PK FROM WYDP WHERE WYD_PK = :WYD_PK AND WYDP_LINK_PK = :LINK"));
    Statement del(tr, QStringLiteral("DELETE FROM WYDP WHERE WYDP_PK = :WYDP_PK"));
    while (!pending.isEmpty()) {
        const int key = pending.takeFirst();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        read.bind(QStringLiteral("WYDP_PK"), key);
        read.execute();
        if (!read.next())
            continue;
        tools.insert(read.value(0).toInt());
        QSet<int> linkedDocuments;
        for (int c = 2; c <= 3; ++c)
            if (!read.isNull(c) && read.value(c).toInt() != read.value(1).toInt())
                linkedDocuments.insert(read.value(c).toInt());
        read.close();
        for (const int doc : linkedDocuments) {
            mirrors.bind(QStringLiteral("WYD_PK"), doc).bind(QStringLiteral("LINK"), key);
            mirrors.execute();
            while (mirrors.next())
                pending.append(mirrors.value(0).toInt());
        }
        del.bind(QStringLiteral("WYDP_PK"), key);
        del.execute();
    }
    return tools;
}

// wydPk only supplies the tools and need not be the liquidation: createLiquidationFromReturn
// passes the return. Records outside magPk and tools without UNIKATOWE 'T' stay as they are.
void markUniqueToolsLiquidated(Transaction& tr, int wydPk, int magPk)
{
    // By key, tool by tool: an IN (subquery) would walk the cards of the whole warehouse.
    Statement st(tr, QStringLiteral("UPDATE NARZ SET ZLIKWIDOWANE = 'T' WHERE NARZ_PK = :NARZ_PK "
                                    "AND MAG_PK = :MAG_PK AND UNIKATOWE = 'T'"));
    for (const int narzPk : documentTools(tr, wydPk)) {
        st.bind(QStringLiteral("NARZ_PK"), narzPk).bind(QStringLiteral("MAG_PK"), magPk);
        st.execute();
    }
}

} // namespace stelmar::db::documents
