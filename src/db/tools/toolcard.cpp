#include "db/tools/toolcard.h"

#include "core/fastsearchlist.h"
#include "db/dataset/dataset.h"
#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QDate>
#include <optional>
#include <tuple>

namespace stelmar::db::tools {

namespace {

// Kind and group names come from sub-selects, which keeps NARZ the only table in the outer FROM,
// so unqualified names such as NAZWA and UWAGI stay unambiguous. The text ends with a space
// because callers append their WHERE clause directly.
const QString kCardColumns = QStringLiteral(
    "SELECT NARZ_PK, INDEKS, NAZWA, NR_KATALOG, STAN_AKT, OPIS, JM, INDEKS_GMM, NR_DKJ, "
    "(SELECT NAZWA FROM RODZAJ WHERE RODZAJ.RODZAJ_PK = NARZ.RODZAJ_PK) AS RODZAJ, "
    "(SELECT NAZWA FROM GRUPA WHERE GRUPA.GRUPA_PK = NARZ.GRUPA_PK) AS GRUPA, "
    "TERMIN_KONTR, SKLADANE, STAN_MINIM, STAN_MAX, UWAGI, RODZAJ_PK, GRUPA_PK, CENA, ZLIKWIDOWANE, "
    "BARCODE, UNIKATOWE, POLOZENIE, KOMENTARZ, ZDJECIE, ODCHYLKA_DOLNA, ODCHYLKA_GORNA, MAG_PK, "
    "NARZPRZ_PK, PRZE_GRUPY_PK, CZASOOKRES_KONTROLI, NAJEM_CENY_PK, STAWKI_VAT_PK, STATUS_PK, "
    "CZASOOKRES_KONTROLI_PK, WYMAGANIA, METODA_SPRAWDZENIA, WLASNOSC_PK, MIEJSCE_KALIBRACJI_PK, "
    "NR_SWIADECTWA FROM NARZ ");

// Copies the statement's current row, so it must follow a next() that returned true. Names are
// upper-cased and aliases count as names: a column selected AS KTO is stored under KTO, and
// renaming an alias in the SQL renames the field that the print sees.
void copyValues(const Statement& st, ReportRecord& record)
{
    for (int c = 0; c < st.columnCount(); ++c)
        record.set(st.columnName(c).toUpper(), st.value(c));
}

// Common set-up for the browse-only lists. The dataset is created with the given parent and handed
// back as a plain pointer; parameters, titles and master links are added by the caller afterwards.
Dataset* listDataset(Transaction& tr, QObject* parent, const QString& name, const QString& sql,
                     const QString& key)
{
    auto* ds = new Dataset(tr, parent);
    ds->setObjectName(name);
    ds->setSelectSql(sql);
    ds->setKeyColumn(key);
    ds->setReadOnly(true);
    return ds;
}

// The card's own values for the prints (kind and group by name).
void readCard(Transaction& tr, const QVariant& narzPk, ReportData& data)
{
    Statement st(tr, kCardColumns + QStringLiteral("WHERE NARZ_PK = :NARZ_PK"));
    st.bind(QStringLiteral("NARZ_PK"), narzPk);
    st.execute();
    // A print without its card makes no sense, so a missing row, or a null key that matches
    // nothing, ends in an exception instead of an empty page. The print functions call this before
    // their own queries, so none of those run in that case.
    if (!st.next())
        throw DbError(QStringLiteral("Nie odnaleziono narzędzia do wydruku"));
    copyValues(st, data);
    st.close();
}

} // namespace

QString toolCardSelectSql(bool showLiquidated)
{
    QString sql = kCardColumns + QStringLiteral("WHERE MAG_PK = :MAG_PK ");
    if (!showLiquidated)
        sql += QStringLiteral("AND (ZLIKWIDOWANE IS NULL OR ZLIKWIDOWANE <> 'T') ");
    // Ordered by the name alone: Firebird then walks NARZ_IDX_NAZWA and the first screenful comes
    // without sorting the warehouse's cards (a second sort key would sort them all, wide rows included).
    return sql + QStringLiteral("ORDER BY NAZWA FOR UPDATE");
}

// One row per WYDP line of the tool, with data from its WYD document. The look-ups are LEFT JOINs
// so that a line whose document has no person, order or place still appears; an inner join there
// would silently lower the totals computed in toolCardReportData.
QString turnoverSql()
{
    return QStringLiteral(
        "SELECT WYDP.WYDP_PK, WYD.WYD_PK, WYD.RODZAJ, RODZAJ_DOK.CO, WYD.DOKUMENT, WYD.DATA, "
        "KONT.NAZWA AS KONT_NAZWA, WYDP.ROZCHOD, WYDP.PRZYCHOD, WYD.TERMIN, WYD.NR_PRZYCHODU, WYD.CEL, "
        "WYD.EZT, WYD.TYP_OBRABIARKI, WYD.NAZWA_WYROBU, DOMAG.NR AS NR_MAG_DOCELOWEGO, "
        "ZLECENIE.ZLECENIE AS ZLECENIE_NR, ZLECENIE.NAZWA AS ZLECENIE_NAZWA, "
        "MIEJSCE.NAZWA AS MIEJSCE_NAZWA, WYDP.CENA_ZAKUPU "
        "FROM WYDP JOIN WYD ON WYD.WYD_PK = WYDP.WYD_PK "
        "LEFT JOIN RODZAJ_DOK ON RODZAJ_DOK.RODZAJ_DOK_PK = WYD.RODZAJ_DOK_PK "
        "LEFT JOIN KONT ON KONT.KONT_PK = WYD.KONT_PK "
        "LEFT JOIN MAG DOMAG ON DOMAG.MAG_PK = WYD.DOMAG_PK "
        "LEFT JOIN ZLECENIE ON ZLECENIE.ZLECENIE_PK = WYD.ZLECENIE_PK "
        "LEFT JOIN MIEJSCE ON MIEJSCE.MIEJSCE_PK = WYD.MIEJSCE_PK "
        "WHERE WYDP.NARZ_PK = :NARZ_PK ORDER BY WYD.DATA, WYD.WYD_PK, WYDP.WYDP_PK");
}

// Nets what was issued against what came back, per person and place. Issuing 5 and returning 3
// leaves a row with 2; issuing 5 and returning 5 on another line sums to 0, and HAVING removes the
// row. The names are wrapped in MAX only because they are not in GROUP BY. NOT IN also drops
// documents whose RODZAJ is NULL. ORDER BY 3, 4 means the two name columns by position, so
// inserting a column before them changes the sort.
QString whereaboutsSql()
{
    return QStringLiteral("SELECT WYD.KONT_PK, WYD.MIEJSCE_PK, MAX(KONT.NAZWA) AS KONT_NAZWA, "
                          "MAX(MIEJSCE.NAZWA) AS MIEJSCE_NAZWA, "
                          "SUM(COALESCE(WYDP.ROZCHOD, 0) - COALESCE(WYDP.PRZYCHOD, 0)) AS STAN_AKT "
                          "FROM WYDP JOIN WYD ON WYD.WYD_PK = WYDP.WYD_PK "
                          "LEFT JOIN KONT ON KONT.KONT_PK = WYD.KONT_PK "
                          "LEFT JOIN MIEJSCE ON MIEJSCE.MIEJSCE_PK = WYD.MIEJSCE_PK "
                          "WHERE WYDP.NARZ_PK = :NARZ_PK AND WYD.MAG_PK = :MAG_PK "
                          "AND COALESCE(WYDP.ROZCHOD, 0) <> COALESCE(WYDP.PRZYCHOD, 0) "
                          "AND WYD.RODZAJ NOT IN ('L', 'V', 'P', 'MM+', 'MM-') "
                          "GROUP BY WYD.KONT_PK, WYD.MIEJSCE_PK "
                          "HAVING SUM(COALESCE(WYDP.ROZCHOD, 0) - COALESCE(WYDP.PRZYCHOD, 0)) <> 0 "
                          "ORDER BY 3, 4");
}

ToolCardDatasets createToolCardDatasets(Transaction& tr, QObject* parent)
{
    ToolCardDatasets r;

    auto* narz = new Dataset(tr, parent);
    narz->setObjectName(QStringLiteral("qrNarz"));
    narz->setSelectSql(toolCardSelectSql(false));
    narz->setTableName(QStringLiteral("NARZ"));
    narz->setKeyColumn(QStringLiteral("NARZ_PK"));
    narz->setGenerator(QStringLiteral("GEN_NARZ_PK"));
    narz->setUpperCaseColumns({QStringLiteral("NAZWA"), QStringLiteral("INDEKS"),
                               QStringLiteral("NR_KATALOG"), QStringLiteral("INDEKS_GMM"),
                               QStringLiteral("NR_DKJ"), QStringLiteral("POLOZENIE")});
    // The last purchase price is set by receipts; a new card may take it over ("Powiel" copies it).
    narz->setReadOnlyColumns({QStringLiteral("STAN_AKT")});
    narz->setInsertOnlyColumns({QStringLiteral("CENA")});
    const std::pair<const char*, QVariant> defaults[] = {
        {"JM", QStringLiteral("szt.")},
        {"UNIKATOWE", QStringLiteral("N")},
        {"SKLADANE", QStringLiteral("N")},
        {"ZLIKWIDOWANE", QStringLiteral("N")},
        {"STAN_AKT", QVariant::fromValue(Decimal::fromInt(0))},
        {"STAN_MINIM", QVariant::fromValue(Decimal::fromInt(0))},
        {"STAN_MAX", QVariant::fromValue(Decimal::fromInt(0))},
        {"CENA", QVariant::fromValue(Decimal::fromInt(0))},
        {"ODCHYLKA_DOLNA", QVariant::fromValue(Decimal::fromInt(0))},
        {"ODCHYLKA_GORNA", QVariant::fromValue(Decimal::fromInt(0))},
    };
    for (const auto& [column, value] : defaults)
        narz->setDefault(QString::fromLatin1(column), value);
    narz->setOrderingItems({QStringLiteral("NAZWA=NAZWA;NAZWA DESC"),
                            QStringLiteral("INDEKS=INDEKS;INDEKS DESC"),
                            QStringLiteral("BARCODE=BARCODE;BARCODE DESC"),
                            QStringLiteral("NR_KATALOG=NR_KATALOG;NR_KATALOG DESC")});
    narz->setOrderingLinks({QStringLiteral("NAZWA=ITEM=1"), QStringLiteral("INDEKS=ITEM=2"),
                            QStringLiteral("BARCODE=ITEM=3"), QStringLiteral("NR_KATALOG=ITEM=4")});
    narz->setDeleteConfirmation(QStringLiteral("Czy na pewno chcesz usunąć dane o tym narzędziu ??"
                                               "?!!!"));
    // Its rental prices go with the card.
    narz->setDeleteFunction([](Transaction& t, const DatasetRow& row) {
        const QVariant key = row.value(QStringLiteral("NARZ_PK"));
        deleteRentalPrices(t, key);
        Statement del(t, QStringLiteral("DELETE FROM NARZ WHERE NARZ_PK = :NARZ_PK"));
        del.bind(QStringLiteral("NARZ_PK"), key);
        del.execute();
    });
    const std::tuple<const char*, const char*, int> titles[] = {
        {"NARZ_PK", "", -1},
        {"RODZAJ_PK", "", -1},
        {"GRUPA_PK", "", -1},
        {"NARZPRZ_PK", "", -1},
        {"MAG_PK", "", -1},
        {"PRZE_GRUPY_PK", "", -1},
        {"NAJEM_CENY_PK", "", -1},
        {"STAWKI_VAT_PK", "", -1},
        {"STATUS_PK", "", -1},
        {"CZASOOKRES_KONTROLI_PK", "", -1},
        {"WLASNOSC_PK", "", -1},
        {"MIEJSCE_KALIBRACJI_PK", "", -1},
        {"NAZWA", "Nazwa", 260},
        {"INDEKS", "Indeks", 120},
        {"NR_KATALOG", "Nr katalogowy", 0},
        {"STAN_AKT", "Stan", 70},
        {"OPIS", "Opis", 160},
        {"JM", "jm", 40},
        {"INDEKS_GMM", "Indeks GMM", 0},
        {"NR_DKJ", "Nr DKJ", 0},
        {"RODZAJ", "Rodzaj", 0},
        {"GRUPA", "Grupa", 0},
        {"TERMIN_KONTR", "Termin kontroli", 0},
        {"BARCODE", "Kod kreskowy", 0},
        {"CZASOOKRES_KONTROLI", "Okres kontroli", 0},
        {"SKLADANE", "Składane", 0},
        {"STAN_MINIM", "Stan minimalny", 0},
        {"STAN_MAX", "Stan maksymalny", 0},
        {"UWAGI", "Uwagi", 0},
        {"CENA", "Ostatnia cena zakupu", 0},
        {"ZLIKWIDOWANE", "Zlikwidowane", 0},
        {"UNIKATOWE", "Unikatowe", 0},
        {"POLOZENIE", "Położenie w mag.", 0},
        {"KOMENTARZ", "Komentarz", 0},
        {"ZDJECIE", "Zdjęcie", 0},
        {"ODCHYLKA_DOLNA", "Odchyłka -", 0},
        {"ODCHYLKA_GORNA", "Odchyłka +", 0},
        {"WYMAGANIA", "Wymagania", 0},
        {"METODA_SPRAWDZENIA", "Metoda sprawdzenia", 0},
        {"NR_SWIADECTWA", "Nr świadectwa", 0},
    };
    for (const auto& [column, title, width] : titles)
        narz->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title), width);
    r.qrNarz = narz;

    r.qrRodzaj = listDataset(tr, parent, QStringLiteral("qrRodzaj"),
                             QStringLiteral("SELECT RODZAJ_PK, NAZWA FROM RODZAJ ORDER BY NAZWA"),
                             QStringLiteral("RODZAJ_PK"));
    r.qrGrupa = listDataset(tr, parent, QStringLiteral("qrGrupa"),
                            QStringLiteral("SELECT GRUPA_PK, NAZWA FROM GRUPA ORDER BY NAZWA"),
                            QStringLiteral("GRUPA_PK"));
    r.qrStatus = listDataset(tr, parent, QStringLiteral("qrStatus"),
                             QStringLiteral("SELECT STATUS_PK, NAZWA FROM STATUS ORDER BY NAZWA"),
                             QStringLiteral("STATUS_PK"));
    r.qrStawkiVat = listDataset(
        tr, parent, QStringLiteral("qrStawkiVat"),
        QStringLiteral("SELECT STAWKI_VAT_PK, NAZWA FROM STAWKI_VAT WHERE AKTYWNA = 'T' ORDER BY KOD_STAWKI"),
        QStringLiteral("STAWKI_VAT_PK"));
    r.qrPrzeGrupy = listDataset(tr, parent, QStringLiteral("qrPrzeGrupy"),
                                QStringLiteral("SELECT PRZE_GRUPY_PK, NAZWA FROM PRZE_GRUPY ORDER BY NAZWA"),
                                QStringLiteral("PRZE_GRUPY_PK"));
    r.qrCzasookres = listDataset(
        tr, parent, QStringLiteral("qrCzasookres"),
        QStringLiteral("SELECT CZASOOKRES_KONTROLI_PK, NAZWA FROM CZASOOKRES_KONTROLI ORDER BY NAZWA"),
        QStringLiteral("CZASOOKRES_KONTROLI_PK"));
    r.qrKont =
        listDataset(tr, parent, QStringLiteral("qrKont"),
                    QStringLiteral("SELECT KONT_PK, NAZWA FROM KONT WHERE AKTYWNY = 'T' ORDER BY NAZWA"),
                    QStringLiteral("KONT_PK"));

    auto* skl = new Dataset(tr, parent);
    skl->setObjectName(QStringLiteral("qrSkl"));
    skl->setSelectSql(QStringLiteral(
        "SELECT S.NARZ_SKL_PK, S.NARZ_PK, S.SKLADOWE_PK, N.INDEKS, N.NAZWA, S.ILOSC FROM NARZ_SKL S "
        "LEFT JOIN NARZ N ON N.NARZ_PK = S.SKLADOWE_PK WHERE S.NARZ_PK = :NARZ_PK "
        "ORDER BY S.NARZ_SKL_PK FOR UPDATE"));
    skl->setTableName(QStringLiteral("NARZ_SKL"));
    skl->setKeyColumn(QStringLiteral("NARZ_SKL_PK"));
    skl->setGenerator(QStringLiteral("GEN_NARZ_SKL_PK"));
    skl->setReadOnlyColumns({QStringLiteral("INDEKS"), QStringLiteral("NAZWA")});
    skl->setDefault(QStringLiteral("ILOSC"), QVariant::fromValue(Decimal::fromInt(1)));
    skl->setParam(QStringLiteral("NARZ_PK"), 0);
    skl->setNewRowHandler([narz](Dataset& ds) { ds.setValue(QStringLiteral("NARZ_PK"), narz->keyValue()); });
    skl->setColumnTitle(QStringLiteral("NARZ_SKL_PK"), {}, -1);
    skl->setColumnTitle(QStringLiteral("NARZ_PK"), {}, -1);
    skl->setColumnTitle(QStringLiteral("SKLADOWE_PK"), {}, -1);
    skl->setColumnTitle(QStringLiteral("INDEKS"), QStringLiteral("Indeks"), 140);
    skl->setColumnTitle(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 300);
    skl->setColumnTitle(QStringLiteral("ILOSC"), QStringLiteral("Ilość"), 80);
    r.qrSkl = skl;

    r.qrObrot = listDataset(tr, parent, QStringLiteral("qrObrot"), turnoverSql(), QStringLiteral("WYDP_PK"));
    r.qrObrot->setParam(QStringLiteral("NARZ_PK"), 0);
    const std::tuple<const char*, const char*, int> turnover[] = {
        {"WYDP_PK", "", -1},
        {"WYD_PK", "", -1},
        {"RODZAJ", "Rodzaj", 50},
        {"CO", "Dokument", 60},
        {"DOKUMENT", "Nr", 60},
        {"DATA", "Data", 90},
        {"KONT_NAZWA", "Pracownik", 200},
        {"ROZCHOD", "Rozchód", 70},
        {"PRZYCHOD", "Przychód", 70},
        {"TERMIN", "Termin zwrotu", 90},
        {"NR_PRZYCHODU", "Nr przychodu", 0},
        {"CEL", "Cel", 160},
        {"EZT", "EZT", 40},
        {"TYP_OBRABIARKI", "Typ obrabiarki", 0},
        {"NAZWA_WYROBU", "Nazwa wyrobu", 0},
        {"NR_MAG_DOCELOWEGO", "Nr mag. docelowego", 0},
        {"ZLECENIE_NR", "Zlecenie", 0},
        {"ZLECENIE_NAZWA", "Nazwa zlecenia", 0},
        {"MIEJSCE_NAZWA", "Miejsce użytkowania", 0},
        {"CENA_ZAKUPU", "Cena zakupu", 0},
    };
    for (const auto& [column, title, width] : turnover)
        r.qrObrot->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title), width);

    r.qrPrzeglady =
        listDataset(tr, parent, QStringLiteral("qrPrzeglady"),
                    QStringLiteral("SELECT B.PRZE_BADANIA_PK, B.NR_BADANIA, B.DATA, K.NAZWA AS KTO, B.UWAGI, "
                                   "B.DATA_NASTEPNEGO_BADANIA, O.NAZWA AS OCENA, B.KOSZT FROM PRZE_BADANIA B "
                                   "LEFT JOIN KONT K ON K.KONT_PK = B.KTO_PRZEPROWADZAL_PK "
                                   "LEFT JOIN PRZE_OCENY O ON O.PRZE_OCENY_PK = B.OCENA_OGOLNA_PK "
                                   "WHERE B.NARZ_PK = :NARZ_PK ORDER BY B.NR_BADANIA DESC"),
                    QStringLiteral("PRZE_BADANIA_PK"));
    r.qrPrzeglady->setParam(QStringLiteral("NARZ_PK"), 0);
    const std::tuple<const char*, const char*, int> inspections[] = {
        {"PRZE_BADANIA_PK", "", -1},    {"NR_BADANIA", "Nr badania", 80},
        {"DATA", "Data", 90},           {"KTO", "Przeprowadził", 200},
        {"UWAGI", "Uwagi", 200},        {"DATA_NASTEPNEGO_BADANIA", "Następne badanie", 110},
        {"OCENA", "Ocena ogólna", 120}, {"KOSZT", "Koszt", 80},
    };
    for (const auto& [column, title, width] : inspections)
        r.qrPrzeglady->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title), width);
    r.qrPrzegladyP = listDataset(
        tr, parent, QStringLiteral("qrPrzegladyP"),
        QStringLiteral(
            "SELECT P.PRZE_BADANIAP_PK, G.CO_ROBIONE, G.BLEDY_WSKAZAN, P.WYNIK FROM PRZE_BADANIAP P "
            "LEFT JOIN PRZE_GRUPYP G ON G.PRZE_GRUPYP_PK = P.PRZE_GRUPYP_PK "
            "WHERE P.PRZE_BADANIA_PK = :PRZE_BADANIA_PK ORDER BY P.PRZE_BADANIAP_PK"),
        QStringLiteral("PRZE_BADANIAP_PK"));
    r.qrPrzegladyP->setMaster(r.qrPrzeglady, {QStringLiteral("PRZE_BADANIA_PK=PRZE_BADANIA_PK")});
    r.qrPrzegladyP->setColumnTitle(QStringLiteral("PRZE_BADANIAP_PK"), {}, -1);
    r.qrPrzegladyP->setColumnTitle(QStringLiteral("CO_ROBIONE"), QStringLiteral("Badany parametr"), 250);
    r.qrPrzegladyP->setColumnTitle(QStringLiteral("BLEDY_WSKAZAN"), QStringLiteral("Odchyłki"), 150);
    r.qrPrzegladyP->setColumnTitle(QStringLiteral("WYNIK"), QStringLiteral("Wynik"), 150);

    r.qrKI =
        listDataset(tr, parent, QStringLiteral("qrKI"),
                    QStringLiteral("SELECT SIM, NAZWA, KI_PK FROM KI ORDER BY SIM"), QStringLiteral("KI_PK"));
    r.qrKI->setOrderingItems({QStringLiteral("SIM=SIM;SIM DESC"), QStringLiteral("NAZWA=NAZWA;NAZWA DESC")});
    r.qrKI->setOrderingLinks({QStringLiteral("SIM=ITEM=1"), QStringLiteral("NAZWA=ITEM=2")});
    r.qrKI->setColumnTitle(QStringLiteral("KI_PK"), {}, -1);
    r.qrKI->setColumnTitle(QStringLiteral("SIM"), QStringLiteral("Indeks"), 150);
    r.qrKI->setColumnTitle(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 400);

    r.qrNarzSl =
        listDataset(tr, parent, QStringLiteral("qrNarzSl"),
                    QStringLiteral("SELECT NAZWA, INDEKS, NR_KATALOG, INDEKS_GMM, NR_DKJ, OPIS, "
                                   "TERMIN_KONTR, UWAGI, STAN_AKT, JM, NARZ_PK FROM NARZ ORDER BY NAZWA"),
                    QStringLiteral("NARZ_PK"));
    r.qrNarzSl->setOrderingItems(
        {QStringLiteral("NAZWA=NAZWA;NAZWA DESC"), QStringLiteral("INDEKS=INDEKS;INDEKS DESC")});
    r.qrNarzSl->setOrderingLinks({QStringLiteral("NAZWA=ITEM=1"), QStringLiteral("INDEKS=ITEM=2")});
    const std::tuple<const char*, const char*, int> picker[] = {
        {"NARZ_PK", "", -1},
        {"NAZWA", "Nazwa", 260},
        {"INDEKS", "Indeks", 120},
        {"NR_KATALOG", "Nr katalogowy", 0},
        {"INDEKS_GMM", "Indeks GMM", 0},
        {"NR_DKJ", "Nr DKJ", 0},
        {"OPIS", "Opis", 160},
        {"TERMIN_KONTR", "Termin kontroli", 0},
        {"UWAGI", "Uwagi", 0},
        {"STAN_AKT", "Stan", 70},
        {"JM", "jm", 40},
    };
    for (const auto& [column, title, width] : picker)
        r.qrNarzSl->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title), width);

    r.qrNarzNazwa = listDataset(tr, parent, QStringLiteral("qrNarzNazwa"),
                                QStringLiteral("SELECT NARZ_NAZWA_PK, NAZWA FROM NARZ_NAZWA"),
                                QStringLiteral("NARZ_NAZWA_PK"));
    r.qrNarzIndeks = listDataset(tr, parent, QStringLiteral("qrNarzIndeks"),
                                 QStringLiteral("SELECT NARZ_INDEKS_PK, INDEKS FROM NARZ_INDEKS"),
                                 QStringLiteral("NARZ_INDEKS_PK"));
    return r;
}

