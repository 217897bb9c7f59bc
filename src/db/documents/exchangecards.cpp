#include "db/documents/exchangecards.h"

#include "core/documents/stockrules.h"
#include "db/dataset/dataset.h"
#include "db/documents/documentnumbering.h"
#include "db/documents/documentsave.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/inspections/overduecheck.h"

#include <QDate>
#include <tuple>

namespace stelmar::db::documents {

namespace {

// Turns a null or invalid value into a default Decimal. The printout needs this because its outer
// join gives a null price for a card without a line.
Decimal dec(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? v.value<Decimal>() : Decimal();
}

} // namespace

// Codes are compared with their case, so "n" is as unknown as an empty code and both give an empty
// text. exchangeCardRefusal relies on that empty result to tell valid codes from others, so a code
// added here is accepted there as well.
QString damageKindText(const QString& code)
{
    // Blanks around the code are dropped first, so "N " counts as "N".
    const QString c = code.trimmed();
    if (c == QLatin1String("N"))
        return QStringLiteral("Zużycie naturalne");
    if (c == QLatin1String("S"))
        return QStringLiteral("Uszkodzenie z powodu winy sprzętu");
    if (c == QLatin1String("P"))
        return QStringLiteral("Uszkodzenie z winy pracownika");
    return {};
}

ExchangeCardDatasets createExchangeCardDatasets(Transaction& tr, QObject* parent, int magPk, int workingYear)
{
    ExchangeCardDatasets r;

    auto* cards = new Dataset(tr, parent);
    cards->setObjectName(QStringLiteral("qrExchangeCards"));
    cards->setSelectSql(QStringLiteral(
        "SELECT W.WYD_PK, W.DOKUMENT, W.NR_PRZYCHODU, W.DATA, W.RODZAJ_ZNISZCZENIA, W.KONT_PK, "
        "P.ROZCHOD AS WYDP_ROZCHOD, P.CENA_ZAKUPU, P.NARZ_PK AS WYDP_NARZ_PK, P.WYDP_PK_ZAKUP, "
        "K.ID, K.NAZWA AS NAZWISKO, WY.NAZWA AS WYDZIAL, S.NAZWA AS STANOWISKOROB, "
        "TRIM(N.NAZWA || ' ' || COALESCE(N.OPIS, '')) AS NARZ_NAZWA, N.INDEKS AS NARZ_INDEKS, N.JM AS "
        "NARZ_JM, "
        "W.CEL, W.NAZWA_WYROBU, W.KOSZT_UBOCZNY, W.ROK, W.ROZCHOD, W.RODZAJ_DOK_PK, W.MAG_PK, W.TERMIN, "
        "W.RODZAJ, W.MIEJSCE_PK "
        "FROM WYD W "
        "LEFT JOIN WYDP P ON P.WYD_PK = W.WYD_PK "
        "LEFT JOIN KONT K ON K.KONT_PK = W.KONT_PK "
        "LEFT JOIN WYDZIAL WY ON WY.WYDZIAL_PK = K.WYDZIAL_PK "
        "LEFT JOIN STANOWISKOROB S ON S.STANOWISKOROB_PK = K.STANOWISKOROB_PK "
        "LEFT JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
        "WHERE W.RODZAJ = :RODZAJ AND W.MAG_PK = :MAG_PK AND W.ROK = :ROK ORDER BY W.DOKUMENT"));
    cards->setParam(QStringLiteral("RODZAJ"), QString::fromLatin1(kExchangeCardCode));
    cards->setParam(QStringLiteral("MAG_PK"), magPk);
    cards->setParam(QStringLiteral("ROK"), workingYear);
    cards->setKeyColumn(QStringLiteral("WYD_PK"));
    cards->setGenerator(QStringLiteral("GEN_WYD_PK"));
    cards->setTableName(QStringLiteral("WYD"));
    cards->setInsertSql(QStringLiteral(
        "INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, DOKUMENT, KONT_PK, DATA, TERMIN, CEL, NR_PRZYCHODU, "
        "NAZWA_WYROBU, MIEJSCE_PK, RODZAJ_DOK_PK, MAG_PK, ROK, KOSZT_UBOCZNY, RODZAJ_ZNISZCZENIA) "
        "VALUES (:WYD_PK, :ROZCHOD, :RODZAJ, :DOKUMENT, :KONT_PK, :DATA, :TERMIN, :CEL, :NR_PRZYCHODU, "
        ":NAZWA_WYROBU, :MIEJSCE_PK, :RODZAJ_DOK_PK, :MAG_PK, :ROK, :KOSZT_UBOCZNY, :RODZAJ_ZNISZCZENIA)"));
    cards->setUpdateSql(QStringLiteral(
        "UPDATE WYD SET DOKUMENT = :DOKUMENT, KONT_PK = :KONT_PK, DATA = :DATA, CEL = :CEL, "
        "NR_PRZYCHODU = :NR_PRZYCHODU, NAZWA_WYROBU = :NAZWA_WYROBU, MIEJSCE_PK = :MIEJSCE_PK, ROK = :ROK, "
        "KOSZT_UBOCZNY = :KOSZT_UBOCZNY, RODZAJ_ZNISZCZENIA = :RODZAJ_ZNISZCZENIA WHERE WYD_PK = "
        ":OLD_WYD_PK"));
    cards->setDeleteFunction([](Transaction& t, const DatasetRow& row) {
        for (const char* sql :
             {"DELETE FROM WYDP WHERE WYD_PK = :WYD_PK", "DELETE FROM WYD WHERE WYD_PK = :WYD_PK"}) {
            Statement st(t, QString::fromLatin1(sql));
            st.bind(QStringLiteral("WYD_PK"), row.value(QStringLiteral("WYD_PK")));
            st.execute();
        }
    });
    cards->setUpperCaseColumns({QStringLiteral("CEL")});
    cards->setDeleteConfirmation(QString::fromUtf8(kExchangeCardDeleteQuestion));
    const std::tuple<const char*, const char*> titles[] = {{"DOKUMENT", "Dokument"},
                                                           {"NR_PRZYCHODU", "Dokument dodatkowy"},
                                                           {"DATA", "Data dokumentu"},
                                                           {"RODZAJ_ZNISZCZENIA", "Rodzaj zniszczenia"},
                                                           {"NAZWISKO", "Nazwisko pracownika"},
                                                           {"NARZ_NAZWA", "Nazwa narzędzia"},
                                                           {"NARZ_INDEKS", "Indeks narzędzia"},
                                                           {"NARZ_JM", "JM"},
                                                           {"CEL", "Przyczyna zużycia"},
                                                           {"NAZWA_WYROBU", "Obciążyć kosztami"},
                                                           {"KOSZT_UBOCZNY", "Obciążyc sumą"},
                                                           {"WYDZIAL", "Wydział"},
                                                           {"STANOWISKOROB", "Stanowisko robocze"},
                                                           {"WYDP_ROZCHOD", "Ilość sztuk"}};
    for (const auto& [column, title] : titles)
        cards->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title));
    r.qrExchangeCards = cards;

    auto* kont = new Dataset(tr, parent);
    kont->setObjectName(QStringLiteral("qrKont"));
    kont->setSelectSql(QStringLiteral(
        "SELECT K.NAZWA, G.NAZWA AS GRUPA, WY.NAZWA AS WYDZIAL_2, S.NAZWA AS STANOWISKOROB_2, K.KONT_PK, "
        "K.ID, K.NIP, K.ULICA, K.KOD_POCZT, K.MIASTO FROM KONT K "
        "LEFT JOIN GRP_KONT G ON G.GRP_KONT_PK = K.GRP_KONT_FK "
        "LEFT JOIN WYDZIAL WY ON WY.WYDZIAL_PK = K.WYDZIAL_PK "
        "LEFT JOIN STANOWISKOROB S ON S.STANOWISKOROB_PK = K.STANOWISKOROB_PK "
        "WHERE K.AKTYWNY = 'T' ORDER BY K.NAZWA"));
    kont->setKeyColumn(QStringLiteral("KONT_PK"));
    kont->setReadOnly(true);
    const std::tuple<const char*, const char*, int> kontTitles[] = {{"NAZWA", "Nazwa", 260},
                                                                    {"GRUPA", "Grupa", 120},
                                                                    {"WYDZIAL_2", "Wydział", 120},
                                                                    {"STANOWISKOROB_2", "Stanowisko", 120},
                                                                    {"KONT_PK", "", -1},
                                                                    {"ID", "Nr ewidencyjny", 0},
                                                                    {"NIP", "NIP", 0},
                                                                    {"ULICA", "Ulica", 0},
                                                                    {"KOD_POCZT", "Kod", 0},
                                                                    {"MIASTO", "Miasto", 0}};
    for (const auto& [column, title, width] : kontTitles)
        kont->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title), width);
    r.qrKont = kont;

    // One row per tool record and purchase lot with stock, read from the kept lot balances in name
    // order; the key joins the record and the lot.
    auto* narz = new Dataset(tr, parent);
    narz->setObjectName(QStringLiteral("qrNarz"));
    narz->setSelectSql(QStringLiteral(
        "SELECT P.BARCODE, P.NAZWA, P.OPIS, P.STAN AS STAN_AKT, P.CENA, P.JM, P.INDEKS, P.UNIKATOWE, "
        "P.NARZ_PK, P.WYDP_PK_ZAKUP AS WYDP_PK, "
        "CAST(P.NARZ_PK || '/' || COALESCE(P.WYDP_PK_ZAKUP, 0) AS VARCHAR(30)) AS PARTIA "
        "FROM PARTIE_MAGAZYNU(:MAG_PK, 'T', 'N', NULL) P WHERE P.SKLADANE IS DISTINCT FROM 'T' AND P.STAN > "
        "0"));
    narz->setParam(QStringLiteral("MAG_PK"), magPk);
    narz->setKeyColumn(QStringLiteral("PARTIA"));
    narz->setReadOnly(true);
    // The barcode first: the picker searches its first column, and a scanner types a code.
    const std::tuple<const char*, const char*, int> narzTitles[] = {{"BARCODE", "Kod kreskowy", 110},
                                                                    {"NAZWA", "Nazwa", 300},
                                                                    {"OPIS", "Opis", 160},
                                                                    {"STAN_AKT", "Stan", 70},
                                                                    {"CENA", "Cena", 80},
                                                                    {"JM", "jm", 40},
                                                                    {"INDEKS", "Indeks", 110},
                                                                    {"UNIKATOWE", "", -1},
                                                                    {"NARZ_PK", "", -1},
                                                                    {"WYDP_PK", "", -1},
                                                                    {"PARTIA", "", -1}};
    for (const auto& [column, title, width] : narzTitles)
        narz->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title), width);
    r.qrNarz = narz;

    auto* miejsce = new Dataset(tr, parent);
    miejsce->setObjectName(QStringLiteral("qrMiejsce"));
    miejsce->setSelectSql(QStringLiteral("SELECT MIEJSCE_PK, NAZWA, KARTA_MAGN FROM MIEJSCE ORDER BY NAZWA"));
    miejsce->setKeyColumn(QStringLiteral("MIEJSCE_PK"));
    miejsce->setReadOnly(true);
    r.qrMiejsce = miejsce;
    return r;
}

