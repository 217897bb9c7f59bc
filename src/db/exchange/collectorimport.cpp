#include "db/exchange/collectorimport.h"

#include "core/documents/documentkinds.h"
#include "core/documents/stockrules.h"
#include "core/exchange/collectorexport.h"
#include "core/exchange/collectormodel.h"
#include "db/dataset/dataset.h"
#include "db/documents/documentlines.h"
#include "db/documents/returns.h"
#include "db/documents/stock.h"
#include "db/firebird/savepoint.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QHash>
#include <QSet>

namespace stelmar::db::exchange {

namespace {

using stelmar::documents::DocumentRefused;
using stelmar::exchange::ReviewRow;

// The barcode column holds 20 characters: a longer reading names no tool.
constexpr int kBarcodeLength = 20;

struct Record
{
    int narzPk = 0;
    QString index;
    QString name;
};

// What the warehouse's records say about each code: the smallest record that is not liquidated,
// and whether liquidated ones carry it.
struct CodeMatch
{
    std::optional<Record> record;
    bool liquidated = false;
};

bool isLiquidated(const Statement& st, int column)
{
    return !st.isNull(column) && st.value(column).toString().trimmed() == u"T";
}

// One pass over the warehouse's records: the codes are compared in upper case on both sides, which
// no index of the barcode answers, and one read of the warehouse costs less than a scan per code.
QHash<QString, CodeMatch> matchCodes(Transaction& tr, int magPk, const QSet<QString>& codes)
{
    QHash<QString, CodeMatch> matches;
    if (codes.isEmpty())
        return matches;
    Statement st(tr,
                 QStringLiteral("SELECT N.NARZ_PK, N.BARCODE, N.ZLIKWIDOWANE, N.INDEKS, N.NAZWA FROM NARZ N "
                                "WHERE N.MAG_PK = :MAG_PK AND N.BARCODE > ''"));
    st.bind(QStringLiteral("MAG_PK"), magPk);
    st.execute();
    while (st.next()) {
        const QString code = st.value(1).toString().trimmed().toUpper();
        if (!codes.contains(code))
            continue;
        CodeMatch& m = matches[code];
        if (isLiquidated(st, 2)) {
            m.liquidated = true;
            continue;
        }
        const int key = st.value(0).toInt();
        if (!m.record || key < m.record->narzPk)
            m.record = Record{key, st.value(3).toString(), st.value(4).toString()};
    }
    return matches;
}

// A record of the warehouse that is not liquidated, by key.
std::optional<Record> recordOfWarehouse(Transaction& tr, int narzPk, int magPk)
{
    Statement st(
        tr, QStringLiteral("SELECT NARZ_PK, INDEKS, NAZWA, ZLIKWIDOWANE FROM NARZ WHERE NARZ_PK = :NARZ_PK "
                           "AND MAG_PK = :MAG_PK"));
    st.bind(QStringLiteral("NARZ_PK"), narzPk).bind(QStringLiteral("MAG_PK"), magPk);
    st.execute();
    if (!st.next() || isLiquidated(st, 3))
        return std::nullopt;
    return Record{narzPk, st.value(1).toString(), st.value(2).toString()};
}

// What the allocation can take of a record: its lots in stock with value records, else its stock.
Decimal issuableStock(Transaction& tr, int narzPk, int magPk, bool valueRecords)
{
    if (!valueRecords)
        return documents::toolStock(tr, narzPk);
    Decimal sum;
    for (const auto& lot : documents::lotsInStock(tr, narzPk, magPk))
        sum += lot.stock;
    return sum;
}

// What the return's party still holds of each tool on this return and is not yet returning.
QHash<int, Decimal> returnable(Transaction& tr, int wydPk)
{
    QHash<int, Decimal> left;
    for (const documents::OutstandingLoan& r : documents::outstandingLoans(tr, wydPk)) {
        const Decimal rest = r.outstanding() - r.zwraca;
        left[r.narzPk] += rest > Decimal() ? rest : Decimal();
    }
    return left;
}

void setRecord(ReviewRow& row, const std::optional<Record>& record, bool liquidated)
{
    row.narzPk = record ? std::optional<int>(record->narzPk) : std::nullopt;
    row.index = record ? record->index : QString();
    row.name = record ? record->name : QString();
    row.liquidated = !record && liquidated;
}

// The tools of the rows found again and their facts read, then the review rules.
void lookUp(Transaction& tr, const CollectorDocument& doc, QList<ReviewRow>& rows, bool valueRecords)
{
    QSet<QString> codes;
    for (const ReviewRow& r : rows)
        if (!r.toolPicked && r.barcode.size() <= kBarcodeLength && !r.barcode.isEmpty())
            codes.insert(r.barcode);
    const QHash<QString, CodeMatch> matches = matchCodes(tr, doc.magPk, codes);
    for (ReviewRow& r : rows) {
        if (r.toolPicked) {
            if (r.narzPk)
                setRecord(r, recordOfWarehouse(tr, *r.narzPk, doc.magPk), false);
            continue;
        }
        const CodeMatch m = matches.value(r.barcode);
        setRecord(r, m.record, m.liquidated);
    }
    QHash<int, Decimal> stock;
    QHash<int, Decimal> lent;
    if (doc.isReturn())
        lent = returnable(tr, doc.wydPk);
    for (ReviewRow& r : rows) {
        if (!r.narzPk)
            continue;
        if (doc.isReturn()) {
            r.lent = lent.contains(*r.narzPk);
            r.stock = lent.value(*r.narzPk);
            continue;
        }
        auto it = stock.constFind(*r.narzPk);
        if (it == stock.cend())
            it = stock.insert(*r.narzPk, issuableStock(tr, *r.narzPk, doc.magPk, valueRecords));
        r.stock = *it;
    }
    stelmar::exchange::reviewRows(rows, doc.isReturn());
}

// The returned quantity added to the tool's outstanding-loan rows (`loans`, read once for the whole
// "Zapisz" and kept up to date here) in their order, each row at most up to what it has
// outstanding. False (nothing written) when they cannot take it all.
bool addReturnedQuantity(Transaction& tr, const CollectorDocument& doc,
                         QList<documents::OutstandingLoan>& loans, const Decimal& quantity)
{
    QList<Decimal> room;
    for (const documents::OutstandingLoan& r : loans) {
        const Decimal rest = r.outstanding() - r.zwraca;
        room.append(rest > Decimal() ? rest : Decimal());
    }
    const auto parts = stelmar::documents::distributeReturnQuantity(room, quantity);
    if (!parts.complete())
        return false;
    for (qsizetype i = 0; i < loans.size(); ++i) {
        if (parts.returning.at(i).isZero())
            continue;
        const Decimal returning = loans[i].zwraca + parts.returning.at(i);
        if (!documents::setReturnQuantity(tr, loans[i].key, returning))
            return false;
        loans[i].zwraca = returning;
        documents::applyUniqueToolDays(tr, loans[i].key, doc.date);
    }
    return true;
}

QString changedMeanwhile(const ReviewRow& row)
{
    return QStringLiteral("Nie zapisano odczytów z kolektora: stan narzędzia %1 %2 (kod %3) zmienił się w "
                          "międzyczasie. Tabela została sprawdzona ponownie.")
        .arg(row.index.trimmed(), row.name.trimmed(), row.barcode);
}

} // namespace

CollectorDocument collectorDocument(Transaction& tr, int wydPk)
{
    Statement st(tr, QStringLiteral("SELECT RODZAJ, MAG_PK, DATA, KONT_PK, MIEJSCE_PK, DOKUMENT FROM WYD "
                                    "WHERE WYD_PK = :WYD_PK"));
    st.bind(QStringLiteral("WYD_PK"), wydPk);
    st.execute();
    if (!st.next())
        throw DocumentRefused(
            QStringLiteral("Dokumentu nie ma jeszcze w bazie: zatwierdź jego nagłówek i wczytaj "
                           "odczyty z kolektora ponownie."));
    const auto* kind = stelmar::documents::findDocumentKindByCode(st.value(0).toString().trimmed());
    if (!kind || !stelmar::exchange::collectorServesKind(kind->name))
        throw DocumentRefused(
            QStringLiteral("Odczyty z kolektora dopisuje się tylko do wydań, korekt zakupu, "
                           "likwidacji, wydań do zużycia i zwrotów."));
    CollectorDocument doc;
    doc.wydPk = wydPk;
    doc.kindName = kind->name;
    doc.magPk = st.value(1).toInt();
    doc.date = st.value(2).toDate();
    doc.kontPk = st.value(3).toInt();
    if (!st.isNull(4))
        doc.miejscePk = st.value(4).toInt();
    const bool numbered = !st.isNull(5);
    st.close();
    if (doc.isReturn()) {
        if (numbered)
            throw DocumentRefused(
                QStringLiteral("Zwrot jest już zapisany: odczyty z kolektora dopisuje się tylko "
                               "do nowego zwrotu."));
        documents::loadOutstandingLoans(tr, wydPk, doc.kontPk, doc.magPk, doc.miejscePk);
    }
    return doc;
}

QList<ReviewRow> reviewCollectorReadings(Transaction& tr, const CollectorDocument& doc,
                                         const QList<stelmar::exchange::ReadingGroup>& groups,
                                         bool valueRecords)
{
    QList<ReviewRow> rows;
    rows.reserve(groups.size());
    for (const auto& g : groups) {
        ReviewRow r;
        r.barcode = g.barcode;
        r.readings = g.readings;
        r.quantity = g.quantity;
        r.quantityValid = !g.badQuantity;
        rows.append(r);
    }
    lookUp(tr, doc, rows, valueRecords);
    return rows;
}

bool setReviewTool(Transaction& tr, const CollectorDocument& doc, QList<ReviewRow>& rows, qsizetype row,
                   int narzPk, bool valueRecords)
{
    const auto record = recordOfWarehouse(tr, narzPk, doc.magPk);
    if (!record || row < 0 || row >= rows.size())
        return false;
    rows[row].toolPicked = true;
    rows[row].operatorUnticked = false;
    setRecord(rows[row], record, false);
    lookUp(tr, doc, rows, valueRecords);
    return true;
}

void refreshReview(Transaction& tr, const CollectorDocument& doc, QList<ReviewRow>& rows, bool valueRecords)
{
    lookUp(tr, doc, rows, valueRecords);
}

CollectorApplyResult applyCollectorReview(Transaction& tr, const CollectorDocument& doc,
                                          QList<ReviewRow>& rows, bool valueRecords)
{
    CollectorApplyResult result;
    stelmar::exchange::reviewRows(rows, doc.isReturn()); // the ticks follow the rows as they are now
    const QList<ReviewRow> toSave = stelmar::exchange::rowsToSave(rows);
    if (toSave.isEmpty()) {
        result.refusal = QStringLiteral("Żaden odczyt nie jest zaznaczony do zapisu.");
        return result;
    }
    auto refuse = [&](const ReviewRow& row) {
        lookUp(tr, doc, rows, valueRecords);
        result.lines.clear();
        result.refusal = changedMeanwhile(row);
        return result;
    };
    // The rows are the caller's: what may be stored is decided here. A row saves a quantity of a
    // record of the document's warehouse that is not liquidated; the stock (or what is outstanding)
    // is checked by the allocation itself, against the database as it is now.
    Statement record(
        tr, QStringLiteral("SELECT ZLIKWIDOWANE FROM NARZ WHERE NARZ_PK = :NARZ_PK AND MAG_PK = :MAG_PK"));
    for (const ReviewRow& r : toSave) {
        if (!r.narzPk || !r.quantityValid || r.quantity <= Decimal() ||
            stelmar::exchange::readingQuantity(r.quantity.toString()) != r.quantity)
            return refuse(r);
        record.bind(QStringLiteral("NARZ_PK"), *r.narzPk).bind(QStringLiteral("MAG_PK"), doc.magPk);
        record.execute();
        const bool usable = record.next() && !isLiquidated(record, 0);
        record.close();
        if (!usable)
            return refuse(r);
    }
    QHash<int, QList<documents::OutstandingLoan>> loans;
    if (doc.isReturn())
        for (const documents::OutstandingLoan& l : documents::outstandingLoans(tr, doc.wydPk))
            loans[l.narzPk].append(l);

    Savepoint savepoint(tr, QStringLiteral("ODCZYTY_KOLEKTORA"));
    Statement insert(tr, QStringLiteral("INSERT INTO IMPORT_KOLEKTOR (WYD_PK, BARCODE, ILOSC, NAZWA) "
                                        "VALUES (:WYD_PK, :BARCODE, :ILOSC, :NAZWA)"));
    for (const ReviewRow& r : toSave) {
        insert.bind(QStringLiteral("WYD_PK"), doc.wydPk)
            .bind(QStringLiteral("BARCODE"), r.barcode.left(kBarcodeLength))
            .bind(QStringLiteral("ILOSC"), stelmar::exchange::plainNumber(r.quantity))
            .bind(QStringLiteral("NAZWA"), r.name.left(100));
        insert.execute();
    }
    for (const ReviewRow& r : toSave) {
        bool applied = false;
        if (doc.isReturn()) {
            applied = addReturnedQuantity(tr, doc, loans[*r.narzPk], r.quantity);
        } else {
            const auto a =
                documents::allocateIssueLines(tr, doc.wydPk, *r.narzPk, doc.magPk, valueRecords, r.quantity);
            applied = a.ok;
            result.lines += a.lines;
        }
        if (!applied) {
            savepoint.rollback();
            return refuse(r);
        }
    }
    savepoint.release();
    result.ok = true;
    result.savedRows = int(toSave.size());
    return result;
}

Dataset* createCollectorToolPicker(Transaction& tr, const CollectorDocument& doc, QObject* parent)
{
    auto* ds = new Dataset(tr, parent);
    ds->setObjectName(QStringLiteral("qrNarzKolektor"));
    if (doc.isReturn()) {
        ds->setSelectSql(
            QStringLiteral("SELECT N.BARCODE, N.NAZWA, N.OPIS, N.INDEKS, Z.WYDANO - Z.ZWROCONO AS WYDANO, "
                           "Z.ZWRACA, Z.NARZ_PK, "
                           "Z.WYDP_ZWROT_PK FROM WYDP_ZWROT Z JOIN NARZ N ON N.NARZ_PK = Z.NARZ_PK "
                           "WHERE Z.ZWROT_WYD_PK = :WYD_PK ORDER BY N.NAZWA"));
        ds->setParam(QStringLiteral("WYD_PK"), doc.wydPk);
        ds->setKeyColumn(QStringLiteral("WYDP_ZWROT_PK"));
    } else {
        ds->setSelectSql(
            QStringLiteral("SELECT N.BARCODE, N.NAZWA, N.OPIS, N.INDEKS, N.STAN_AKT, N.NARZ_PK FROM NARZ N "
                           "WHERE N.MAG_PK = :MAG_PK AND N.ZLIKWIDOWANE IS DISTINCT FROM 'T' AND N.SKLADANE "
                           "IS DISTINCT FROM 'T' "
                           "ORDER BY N.NAZWA"));
        ds->setParam(QStringLiteral("MAG_PK"), doc.magPk);
        ds->setKeyColumn(QStringLiteral("NARZ_PK"));
    }
    ds->setReadOnly(true);
    const std::tuple<const char*, const char*, int> titles[] = {
        {"BARCODE", "Kod kreskowy", 120}, {"NAZWA", "Nazwa", 300},  {"OPIS", "Opis", 160},
        {"INDEKS", "Indeks", 110},        {"STAN_AKT", "Stan", 70}, {"WYDANO", "Wypożyczono", 90},
        {"ZWRACA", "Zwraca", 70},         {"NARZ_PK", "", -1},      {"WYDP_ZWROT_PK", "", -1}};
    for (const auto& [column, title, width] : titles)
        ds->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title), width);
    return ds;
}

} // namespace stelmar::db::exchange