// The flag picks index patterns when true and name patterns when false. createPatternDataset uses
// the same flag for its table, key and generator, so these choices have to change together.
QString patternColumn(bool index)
{
    return index ? QStringLiteral("INDEKS") : QStringLiteral("NAZWA");
}

// Editable counterpart of the read-only qrNarzNazwa and qrNarzIndeks lists. It is built on the
// attachment and not on the card's transaction.
Dataset* createPatternDataset(Attachment& attachment, bool index, QObject* parent)
{
    auto* ds = new Dataset(attachment, parent);
    ds->setObjectName(index ? QStringLiteral("qrNarzMaskiIndeks") : QStringLiteral("qrNarzMaski"));
    ds->setSelectSql(index ? QStringLiteral("SELECT NARZ_INDEKS_PK, INDEKS FROM NARZ_INDEKS "
                                            "WHERE NARZ_INDEKS_PK = :ID FOR UPDATE")
                           : QStringLiteral("SELECT NARZ_NAZWA_PK, NAZWA FROM NARZ_NAZWA "
                                            "WHERE NARZ_NAZWA_PK = :ID FOR UPDATE"));
    ds->setKeyColumn(index ? QStringLiteral("NARZ_INDEKS_PK") : QStringLiteral("NARZ_NAZWA_PK"));
    ds->setGenerator(index ? QStringLiteral("GEN_NARZ_INDEKS_PK") : QStringLiteral("GEN_NARZ_NAZWA_PK"));
    ds->setUpperCaseColumns({patternColumn(index)});
    ds->setColumnTitle(patternColumn(index), QStringLiteral("Szablon"));
    // The query selects a single pattern by key. With -1 it is meant to match nothing until a real
    // key is set, leaving the dataset empty but ready for a new row.
    ds->setParam(QStringLiteral("ID"), -1);
    return ds;
}