int nextExchangeCardNumber(Transaction& tr, int magPk, int year)
{
    return nextDocumentNumber(tr, magPk, QString::fromLatin1(kExchangeCardCode), year);
}

// Gives the key of the kind's record, or an invalid QVariant when there is no record for the card
// code, so the caller must be ready for an empty value.
QVariant exchangeCardKindRow(Transaction& tr)
{
    const auto row = findRodzajDok(tr, QString::fromLatin1(kExchangeCardCode));
    return row ? QVariant(row->key) : QVariant();
}

// Returns the message for the first entry that fails, in the order party, tool, damage kind; an
// empty string means that all three passed. The values standing for no choice differ: -1 for the
// party, 0 for the tool.
QString exchangeCardRefusal(const QVariant& kontPk, const QVariant& narzPk, const QString& damageKind)
{
    if (kontPk.isNull() || !kontPk.isValid() || kontPk.toInt() == -1)
        return QStringLiteral("Musisz wybrać kontrahenta!");
    if (narzPk.isNull() || !narzPk.isValid() || narzPk.toInt() == 0)
        return QStringLiteral("Musisz wybrać narzędzie!");
    if (damageKindText(damageKind).isEmpty())
        return QStringLiteral("Musisz wybrać rodzaj zniszczenia!");
    return {};
}

