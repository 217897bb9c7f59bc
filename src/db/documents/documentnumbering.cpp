#include "db/documents/documentnumbering.h"

#include "core/documents/documentnumber.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/inspections/overduecheck.h"

#include <algorithm>
#include <stdexcept>

namespace stelmar::db::documents {

namespace {

// More conflicts than this in one save mean something else is wrong (a number taken by a
// document this transaction cannot see and never will): give up with the database's error.
constexpr int kMaxNumberConflicts = 1000;

// The part of a WYD row that numbering decides on. An empty number means DOKUMENT is NULL, which
// keeps an unnumbered document apart from one numbered 0.
struct HeaderState
{
    int magPk = 0;
    QDate data;
    std::optional<int> number;
    int year = 0;
};

HeaderState readHeader(Transaction& tr, int wydPk)
{
    Statement st(tr, QStringLiteral("SELECT MAG_PK, DATA, DOKUMENT, ROK FROM WYD WHERE WYD_PK = :ID"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    // Stopping here matters because an UPDATE with an unknown WYD_PK would simply match no row,
    // and the caller would report a number that no document carries.
    if (!st.next())
        throw DbError(QStringLiteral("Dokument %1 nie istnieje.").arg(wydPk));
    HeaderState h;
    h.magPk = st.value(0).toInt();
    h.data = st.value(1).toDate();
    if (!st.isNull(2))
        h.number = st.value(2).toInt();
    // A NULL ROK reads as 0. assignNumber falls back to this value when the header has no valid
    // date.
    h.year = st.value(3).toInt();
    return h;
}

// The strict form of findRodzajDok for callers that write the key into the header and so cannot go
// on without a row.
RodzajDokRow requireRodzajDok(Transaction& tr, const QString& rodzaj)
{
    const auto row = findRodzajDok(tr, rodzaj);
    if (!row)
        throw DbError(QStringLiteral("Brak rodzaju dokumentu %1 w tabeli RODZAJ_DOK.").arg(rodzaj));
    return *row;
}

// Gives the header the next free number of the series, retrying past numbers that other
// workstations saved in the meantime; a rental's contract then takes the same number.
NumberingResult assignNumber(Transaction& tr, int wydPk, const QString& code, int rodzajDokPk,
                             bool copyToNrRozchodu, bool rentalContract)
{
    const HeaderState h = readHeader(tr, wydPk);
    // The date decides the series, not the stored ROK: a header with ROK 2009 and a date in
    // January 2010 is numbered in 2010, and the UPDATE below brings ROK into line.
    const int year = h.data.isValid() ? h.data.year() : h.year;
    NumberingResult result;
    result.year = year;
    // Starting at 0 lets the first pass take what the series offers. With a largest number of 14
    // the first try is 15; if 15 is refused and the query still answers 15, the second pass takes
    // max(16, 15) = 16.
    int candidate = 0;
    for (;;) {
        // A snapshot transaction does not see the other save's number: never try one twice.
        candidate = std::max(candidate + 1, nextDocumentNumber(tr, h.magPk, code, year));
        Statement st(tr,
                     QStringLiteral("UPDATE WYD SET DOKUMENT = :NR, ROK = :ROK, RODZAJ = :RODZAJ, "
                                    "RODZAJ_DOK_PK = :RODZAJ_DOK_PK, NR_DAWNY = NULL%1 WHERE WYD_PK = :ID")
                         .arg(copyToNrRozchodu ? QStringLiteral(", NR_ROZCHODU = :NR_TEKST") : QString()));
        st.bind(QStringLiteral("NR"), candidate)
            .bind(QStringLiteral("ROK"), year)
            .bind(QStringLiteral("RODZAJ"), code)
            .bind(QStringLiteral("RODZAJ_DOK_PK"), rodzajDokPk)
            .bind(QStringLiteral("ID"), wydPk);
        // The parameter is in the SQL text only when NR_ROZCHODU was added to it, so the bind
        // follows the same condition.
        if (copyToNrRozchodu)
            st.bind(QStringLiteral("NR_TEKST"), QString::number(candidate));
        try {
            // Success leaves the loop. Of the errors, a unique violation or a lock conflict counts
            // as a conflict and leads to another pass; any other error is rethrown uncounted,
            // because the || stops before the increment. Conflict 1000 still retries, conflict
            // 1001 is rethrown.
            st.execute();
            break;
        } catch (const DbError& e) {
            // The failed statement is undone on its own; the transaction goes on.
            if (!(e.isUniqueViolation() || e.isLockConflict()) || ++result.conflicts > kMaxNumberConflicts)
                throw;
        }
    }
    // Done after the loop so that the contract gets the accepted number and not a refused
    // candidate.
    if (rentalContract) {
        Statement st(tr, QStringLiteral("UPDATE NAJEM_UMOWY SET NUMER_UMOWY = :NR WHERE WYD_PK = :ID"));
        st.bind(QStringLiteral("NR"), candidate).bind(QStringLiteral("ID"), wydPk);
        st.execute();
    }
    result.number = candidate;
    return result;
}

} // namespace

// A code without a row is an ordinary answer here: createHeader then leaves the key empty, while
// requireRodzajDok turns it into an error.
std::optional<RodzajDokRow> findRodzajDok(Transaction& tr, const QString& rodzaj)
{
    Statement st(tr, QStringLiteral("SELECT FIRST 1 RODZAJ_DOK_PK, CO FROM RODZAJ_DOK WHERE RODZAJ = :RODZAJ "
                                    "ORDER BY RODZAJ_DOK_PK"));
    st.bind(QStringLiteral("RODZAJ"), rodzaj);
    st.execute();
    if (!st.next())
        return std::nullopt;
    return RodzajDokRow{st.value(0).toInt(), st.value(1).toString().trimmed()};
}

int nextDocumentNumber(Transaction& tr, int magPk, const QString& code, int year)
{
    Statement st(tr,
                 QStringLiteral("SELECT MAX(DOKUMENT) FROM WYD WHERE MAG_PK = :MAG_PK AND RODZAJ = :RODZAJ "
                                "AND ROK = :ROK"));
    st.bind(QStringLiteral("MAG_PK"), magPk)
        .bind(QStringLiteral("RODZAJ"), code)
        .bind(QStringLiteral("ROK"), year);
    st.execute();
    // MAX over no rows still returns one row holding NULL, so the null test is what detects an
    // empty series. Gaps are not filled: numbers 1, 2 and 5 give 6.
    if (!st.next() || st.isNull(0))
        return 1;
    return st.value(0).toInt() + 1;
}

QString documentDisplayNumber(Transaction& tr, int wydPk)
{
    // The joins are inner, so a header whose RODZAJ_DOK or MAG row is absent also yields the empty
    // string.
    Statement st(tr, QStringLiteral("SELECT D.CO, W.DOKUMENT, W.ROK, M.NR FROM WYD W "
                                    "JOIN RODZAJ_DOK D ON D.RODZAJ_DOK_PK = W.RODZAJ_DOK_PK "
                                    "JOIN MAG M ON M.MAG_PK = W.MAG_PK WHERE W.WYD_PK = :ID"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    if (!st.next())
        return {};
    stelmar::documents::DocumentNumberParts parts;
    parts.prefix = st.value(0).toString();
    if (!st.isNull(1))
        parts.number = st.value(1).toInt();
    parts.year = st.value(2).toInt();
    parts.warehouseNr = st.value(3).toInt();
    return stelmar::documents::documentDisplayNumber(parts);
}

NumberingResult numberDocument(Transaction& tr, int wydPk, const DocumentKind& kind)
{
    const RodzajDokRow row = requireRodzajDok(tr, kind.rodzajDok);
    const HeaderState h = readHeader(tr, wydPk);
    // A numbered document reports its stored ROK, even when its date has since moved to another
    // year; number and year stay the pair that was saved.
    if (h.number) {
        Statement st(tr, QStringLiteral("UPDATE WYD SET RODZAJ_DOK_PK = :RODZAJ_DOK_PK WHERE WYD_PK = :ID"));
        st.bind(QStringLiteral("RODZAJ_DOK_PK"), row.key).bind(QStringLiteral("ID"), wydPk);
        st.execute();
        NumberingResult kept;
        kept.number = *h.number;
        kept.year = h.year;
        kept.kept = true;
        return kept;
    }
    // Whether the contract is numbered too follows from the kind showing the contract field.
    return assignNumber(tr, wydPk, kind.code, row.key, kind.copiesToNrRozchodu,
                        kind.shows(stelmar::documents::FieldUmowa));
}

NumberingResult numberDerivedDocument(Transaction& tr, int wydPk, const QString& code, int rodzajDokPk,
                                      bool copyToNrRozchodu)
{
    return assignNumber(tr, wydPk, code, rodzajDokPk, copyToNrRozchodu, false);
}

int assignOtOnNumbers(Transaction& tr, int wydPk, int workingYear)
{
    // Lines of the document whose tool stands on exactly one line of the other documents.
    Statement lines(tr, QStringLiteral("SELECT P.WYDP_PK, G.SRODEK_TRWALY FROM WYDP P "
                                       "JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
                                       "JOIN GRUPA G ON G.GRUPA_PK = N.GRUPA_PK "
                                       "WHERE P.WYD_PK = :WYD_PK AND (SELECT COUNT(*) FROM WYDP O "
                                       "WHERE O.NARZ_PK = P.NARZ_PK AND O.WYD_PK <> P.WYD_PK) = 1 "
                                       "ORDER BY P.WYDP_PK + 0"));
    lines.bind(QStringLiteral("WYD_PK"), wydPk);
    lines.execute();
    // The query is read to its end before the first UPDATE, because the loop below changes the
    // same table it reads from.
    QList<std::pair<int, bool>> toNumber;
    while (lines.next())
        toNumber.append({lines.value(0).toInt(), lines.value(1).toString() == QLatin1String("T")});
    int numbered = 0;
    for (const auto& [line, fixedAsset] : toNumber) {
        // A column name cannot be a bound parameter, so it is put into the text; it comes from
        // these two literals and not from data.
        const QString column = fixedAsset ? QStringLiteral("NR_OT") : QStringLiteral("NR_ON");
        Statement max(tr,
                      QStringLiteral("SELECT MAX(P.%1) FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK "
                                     "JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
                                     "JOIN GRUPA G ON G.GRUPA_PK = N.GRUPA_PK "
                                     "WHERE W.ROK = :ROK AND %2")
                          .arg(column, fixedAsset ? QStringLiteral("G.SRODEK_TRWALY = 'T'")
                                                  : QStringLiteral("G.SRODEK_TRWALY IS DISTINCT FROM 'T'")));
        // The maximum is read again for each line because the previous UPDATE may have raised it.
        // With a largest NR_OT of 7, two fixed-asset lines get 8 and 9, given that the document's
        // own ROK is workingYear.
        max.bind(QStringLiteral("ROK"), workingYear);
        max.execute();
        const int next = max.next() && !max.isNull(0) ? max.value(0).toInt() + 1 : 1;
        Statement set(tr, QStringLiteral("UPDATE WYDP SET %1 = :NR WHERE WYDP_PK = :ID").arg(column));
        set.bind(QStringLiteral("NR"), next).bind(QStringLiteral("ID"), line);
        set.execute();
        ++numbered;
    }
    return numbered;
}

NumberingResult turnReservationIntoIssue(Transaction& tr, int wydPk)
{
    const DocumentKind* issue = stelmar::documents::findDocumentKind(QStringLiteral("WYDANIE"));
    const RodzajDokRow row = requireRodzajDok(tr, issue->rodzajDok);
    // The issue hands the reserved tools over: an instrument past its control date stops it.
    if (const QString refusal = inspections::overdueLinesRefusal(tr, wydPk); !refusal.isEmpty())
        throw DbError(refusal);
    // The reservation's number goes: the issue series gives the new one.
    Statement clear(tr, QStringLiteral("UPDATE WYD SET DOKUMENT = NULL WHERE WYD_PK = :ID AND RODZAJ = 'R'"));
    clear.bind(QStringLiteral("ID"), wydPk);
    clear.execute();
    if (clear.rowsAffected() != 1)
        throw DbError(QStringLiteral("Dokument %1 nie jest rezerwacją.").arg(wydPk));
    return assignNumber(tr, wydPk, issue->code, row.key, false, false);
}

HeaderDraft createHeader(Transaction& tr, const DocumentKind& kind, const QVariant& operatorPk,
                         const QDate& today)
{
    if (!kind.editorKind)
        throw std::invalid_argument("not a kind of the document screen: " + kind.name.toStdString());
    HeaderDraft d;
    // Generator values are not rolled back in Firebird, so a draft that is dropped leaves a gap in
    // the keys.
    d.wydPk = int(nextGeneratorValue(tr, QStringLiteral("GEN_WYD_PK")));
    d.operatorPk = operatorPk;
    d.rozchod = kind.rozchodFlag();
    d.rodzaj = kind.code;
    // A missing row does not stop the draft; the key stays empty and numberDocument raises the
    // error when the document is numbered.
    if (const auto row = findRodzajDok(tr, kind.rodzajDok))
        d.rodzajDokPk = row->key;
    if (kind.name == QLatin1String("LIKWIDACJA")) {
        Statement st(tr, QStringLiteral("SELECT FIRST 1 KONT_PK, NAZWA FROM KONT WHERE AKTYWNY = 'T' "
                                        "AND NAZWA STARTING WITH 'LIKWIDACJA' ORDER BY KONT_PK"));
        st.execute();
        // Without a matching contractor the party stays empty and the draft is still returned.
        if (st.next()) {
            d.kontPk = st.value(0);
            d.kontName = st.value(1).toString();
        }
    } else if (kind.shows(stelmar::documents::FieldDoMag)) {
        d.kontPk = -1;
    }
    d.data = today;
    d.termin = today;
    return d;
}

void insertHeader(Transaction& tr, const HeaderDraft& d, int magPk)
{
    // ROK comes from the draft's date, which must be valid: the year of an invalid QDate is 0.
    // kontName is not stored, the row keeps just the party's key.
    Statement st(
        tr, QStringLiteral("INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, RODZAJ_DOK_PK, MAG_PK, ROK, KONT_PK, "
                           "DATA, TERMIN, EZT, KOSZT_UBOCZNY, OPER_WPR_PK) VALUES (:WYD_PK, :ROZCHOD, "
                           ":RODZAJ, :RODZAJ_DOK_PK, :MAG_PK, :ROK, :KONT_PK, :DATA, :TERMIN, :EZT, "
                           ":KOSZT_UBOCZNY, :OPER_WPR_PK)"));
    st.bind(QStringLiteral("WYD_PK"), d.wydPk)
        .bind(QStringLiteral("ROZCHOD"), d.rozchod)
        .bind(QStringLiteral("RODZAJ"), d.rodzaj)
        .bind(QStringLiteral("RODZAJ_DOK_PK"), d.rodzajDokPk)
        .bind(QStringLiteral("MAG_PK"), magPk)
        .bind(QStringLiteral("ROK"), d.data.year())
        .bind(QStringLiteral("KONT_PK"), d.kontPk)
        .bind(QStringLiteral("DATA"), d.data)
        .bind(QStringLiteral("TERMIN"), d.termin)
        .bind(QStringLiteral("EZT"), d.ezt)
        .bind(QStringLiteral("KOSZT_UBOCZNY"), d.kosztUboczny)
        .bind(QStringLiteral("OPER_WPR_PK"), d.operatorPk);
    st.execute();
}

} // namespace stelmar::db::documents