// Tells whether a tool appears on any document line. FIRST 1 lets the query stop at the first
// match, as only existence matters; a null key matches nothing and gives false.
bool toolOnDocumentLines(Transaction& tr, const QVariant& narzPk)
{
    Statement st(tr, QStringLiteral("SELECT FIRST 1 NARZ_PK FROM WYDP WHERE NARZ_PK = :NARZ_PK"));
    st.bind(QStringLiteral("NARZ_PK"), narzPk);
    st.execute();
    const bool found = st.next();
    st.close();
    return found;
}

QString duplicateIndexText(const QString& index)
{
    return QStringLiteral("Indeks „%1” ma już inna kartoteka. Zmień indeks.").arg(index);
}

namespace {

// The index the card has in the database (ASCII upper case); none for a card not stored yet.
std::optional<QString> storedIndex(Transaction& tr, const QVariant& narzPk)
{
    if (narzPk.isNull())
        return std::nullopt;
    Statement st(tr, QStringLiteral("SELECT INDEKS FROM NARZ WHERE NARZ_PK = :NARZ_PK"));
    st.bind(QStringLiteral("NARZ_PK"), narzPk);
    st.execute();
    std::optional<QString> index;
    if (st.next())
        index = asciiUpper(st.value(0).toString());
    st.close();
    return index;
}

} // namespace