// Keeps one line per card by looking for it through WYD_PK, not through a line key. For a new card
// the count is 0, so the line is inserted and the result is true; a second call for the same card
// counts 1, updates and returns false.
bool writeExchangeCardLine(Transaction& tr, const ExchangeCardLine& line)
{
    Statement has(tr, QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = :WYD_PK"));
    has.bind(QStringLiteral("WYD_PK"), line.wydPk);
    has.execute();
    const bool insert = !has.next() || has.value(0).toInt() == 0;
    has.close();
    // Both statements use the same five parameter names, so the single chain of binds below fits
    // either one.
    Statement st(
        tr, insert ? QStringLiteral("INSERT INTO WYDP (WYD_PK, NARZ_PK, ROZCHOD, WYDP_PK_ZAKUP, CENA_ZAKUPU) "
                                    "VALUES (:WYD_PK, :NARZ_PK, :ROZCHOD, :WYDP_PK_ZAKUP, :CENA_ZAKUPU)")
                   : QStringLiteral("UPDATE WYDP SET NARZ_PK = :NARZ_PK, ROZCHOD = :ROZCHOD, "
                                    "WYDP_PK_ZAKUP = :WYDP_PK_ZAKUP, CENA_ZAKUPU = :CENA_ZAKUPU "
                                    "WHERE WYD_PK = :WYD_PK"));
    st.bind(QStringLiteral("WYD_PK"), line.wydPk)
        .bind(QStringLiteral("NARZ_PK"), line.narzPk)
        .bind(QStringLiteral("ROZCHOD"), QVariant::fromValue(line.quantity))
        .bind(QStringLiteral("WYDP_PK_ZAKUP"), line.lot)
        .bind(QStringLiteral("CENA_ZAKUPU"), QVariant::fromValue(line.price));
    st.execute();
    return insert;
}

int exchangeCardNumber(Transaction& tr, int magPk, const QDate& date, bool newCard,
                       const QVariant& storedNumber, const QVariant& storedYear)
{
    if (!newCard && !storedNumber.isNull() && date.isValid() && storedYear.toInt() == date.year())
        return storedNumber.toInt();
    return nextExchangeCardNumber(tr, magPk, date.isValid() ? date.year() : storedYear.toInt());
}

bool saveExchangeCard(Transaction& tr, const ExchangeCardLine& line)
{
    using stelmar::documents::DocumentRefused;
    Statement head(tr, QStringLiteral("SELECT KONT_PK, RODZAJ_ZNISZCZENIA, RODZAJ_DOK_PK FROM WYD "
                                      "WHERE WYD_PK = :ID"));
    head.bind(QStringLiteral("ID"), line.wydPk);
    head.execute();
    if (!head.next())
        throw DbError(QStringLiteral("Dokument %1 nie istnieje.").arg(line.wydPk));
    const QVariant kontPk = head.value(0);
    const QString damage = head.value(1).toString();
    const QVariant rodzajDokPk = head.value(2);
    head.close();
    if (const QString refusal =
            exchangeCardRefusal(kontPk, line.narzPk == 0 ? QVariant() : QVariant(line.narzPk), damage);
        !refusal.isEmpty())
        throw DocumentRefused(refusal);
    if (!(line.quantity > Decimal::fromInt(0)))
        throw DocumentRefused(QString::fromUtf8(kExchangeCardQuantityRefusal));

    Statement(tr, QStringLiteral("SAVEPOINT KARTA_WYMIANY_LINIA")).execute();
    try {
        const bool inserted = writeExchangeCardLine(tr, line);
        if (const QString refusal = inspections::overdueLinesRefusal(tr, line.wydPk); !refusal.isEmpty())
            throw DocumentRefused(refusal);
        if (const QString refusal = lockAndCheckStock(tr, line.wydPk, true); !refusal.isEmpty())
            throw DocumentRefused(refusal);
        if (inserted) {
            Statement clear(tr, QStringLiteral("UPDATE WYD SET DOKUMENT = NULL WHERE WYD_PK = :ID"));
            clear.bind(QStringLiteral("ID"), line.wydPk);
            clear.execute();
            const QVariant row = rodzajDokPk.isNull() ? exchangeCardKindRow(tr) : rodzajDokPk;
            numberDerivedDocument(tr, line.wydPk, QString::fromLatin1(kExchangeCardCode), row.toInt(), false);
        }
        Statement(tr, QStringLiteral("RELEASE SAVEPOINT KARTA_WYMIANY_LINIA")).execute();
        return inserted;
    } catch (...) {
        try {
            Statement(tr, QStringLiteral("ROLLBACK TO SAVEPOINT KARTA_WYMIANY_LINIA")).execute();
        } catch (const DbError&) {
        }
        throw;
    }
}

// The quantity printed is the one passed in; the stored ROZCHOD of the line is not read.
ReportData exchangeCardReportData(Transaction& tr, int wydPk, const Decimal& quantity)
{
    Statement st(
        tr, QStringLiteral(
                "SELECT W.DOKUMENT, W.ROK, W.NR_PRZYCHODU, W.CEL, W.RODZAJ_ZNISZCZENIA, K.NAZWA AS NAZWISKO, "
                "K.ID, TRIM(N.NAZWA || ' ' || COALESCE(N.OPIS, '')) AS NARZ_NAZWA, N.INDEKS, N.JM, "
                "P.CENA_ZAKUPU FROM WYD W LEFT JOIN WYDP P ON P.WYD_PK = W.WYD_PK "
                "LEFT JOIN KONT K ON K.KONT_PK = W.KONT_PK LEFT JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
                "WHERE W.WYD_PK = :ID"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    // Because of the outer joins, an empty result means that the header itself is gone, not merely
    // its line.
    if (!st.next())
        throw DbError(QStringLiteral("Nie odnaleziono karty do wydruku"));
    ReportData data;
    for (int c = 0; c < st.columnCount(); ++c)
        data.set(st.columnName(c).toUpper(), st.value(c));
    // The readable text is added beside the raw code, which stays under RODZAJ_ZNISZCZENIA from
    // the loop above.
    data.set(QStringLiteral("rodzaj"),
             damageKindText(st.value(QStringLiteral("RODZAJ_ZNISZCZENIA")).toString()));
    data.set(QStringLiteral("ILOSC"), QVariant::fromValue(quantity));
    // Rounding comes after the multiplication: 1000 pieces at 0.333 give 333.00, while a price
    // first cut to 0.33 would give 330.00.
    data.set(QStringLiteral("WARTOSC"),
             QVariant::fromValue((quantity * dec(st.value(QStringLiteral("CENA_ZAKUPU")))).rescaled(2)));
    return data;
}

} // namespace stelmar::db::documents