bool indexWouldDuplicate(Transaction& tr, const QString& index, const QVariant& narzPk)
{
    if (index.trimmed().isEmpty() || storedIndex(tr, narzPk) == asciiUpper(index))
        return false;
    return indexTaken(tr, index, narzPk);
}

void requireUniqueIndex(Dataset* cards)
{
    cards->setPostCheck([cards]() -> QString {
        const QString index = cards->value(QStringLiteral("INDEKS")).toString();
        const QVariant key = cards->keyValue();
        Transaction& tr = cards->transaction();
        if (index.trimmed().isEmpty() || storedIndex(tr, key) == asciiUpper(index))
            return {};
        try {
            Statement lock(tr,
                           QStringLiteral("UPDATE OR INSERT INTO NARZ_INDEKS_ZAPIS (INDEKS) VALUES (:INDEKS) "
                                          "MATCHING (INDEKS)"));
            lock.bind(QStringLiteral("INDEKS"), asciiUpper(index));
            lock.execute();
            if (indexTaken(tr, index, key))
                return duplicateIndexText(index);
        } catch (const DbError& e) {
            // The row of a new index is held by the uncommitted save of another workstation (its
            // insert waits for it and then clashes with its key), or of an old one is being updated.
            if (e.isLockConflict() || e.isUniqueViolation())
                return QStringLiteral("Kartotekę z indeksem „%1” zapisuje właśnie inne stanowisko. Spróbuj "
                                      "ponownie za chwilę.")
                    .arg(index);
            return e.message();
        }
        return {};
    });
}

// Looks for another card with the same index, ignoring letter case: the column is upper-cased in
// SQL and the argument before binding. The card being edited is excluded by its key so that it
// doesn't clash with itself. The search spans the whole NARZ table, not one MAG_PK.
bool indexTaken(Transaction& tr, const QString& index, const QVariant& exceptPk)
{
    Statement st(tr, QStringLiteral("SELECT FIRST 1 INDEKS FROM NARZ WHERE UPPER(INDEKS) = :INDEKS "
                                    "AND NARZ_PK <> :NARZ_PK"));
    st.bind(QStringLiteral("INDEKS"), asciiUpper(index));
    // A card not yet saved has no key. Binding NULL would make NARZ_PK <> NULL unknown for every
    // row, and each index would look free, so 0 is used instead.
    st.bind(QStringLiteral("NARZ_PK"), exceptPk.isNull() ? QVariant(0) : exceptPk);
    st.execute();
    const bool found = st.next();
    st.close();
    return found;
}

// Appends a number padded to six digits: "ABC" with 42 gives "ABC-000042", and 1234567 is kept
// whole with seven digits. One generator serves every prefix, so numbers under a single prefix
// need not be consecutive. Firebird generators ignore rollback, so an abandoned card leaves a gap.
QString nextIndexNumber(Transaction& tr, const QString& index)
{
    const qint64 n = nextGeneratorValue(tr, QStringLiteral("GEN_KOLEJNY_INDEKS"));
    return index + QLatin1Char('-') + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

// Same scheme with ten digits and no prefix: 42 becomes "0000000042". The leading zeros are part
// of the code, so it must be kept as text.
QString newBarcode(Transaction& tr)
{
    const qint64 n = nextGeneratorValue(tr, QStringLiteral("GEN_BARCODE"));
    return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
}

// Reads the card as it stands in the table, as this transaction sees it, without edits still
// pending in a dataset. A null key and a missing row both give nullopt. Keys are upper-case column
// names, matching the spelling in copiedColumns; kind and group come as keys only, as SELECT * has
// no name look-ups.
std::optional<QVariantMap> storedCard(Transaction& tr, const QVariant& narzPk)
{
    if (narzPk.isNull())
        return std::nullopt;
    Statement st(tr, QStringLiteral("SELECT * FROM NARZ WHERE NARZ_PK = :ID"));
    st.bind(QStringLiteral("ID"), narzPk);
    st.execute();
    if (!st.next())
        return std::nullopt;
    QVariantMap row;
    for (int c = 0; c < st.columnCount(); ++c)
        row.insert(st.columnName(c).toUpper(), st.value(c));
    st.close();
    return row;
}

QStringList copiedColumns()
{
    return {QStringLiteral("NAZWA"),
            QStringLiteral("NR_KATALOG"),
            QStringLiteral("SKLADANE"),
            QStringLiteral("INDEKS"),
            QStringLiteral("INDEKS_GMM"),
            QStringLiteral("NR_DKJ"),
            QStringLiteral("RODZAJ_PK"),
            QStringLiteral("GRUPA_PK"),
            QStringLiteral("TERMIN_KONTR"),
            QStringLiteral("PRZE_GRUPY_PK"),
            QStringLiteral("UWAGI"),
            QStringLiteral("OPIS"),
            QStringLiteral("STAN_MINIM"),
            QStringLiteral("STAN_MAX"),
            QStringLiteral("JM"),
            QStringLiteral("CENA"),
            QStringLiteral("ZLIKWIDOWANE"),
            QStringLiteral("UNIKATOWE"),
            QStringLiteral("POLOZENIE"),
            QStringLiteral("KOMENTARZ"),
            QStringLiteral("ZDJECIE"),
            QStringLiteral("ODCHYLKA_DOLNA"),
            QStringLiteral("ODCHYLKA_GORNA"),
            QStringLiteral("CZASOOKRES_KONTROLI")};
}

// Marks the copied columns for which an empty source value should not overwrite the target. Each
// name here must also be in copiedColumns to have an effect on a copy.
bool copyOnlyWhenSet(const QString& column)
{
    static const QStringList columns = {QStringLiteral("NR_DKJ"), QStringLiteral("RODZAJ_PK"),
                                        QStringLiteral("GRUPA_PK"), QStringLiteral("TERMIN_KONTR"),
                                        QStringLiteral("PRZE_GRUPY_PK")};
    return columns.contains(column);
}

// Returns one entry per price list item, including items for which this tool has no price, since
// the price comes from a sub-select and not from a join. FIRST 1 keeps that sub-select to a single
// value, as several rows would raise an error.
QList<RentalPrice> rentalPrices(Transaction& tr, const QVariant& narzPk)
{
    Statement st(
        tr, QStringLiteral(
                "SELECT NAJEM_CENY.NAJEM_CENY_PK AS ID, NAJEM_CENY.NAZWA AS NAZ, NAJEM_JEDN.NAZWA AS JEDN, "
                "NAJEM_CENY.STAWKA_VAT, (SELECT FIRST 1 CENA FROM NAJEM_CENNIK "
                "WHERE NAJEM_CENNIK.NAJEM_CENY_PK = NAJEM_CENY.NAJEM_CENY_PK AND NARZ_PK = :NARZ_PK) "
                "AS CENA FROM NAJEM_CENY JOIN NAJEM_JEDN "
                "ON NAJEM_CENY.NAJEM_JEDN_PK = NAJEM_JEDN.NAJEM_JADN_PK ORDER BY NAJEM_CENY.NAJEM_CENY_PK"));
    // For a card without a key, 0 is bound, so the items are still listed and the prices stay
    // empty.
    st.bind(QStringLiteral("NARZ_PK"), narzPk.isNull() ? QVariant(0) : narzPk);
    st.execute();
    QList<RentalPrice> prices;
    while (st.next()) {
        RentalPrice p;
        // Values are read by position, so the order of the SELECT list must match these indexes. A
        // NULL rate or price becomes a default-constructed Decimal.
        p.priceListKey = st.value(0).toInt();
        p.name = st.value(1).toString();
        p.unit = st.value(2).toString();
        p.vatRate = st.value(3).isNull() ? Decimal() : st.value(3).value<Decimal>();
        p.price = st.value(4).isNull() ? Decimal() : st.value(4).value<Decimal>();
        prices.append(p);
    }
    return prices;
}

// Removes the tool's prices without committing. Both the card's delete function and
// writeRentalPrices rely on that to join it with their own statements.
void deleteRentalPrices(Transaction& tr, const QVariant& narzPk)
{
    Statement del(tr, QStringLiteral("DELETE FROM NAJEM_CENNIK WHERE NARZ_PK = :NARZ_PK"));
    del.bind(QStringLiteral("NARZ_PK"), narzPk);
    del.execute();
}

void writeRentalPrices(Attachment& attachment, const QHash<int, QList<RentalPrice>>& cache)
{
    if (cache.isEmpty())
        return;
    Transaction tr(attachment);
    TransactionScope scope(tr);
    Statement ins(tr, QStringLiteral("INSERT INTO NAJEM_CENNIK (NARZ_PK, NAJEM_CENY_PK, CENA) "
                                     "VALUES (:NARZ_PK, :NAJEM_CENY_PK, :CENA)"));
    Statement exists(tr, QStringLiteral("SELECT 1 FROM NARZ WHERE NARZ_PK = :NARZ_PK"));
    for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
        // A card whose insert was dropped has no prices to keep (the table has no foreign key).
        exists.bind(QStringLiteral("NARZ_PK"), it.key());
        exists.execute();
        const bool stored = exists.next();
        exists.close();
        if (!stored)
            continue;
        deleteRentalPrices(tr, it.key());
        for (const RentalPrice& p : it.value()) {
            ins.bind(QStringLiteral("NARZ_PK"), it.key());
            ins.bind(QStringLiteral("NAJEM_CENY_PK"), p.priceListKey);
            ins.bind(QStringLiteral("CENA"), QVariant::fromValue(p.price));
            ins.execute();
        }
    }
    scope.commit();
}

// Card print: the card's fields, its turnover lines under "obrot", and totals over those lines.
ReportData toolCardReportData(Transaction& tr, const QVariant& narzPk)
{
    ReportData data;
    readCard(tr, narzPk, data);
    Statement st(tr, turnoverSql());
    st.bind(QStringLiteral("NARZ_PK"), narzPk);
    st.execute();
    // A reference into data, so rows are appended in place. The totals are stored only after the
    // loop, when the reference is no longer used.
    QList<ReportRecord>& lines = data.list(QStringLiteral("obrot"));
    Decimal issued;
    Decimal received;
    while (st.next()) {
        ReportRecord line;
        copyValues(st, line);
        // A line may fill only one of the two quantities. NULLs are skipped in the sum, while the
        // copied line keeps its NULL so the print can leave the cell blank.
        if (!st.isNull(QStringLiteral("ROZCHOD")))
            issued = issued + st.value(QStringLiteral("ROZCHOD")).value<Decimal>();
        if (!st.isNull(QStringLiteral("PRZYCHOD")))
            received = received + st.value(QStringLiteral("PRZYCHOD")).value<Decimal>();
        lines.append(std::move(line));
    }
    data.set(QStringLiteral("SUMA_ROZCHOD"), QVariant::fromValue(issued));
    data.set(QStringLiteral("SUMA_PRZYCHOD"), QVariant::fromValue(received));
    // Received minus issued: 10 received and 3 issued give 7. This is computed from the lines and
    // stored beside STAN_AKT, which readCard took from the card itself.
    data.set(QStringLiteral("STAN"), QVariant::fromValue(received - issued));
    return data;
}

// Print of who holds the tool and where, limited to documents of the given MAG_PK. The card itself
// is looked up by NARZ_PK alone.
ReportData toolWhereaboutsReportData(Transaction& tr, const QVariant& magPk, const QVariant& narzPk)
{
    ReportData data;
    readCard(tr, narzPk, data);
    Statement st(tr, whereaboutsSql());
    st.bind(QStringLiteral("NARZ_PK"), narzPk);
    st.bind(QStringLiteral("MAG_PK"), magPk);
    st.execute();
    QList<ReportRecord>& rows = data.list(QStringLiteral("polozenie"));
    Decimal sum;
    while (st.next()) {
        ReportRecord row;
        copyValues(st, row);
        // No NULL check is needed: the query wraps both quantities in COALESCE and HAVING drops
        // empty sums. In these rows STAN_AKT is the amount still out, issued minus returned, while
        // STAN_AKT at the top level is the card's own stock. Rows of 2 and 1 give SUMA 3.
        sum = sum + st.value(QStringLiteral("STAN_AKT")).value<Decimal>();
        rows.append(std::move(row));
    }
    data.set(QStringLiteral("SUMA"), QVariant::fromValue(sum));
    return data;
}

// Builds a nested print: inspections under "przeglady", and inside each one its measured
// parameters under "parametry". It works in two passes, first collecting the inspections with
// their keys, then filling in the parameters.
ReportData toolInspectionCardReportData(Transaction& tr, const QVariant& narzPk)
{
    ReportData data;
    readCard(tr, narzPk, data);
    Statement st(tr,
                 QStringLiteral("SELECT B.PRZE_BADANIA_PK, B.NR_BADANIA, B.DATA, K.NAZWA AS KTO, B.UWAGI, "
                                "B.DATA_NASTEPNEGO_BADANIA, O.NAZWA AS OCENA, B.KOSZT FROM PRZE_BADANIA B "
                                "LEFT JOIN KONT K ON K.KONT_PK = B.KTO_PRZEPROWADZAL_PK "
                                "LEFT JOIN PRZE_OCENY O ON O.PRZE_OCENY_PK = B.OCENA_OGOLNA_PK "
                                "WHERE B.NARZ_PK = :NARZ_PK ORDER BY B.NR_BADANIA"));
    st.bind(QStringLiteral("NARZ_PK"), narzPk);
    st.execute();
    QList<ReportRecord>& inspections = data.list(QStringLiteral("przeglady"));
    QList<QVariant> keys;
    Decimal total;
    while (st.next()) {
        ReportRecord row;
        copyValues(st, row);
        // Called for its side effect: the list exists even for an inspection that has no
        // parameters.
        row.list(QStringLiteral("parametry"));
        if (!st.isNull(QStringLiteral("KOSZT")))
            total = total + st.value(QStringLiteral("KOSZT")).value<Decimal>();
        // Column 0 is PRZE_BADANIA_PK and must stay first in the SELECT. Keys and inspections grow
        // together, so keys[i] always belongs to inspections[i].
        keys.append(st.value(0));
        inspections.append(std::move(row));
    }
    Statement params(tr, QStringLiteral("SELECT G.CO_ROBIONE, G.BLEDY_WSKAZAN, P.WYNIK FROM PRZE_BADANIAP P "
                                        "LEFT JOIN PRZE_GRUPYP G ON G.PRZE_GRUPYP_PK = P.PRZE_GRUPYP_PK "
                                        "WHERE P.PRZE_BADANIA_PK = :PK ORDER BY P.PRZE_BADANIAP_PK"));
    // One statement is executed again for each key, with only the parameter changing. The
    // inspections list no longer grows at this point, so the reference taken into its element
    // stays valid while rows are appended.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        params.bind(QStringLiteral("PK"), keys[i]);
        params.execute();
        QList<ReportRecord>& list = inspections[i].list(QStringLiteral("parametry"));
        while (params.next()) {
            ReportRecord p;
            copyValues(params, p);
            list.append(std::move(p));
        }
    }
    // Total cost of the inspections. Those without a cost are skipped: 100, NULL and 50 give 150.
    data.set(QStringLiteral("RAZEM"), QVariant::fromValue(total));
    return data;
}

} // namespace stelmar::db::tools
