#include "db/documents/editordatasets.h"

#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

namespace stelmar::db::documents {

namespace {

Dataset* make(Transaction& tr, QObject* parent, const char* name, const QString& sql, const char* key = "")
{
    auto* ds = new Dataset(tr, parent);
    ds->setObjectName(QString::fromLatin1(name));
    ds->setSelectSql(sql);
    if (*key)
        ds->setKeyColumn(QString::fromLatin1(key));
    return ds;
}

void titles(Dataset* ds, const QList<std::tuple<const char*, const char*, int>>& list)
{
    for (const auto& [column, title, width] : list)
        ds->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title), width);
}

const QString kToolColumn = QStringLiteral("(SELECT N.%1 FROM NARZ N WHERE N.NARZ_PK = %2.NARZ_PK) AS %1");

QString toolColumns(const QString& table, const QStringList& columns)
{
    QStringList out;
    for (const QString& c : columns)
        out << kToolColumn.arg(c, table);
    return out.join(QStringLiteral(", "));
}

Party partyOf(const Statement& st)
{
    Party p;
    p.kontPk = st.value(0).toInt();
    p.name = st.value(1).toString();
    p.address = st.value(2).toString() + QStringLiteral("  ") + st.value(3).toString();
    p.mpkPk = st.value(4);
    p.badge = st.value(5).toString();
    p.priceList = st.value(6);
    return p;
}

const QString kPartySelect =
    QStringLiteral("SELECT KONT_PK, NAZWA, MIASTO, ULICA, MPK_PK, KARTA_MAGN, NAJEM_CENY_PK FROM KONT ");

} // namespace

void setToolPickerWindow(Dataset* picker)
{
    picker->setProcedureWindow({QStringLiteral("NAZWA"), QStringLiteral("NARZ_PK")},
                               {QStringLiteral("OD_NAZWY"), QStringLiteral("OD_NARZ_PK")},
                               QStringLiteral("WSTECZ"));
    picker->setLocateSql(QStringLiteral("BARCODE"),
                         QStringLiteral("SELECT FIRST 1 KLUCZ, NAZWA, NARZ_PK FROM "
                                        "PARTIE_NARZ_KODU(:MAG_PK, :W, :Z, :DS_VALUE, NULL)"));
    picker->setLocateSql(QStringLiteral("INDEKS"),
                         QStringLiteral("SELECT FIRST 1 KLUCZ, NAZWA, NARZ_PK FROM "
                                        "PARTIE_NARZ_KODU(:MAG_PK, :W, :Z, NULL, :DS_VALUE)"));
    // A row's key names its tool record (KLUCZ / 2^32): the window opens at that record.
    picker->setLocateSql(QStringLiteral("KLUCZ"),
                         QStringLiteral("SELECT CAST(:DS_VALUE AS BIGINT), N.NAZWA, N.NARZ_PK FROM NARZ N "
                                        "WHERE N.NARZ_PK = CAST(:DS_VALUE AS BIGINT) / 4294967296 "
                                        "AND N.MAG_PK = :MAG_PK"));
}

QList<Dataset*> DocumentEditorDatasets::all() const
{
    return {qrWyd,     qrWydP,     qrWydP_zwrot, qrNarz,        qrNarzSkladane, qrKont,      qrMiejsce,
            qrMagazyn, qrZlecenie, qrMPK,        qrNajem_Umowy, qrSposobZap,    qrNajem_Ceny};
}

Dataset* createLotToolPicker(Transaction& tr, QObject* parent)
{
    // The rows come in the order (name, tool record) from wherever the window is placed; a
    // scanned barcode, an index typed and a row's key are looked up through indexes first, so
    // no search reads the list up to the row (see Dataset::setProcedureWindow).
    // The card's other columns and the receipt number of the lot (a purchase correction tells
    // receipts apart by it) come by key from the row the procedure hands out (its stream outer:
    // LEFT JOIN).
    auto* ds =
        make(tr, parent, "qrNarz",
             QStringLiteral(
                 "SELECT P.BARCODE, P.NAZWA, P.INDEKS, P.OPIS, P.STAN, P.JM, P.CENA, W.NR_PRZYCHODU, "
                 "N.POLOZENIE, N.NR_DKJ, N.NR_KATALOG, N.INDEKS_GMM, N.TERMIN_KONTR AS TERMIN_KONTROLI, "
                 "N.ODCHYLKA_DOLNA, N.ODCHYLKA_GORNA, P.NARZ_PK, P.SKLADANE, P.UNIKATOWE, "
                 "P.WYDP_PK_ZAKUP, P.KLUCZ FROM PARTIE_MAGAZYNU_OD(:MAG_PK, :W, :Z, :OD_NAZWY, "
                 ":OD_NARZ_PK, :WSTECZ) P LEFT JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
                 "LEFT JOIN WYDP L ON L.WYDP_PK = P.WYDP_PK_ZAKUP "
                 "LEFT JOIN WYD W ON W.WYD_PK = L.WYD_PK"),
             "KLUCZ");
    ds->setParam(QStringLiteral("W"), QStringLiteral("T"));
    ds->setParam(QStringLiteral("Z"), QStringLiteral("N"));
    setToolPickerWindow(ds);
    ds->setParam(QStringLiteral("MAG_PK"), 0);
    ds->setReadOnly(true);
    return ds;
}

DocumentEditorDatasets createDocumentEditorDatasets(Transaction& tr, const DocumentKind& kind,
                                                    QObject* parent)
{
    DocumentEditorDatasets r;
    const bool transfer = kind.code == u"MM-";
    // Headers: the WYD columns written by the screen, then what the list and the prints show.
    const QString where =
        transfer ? QStringLiteral("WHERE (RODZAJ = 'MM+' OR RODZAJ = 'MM-') AND MAG_PK = :MAG_PK ")
                 : QStringLiteral("WHERE RODZAJ = :RODZAJ AND MAG_PK = :MAG_PK AND ROK = :ROK ");
    r.qrWyd =
        make(tr, parent, "qrWyd",
             QStringLiteral(
                 "SELECT DOKUMENT, DATA, "
                 "(SELECT K.NAZWA FROM KONT K WHERE K.KONT_PK = WYD.KONT_PK) AS NAZWISKO, "
                 "TERMIN, CEL, NR_PRZYCHODU, "
                 "(SELECT M.NAZWA FROM MIEJSCE M WHERE M.MIEJSCE_PK = WYD.MIEJSCE_PK) AS MIEJSCE, "
                 "(SELECT TRIM(R.CO) FROM RODZAJ_DOK R WHERE R.RODZAJ_DOK_PK = WYD.RODZAJ_DOK_PK) AS CO, "
                 "RODZAJ, "
                 "(SELECT K.MIASTO || '  ' || COALESCE(K.ULICA, '') FROM KONT K WHERE K.KONT_PK = "
                 "WYD.KONT_PK) AS ADRES, "
                 "(SELECT Z.NAZWA FROM ZLECENIE Z WHERE Z.ZLECENIE_PK = WYD.ZLECENIE_PK) AS ZLEC_NAZWA, "
                 "(SELECT Z.ZLECENIE FROM ZLECENIE Z WHERE Z.ZLECENIE_PK = WYD.ZLECENIE_PK) AS ZLEC_NR, "
                 "(SELECT P.NAZWA FROM MPK P WHERE P.MPK_PK = WYD.MPK_PK) AS MPK, "
                 "(SELECT O.NAZWISKO || '  ' || COALESCE(O.IMIE, '') FROM OPER O WHERE O.OPER_PK = "
                 "WYD.OPER_WPR_PK) "
                 "AS OPERATOR_WYSTAWIAJACY, "
                 "WYD_PK, ROZCHOD, KONT_PK, NR_ROZCHODU, EZT, TYP_OBRABIARKI, NAZWA_WYROBU, MIEJSCE_PK, "
                 "RODZAJ_DOK_PK, MAG_PK, DOMAG_PK, WYD_LINK_PK, ROK, KOSZT_UBOCZNY, KARTA_MAGN, ZLECENIE_PK, "
                 "MPK_PK, "
                 "OPER_WPR_PK FROM WYD ") +
                 where + QStringLiteral("ORDER BY DOKUMENT FOR UPDATE"),
             "WYD_PK");
    r.qrWyd->setTableName(QStringLiteral("WYD"));
    r.qrWyd->setUpperCaseColumns({QStringLiteral("CEL")});
    r.qrWyd->setOrderingItems(
        {QStringLiteral("DOKUMENT=DOKUMENT;DOKUMENT DESC"), QStringLiteral("DATA=DATA;DATA DESC")});
    r.qrWyd->setOrderingLinks({QStringLiteral("DOKUMENT=ITEM=1"), QStringLiteral("DATA=ITEM=2")});
    if (!transfer)
        r.qrWyd->setParam(QStringLiteral("RODZAJ"), kind.code);
    titles(r.qrWyd, {{"DOKUMENT", "Nr", 60},
                     {"DATA", "Data", 90},
                     {"NAZWISKO", "Nazwisko, kontrahent", 220},
                     {"TERMIN", "Termin zwrotu", 90},
                     {"CEL", "Komentarz", 200},
                     {"NR_PRZYCHODU", "Dokument dodatkowy", 120},
                     {"MIEJSCE", "Miejsce użytkowania", 160},
                     {"CO", "Rodzaj", 50},
                     {"RODZAJ", "", -1},
                     {"ADRES", "Adres", 0},
                     {"ZLEC_NAZWA", "Zlecenie", 0},
                     {"ZLEC_NR", "Nr zlecenia", 0},
                     {"MPK", "MPK", 0},
                     {"OPERATOR_WYSTAWIAJACY", "Wystawił", 0}});
    for (const char* hidden :
         {"WYD_PK", "ROZCHOD", "KONT_PK", "NR_ROZCHODU", "EZT", "TYP_OBRABIARKI", "NAZWA_WYROBU",
          "MIEJSCE_PK", "RODZAJ_DOK_PK", "MAG_PK", "DOMAG_PK", "WYD_LINK_PK", "ROK", "KOSZT_UBOCZNY",
          "KARTA_MAGN", "ZLECENIE_PK", "MPK_PK", "OPER_WPR_PK"})
        r.qrWyd->setColumnTitle(QString::fromLatin1(hidden), {}, -1);

    // Lines of the current header.
    r.qrWydP = make(
        tr, parent, "qrWydP",
        QStringLiteral("SELECT ") +
            toolColumns(QStringLiteral("WYDP"),
                        {QStringLiteral("BARCODE"), QStringLiteral("NAZWA"), QStringLiteral("INDEKS")}) +
            QStringLiteral(
                ", ROZCHOD, PRZYCHOD, CENA_ZAKUPU, NAJEM_ILOSC, NAJEM_CENA, "
                "(SELECT C.NAZWA FROM NAJEM_CENY C WHERE C.NAJEM_CENY_PK = WYDP.NAJEM_CENY_PK) AS CENNIK, "
                "(SELECT J.NAZWA FROM NAJEM_CENY C JOIN NAJEM_JEDN J ON J.NAJEM_JADN_PK = C.NAJEM_JEDN_PK "
                "WHERE C.NAJEM_CENY_PK = WYDP.NAJEM_CENY_PK) AS JM2, LICZBA_DNI, ") +
            toolColumns(QStringLiteral("WYDP"),
                        {QStringLiteral("JM"), QStringLiteral("OPIS"), QStringLiteral("UNIKATOWE")}) +
            QStringLiteral(", WYDP_PK, WYD_PK, NARZ_PK, WYDP_PK_ZAKUP, WYDP_LINK_PK, NAJEM_CENY_PK, "
                           "NR_OT, NR_ON FROM WYDP WHERE WYD_PK = :WYD_PK "
                           "AND (PRZYCHOD <> 0 OR ROZCHOD <> 0) ORDER BY WYDP_PK FOR UPDATE"),
        "WYDP_PK");
    r.qrWydP->setTableName(QStringLiteral("WYDP"));
    r.qrWydP->setGenerator(QStringLiteral("GEN_WYDP_PK"));
    r.qrWydP->setParam(QStringLiteral("WYD_PK"), 0);
    for (const char* c : {"ROZCHOD", "PRZYCHOD", "CENA_ZAKUPU", "NAJEM_CENA"})
        r.qrWydP->setDefault(QString::fromLatin1(c), QVariant::fromValue(Decimal::fromInt(0)));
    r.qrWydP->setDefault(QStringLiteral("NAJEM_ILOSC"), QVariant::fromValue(Decimal::fromInt(1)));
    if (!kind.isOutgoing())
        r.qrWydP->setDefault(QStringLiteral("PRZYCHOD"), QVariant::fromValue(Decimal::fromInt(1)));
    r.qrWydP->setDeleteConfirmation(QString::fromUtf8(kDeleteLineQuestion));
    titles(r.qrWydP, {{"BARCODE", "Kod kreskowy", 110},
                      {"NAZWA", "Nazwa", 260},
                      {"INDEKS", "Indeks", 110},
                      {"ROZCHOD", kind.lineLabel.isEmpty() ? "Rozchód" : "Korekta (wycofanie)", 80},
                      {"PRZYCHOD", "Przychód", 80},
                      {"CENA_ZAKUPU", "Cena zakupu", 80},
                      {"NAJEM_ILOSC", "Ilość najmu", kind.shows(stelmar::documents::FieldUmowa) ? 70 : -1},
                      {"NAJEM_CENA", "Cena najmu", kind.shows(stelmar::documents::FieldUmowa) ? 70 : -1},
                      {"CENNIK", "Cennik", kind.shows(stelmar::documents::FieldUmowa) ? 120 : -1},
                      {"JM2", "jm najmu", kind.shows(stelmar::documents::FieldUmowa) ? 60 : -1},
                      {"LICZBA_DNI", "Liczba dni", kind.code == u"Z" ? 60 : -1},
                      {"JM", "jm", 40},
                      {"OPIS", "Opis", 160},
                      {"UNIKATOWE", "Unikat.", 50}});
    for (const char* hidden :
         {"WYDP_PK", "WYD_PK", "NARZ_PK", "WYDP_PK_ZAKUP", "WYDP_LINK_PK", "NAJEM_CENY_PK", "NR_OT", "NR_ON"})
        r.qrWydP->setColumnTitle(QString::fromLatin1(hidden), {}, -1);
    r.qrWydP->setColumnTitle(kind.isOutgoing() ? QStringLiteral("PRZYCHOD") : QStringLiteral("ROZCHOD"), {},
                             -1);

    // Outstanding loans of a return; written through the return services, read here.
    r.qrWydP_zwrot = make(
        tr, parent, "qrWydP_zwrot",
        QStringLiteral("SELECT ") +
            toolColumns(QStringLiteral("WYDP_ZWROT"), {QStringLiteral("BARCODE"), QStringLiteral("NAZWA"),
                                                       QStringLiteral("INDEKS"), QStringLiteral("OPIS")}) +
            QStringLiteral(
                ", (SELECT Z.ZLECENIE FROM ZLECENIE Z WHERE Z.ZLECENIE_PK = WYDP_ZWROT.ZLECENIE_PK) AS "
                "ZLECENIE, WYDANO, ZWROCONO, ZWRACA, EZT, CEL, CENA_ZAKUPU, LICZBA_DNI, "
                "(SELECT M.NAZWA FROM MIEJSCE M WHERE M.MIEJSCE_PK = WYDP_ZWROT.MIEJSCE_PK) AS MIEJSCE, "
                "NR_DKJ, ") +
            toolColumns(QStringLiteral("WYDP_ZWROT"), {QStringLiteral("UNIKATOWE")}) +
            QStringLiteral(", WYDP_ZWROT_PK, ZWROT_WYD_PK, NARZ_PK, WYDP_PK_ZAKUP FROM WYDP_ZWROT "
                           "WHERE ZWROT_WYD_PK = :WYD_PK ORDER BY WYDP_ZWROT_PK"),
        "WYDP_ZWROT_PK");
    r.qrWydP_zwrot->setParam(QStringLiteral("WYD_PK"), 0);
    r.qrWydP_zwrot->setReadOnly(true);
    titles(r.qrWydP_zwrot, {{"BARCODE", "Kod kreskowy", 110},
                            {"NAZWA", "Nazwa", 240},
                            {"INDEKS", "Indeks", 100},
                            {"OPIS", "Opis", 120},
                            {"ZLECENIE", "Zlecenie", 80},
                            {"WYDANO", "Pobrał  ", 70},
                            {"ZWROCONO", "Zwrócił  ", 70},
                            {"ZWRACA", "Zwraca", 70},
                            {"EZT", "Ezt", 40},
                            {"CEL", "Cel", 120},
                            {"CENA_ZAKUPU", "Cena zakupu", 80},
                            {"LICZBA_DNI", "Liczba dni", 60},
                            {"MIEJSCE", "Miejsce użytkowania", 120},
                            {"NR_DKJ", "Nr_DKJ", 80},
                            {"UNIKATOWE", "", -1},
                            {"WYDP_ZWROT_PK", "", -1},
                            {"ZWROT_WYD_PK", "", -1},
                            {"NARZ_PK", "", -1},
                            {"WYDP_PK_ZAKUP", "", -1}});
    {
        QStringList items;
        QStringList links;
        int n = 0;
        for (const char* c : {"BARCODE", "NAZWA", "INDEKS", "WYDANO", "ZWROCONO", "ZWRACA"}) {
            const QString col = QString::fromLatin1(c);
            items << col + u'=' + col;
            links << col + QStringLiteral("=ITEM=") + QString::number(++n);
        }
        r.qrWydP_zwrot->setOrderingItems(items);
        r.qrWydP_zwrot->setOrderingLinks(links);
    }

    // The tool picker: the lot balances of the warehouse (receipts: the warehouse's tool records).
    if (kind.code == u"P") {
        r.qrNarz = make(
            tr, parent, "qrNarz",
            QStringLiteral("SELECT BARCODE, NAZWA, INDEKS, OPIS, STAN_AKT AS STAN, JM, CENA, NR_KATALOG, "
                           "INDEKS_GMM, NR_DKJ, TERMIN_KONTR AS TERMIN_KONTROLI, POLOZENIE, ODCHYLKA_DOLNA, "
                           "ODCHYLKA_GORNA, UWAGI, NARZ_PK, SKLADANE, UNIKATOWE, "
                           "CAST(NULL AS INTEGER) AS WYDP_PK_ZAKUP "
                           "FROM NARZ WHERE MAG_PK = :MAG_PK AND COALESCE(SKLADANE, 'N') <> 'T' "
                           "ORDER BY NAZWA"),
            "NARZ_PK");
        // A scanned code through the barcode index (ordering by the name would walk the name index).
        r.qrNarz->setLocateSql(QStringLiteral("BARCODE"),
                               QStringLiteral("SELECT FIRST 1 NARZ_PK FROM NARZ WHERE BARCODE = :DS_VALUE "
                                              "AND MAG_PK + 0 = :MAG_PK AND COALESCE(SKLADANE, 'N') <> 'T' "
                                              "ORDER BY NAZWA || '', NARZ_PK"));
    } else {
        r.qrNarz = createLotToolPicker(tr, parent);
    }
    r.qrNarz->setParam(QStringLiteral("MAG_PK"), 0);
    r.qrNarz->setReadOnly(true);
    // The receipt number of the lot only where receipts are told apart (purchase corrections);
    // the receipt picker has none.
    const bool receiptNumbers = kind.code == u"PZK";
    titles(r.qrNarz, {{"BARCODE", "Kod kreskowy", 110},
                      {"NAZWA", "Nazwa", 300},
                      {"INDEKS", "Indeks", 110},
                      {"OPIS", "Opis", 160},
                      {"STAN", "Stan", 70},
                      {"JM", "jm", 40},
                      {"CENA", "Cena", 70},
                      {"NR_PRZYCHODU", "Nr przychodu", receiptNumbers ? 110 : -1},
                      {"POLOZENIE", "Położenie", 90},
                      {"NR_DKJ", "Nr DKJ", 80},
                      {"NR_KATALOG", "Nr katalogowy", 100},
                      {"INDEKS_GMM", "Indeks GMM", 90},
                      {"TERMIN_KONTROLI", "Termin kontroli", 90},
                      {"ODCHYLKA_DOLNA", "Odchyłka dolna", 70},
                      {"ODCHYLKA_GORNA", "Odchyłka górna", 70},
                      {"UWAGI", "Uwagi", 0},
                      {"NARZ_PK", "", -1},
                      {"SKLADANE", "", -1},
                      {"UNIKATOWE", "", -1},
                      {"WYDP_PK_ZAKUP", "", -1},
                      {"KLUCZ", "", -1}});

    // Walks the index (MAG_PK, SKLADANE, NAZWA): the warehouse's few assembled tools, in name order,
    // without the warehouse's other cards (the name index alone walked all 70 000 of them).
    r.qrNarzSkladane =
        make(tr, parent, "qrNarzSkladane",
             QStringLiteral("SELECT BARCODE, NAZWA, INDEKS, OPIS, NARZ_PK FROM NARZ "
                            "WHERE MAG_PK = :MAG_PK AND SKLADANE = 'T' ORDER BY MAG_PK, SKLADANE, NAZWA"),
             "NARZ_PK");
    r.qrNarzSkladane->setParam(QStringLiteral("MAG_PK"), 0);
    r.qrNarzSkladane->setReadOnly(true);
    titles(r.qrNarzSkladane, {{"BARCODE", "Kod kreskowy", 110},
                              {"NAZWA", "Nazwa", 300},
                              {"INDEKS", "Indeks", 110},
                              {"OPIS", "Opis", 160},
                              {"NARZ_PK", "", -1}});

    r.qrKont = make(
        tr, parent, "qrKont",
        QStringLiteral("SELECT NAZWA, ID, MIASTO, ULICA, BARCODE, KARTA_MAGN, KONT_PK, NAJEM_CENY_PK, NIP, "
                       "NAZWA2, KOD_POCZT, MPK_PK FROM KONT WHERE AKTYWNY = 'T' ORDER BY NAZWA"),
        "KONT_PK");
    r.qrKont->setReadOnly(true);
    r.qrKont->setOrderingItems({QStringLiteral("NAZWA=NAZWA;NAZWA DESC")});
    r.qrKont->setOrderingLinks({QStringLiteral("NAZWA=ITEM=1")});
    titles(r.qrKont, {{"NAZWA", "Nazwa", 260},
                      {"ID", "Nr", 60},
                      {"MIASTO", "Miasto", 120},
                      {"ULICA", "Ulica", 160},
                      {"BARCODE", "", -1},
                      {"KARTA_MAGN", "", -1},
                      {"KONT_PK", "", -1},
                      {"NAJEM_CENY_PK", "", -1},
                      {"NIP", "NIP", 0},
                      {"NAZWA2", "", -1},
                      {"KOD_POCZT", "", -1},
                      {"MPK_PK", "", -1}});

    // A return offers the places at which the party still holds tools of the warehouse (as
    // returnPlaces reads them); the other kinds the active places.
    if (kind.code == u"Z") {
        r.qrMiejsce =
            make(tr, parent, "qrMiejsce",
                 QStringLiteral(
                     "SELECT MIEJSCE_PK, NAZWA FROM MIEJSCE WHERE MIEJSCE_PK IN ("
                     "SELECT W.MIEJSCE_PK FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK "
                     "WHERE W.KONT_PK = :KONT_PK AND W.MAG_PK = :MAG_PK "
                     "AND (W.RODZAJ = 'W' OR W.RODZAJ = 'Z' OR W.RODZAJ = 'Y') "
                     "GROUP BY P.NARZ_PK, W.MIEJSCE_PK "
                     "HAVING SUM(COALESCE(P.PRZYCHOD, 0)) < SUM(COALESCE(P.ROZCHOD, 0))) ORDER BY NAZWA"),
                 "MIEJSCE_PK");
        r.qrMiejsce->setParam(QStringLiteral("KONT_PK"), 0);
        r.qrMiejsce->setParam(QStringLiteral("MAG_PK"), 0);
    } else {
        r.qrMiejsce =
            make(tr, parent, "qrMiejsce",
                 QStringLiteral("SELECT MIEJSCE_PK, NAZWA FROM MIEJSCE WHERE AKTYWNE = 'T' ORDER BY NAZWA"),
                 "MIEJSCE_PK");
    }
    r.qrMiejsce->setReadOnly(true);
    r.qrMagazyn =
        make(tr, parent, "qrMagazyn",
             QStringLiteral("SELECT MAG_PK, NAZWA FROM MAG WHERE AKTYWNY = 'T' AND MAG_PK <> :MAG_PK "
                            "ORDER BY NAZWA"),
             "MAG_PK");
    r.qrMagazyn->setParam(QStringLiteral("MAG_PK"), 0);
    r.qrMagazyn->setReadOnly(true);
    r.qrZlecenie = make(
        tr, parent, "qrZlecenie",
        QStringLiteral("SELECT ZLECENIE_PK, COALESCE(ZLECENIE, '') || ' ' || COALESCE(NAZWA, '') AS NAZWA "
                       "FROM ZLECENIE WHERE COALESCE(STATUS, 'N') <> 'Z' ORDER BY ZLECENIE"),
        "ZLECENIE_PK");
    r.qrZlecenie->setReadOnly(true);
    r.qrMPK =
        make(tr, parent, "qrMPK", QStringLiteral("SELECT MPK_PK, NAZWA FROM MPK ORDER BY NAZWA"), "MPK_PK");
    r.qrMPK->setReadOnly(true);
    r.qrNajem_Umowy =
        make(tr, parent, "qrNajem_Umowy",
             QStringLiteral(
                 "SELECT NAJEM_UMOWY_PK, WYD_PK, NUMER_UMOWY, ZAMOWIENIE, TRANSPORT, ODEBRAL, NR_DOKUMENTU, "
                 "UPOWAZNIENIE, KAUCJA, SPOSOB_ZAP_PK, TERMIN_ZAP, MIEJSCE_UZYTKOWANIA, NR_POLISY_UBEZP, "
                 "UWAGI FROM NAJEM_UMOWY WHERE WYD_PK = :WYD_PK FOR UPDATE"),
             "NAJEM_UMOWY_PK");
    r.qrNajem_Umowy->setGenerator(QStringLiteral("GEN_NAJEM_UMOWY_PK"));
    r.qrNajem_Umowy->setParam(QStringLiteral("WYD_PK"), 0);
    r.qrNajem_Umowy->setDefault(QStringLiteral("KAUCJA"), QVariant::fromValue(Decimal::fromInt(0)));
    r.qrSposobZap = make(tr, parent, "qrSposobZap",
                         QStringLiteral("SELECT SPOSOB_ZAP_PK, NAZWA FROM FA_SPOSOB_ZAP ORDER BY NAZWA"),
                         "SPOSOB_ZAP_PK");
    r.qrSposobZap->setReadOnly(true);
    r.qrNajem_Ceny = make(
        tr, parent, "qrNajem_Ceny",
        QStringLiteral("SELECT C.NAJEM_CENY_PK, C.NAZWA || ' (' || COALESCE(J.NAZWA, '') || ')' AS NAZWA, "
                       "J.NAZWA AS JEDNOSTKA, C.STAWKA_VAT, C.KOD_STAWKI FROM NAJEM_CENY C "
                       "LEFT JOIN NAJEM_JEDN J ON J.NAJEM_JADN_PK = C.NAJEM_JEDN_PK ORDER BY C.NAZWA"),
        "NAJEM_CENY_PK");
    r.qrNajem_Ceny->setReadOnly(true);
    return r;
}

std::optional<QDate> latestDocumentDate(Transaction& tr, int magPk, const DocumentKind& kind)
{
    // One entry of the descending index (MAG_PK, RODZAJ, DATA) per code: a few milliseconds
    // whatever the number of documents (MAX over the kind's documents read 0.1 to 0.3 s).
    const QStringList codes = kind.code == u"MM-" ? QStringList{QStringLiteral("MM+"), QStringLiteral("MM-")}
                                                  : QStringList{kind.code};
    std::optional<QDate> latest;
    for (const QString& code : codes) {
        Statement st(tr, QStringLiteral("SELECT MAX(DATA) FROM WYD WHERE MAG_PK = :MAG AND RODZAJ = :R"));
        st.bind(QStringLiteral("MAG"), magPk).bind(QStringLiteral("R"), code);
        st.execute();
        if (st.next() && !st.isNull(0)) {
            const QDate date = st.value(0).toDate();
            if (!latest || date > *latest)
                latest = date;
        }
    }
    return latest;
}

std::optional<Party> findPartyByBadge(Transaction& tr, const QString& code)
{
    if (code.trimmed().isEmpty())
        return std::nullopt;
    Statement st(tr,
                 kPartySelect + QStringLiteral("WHERE AKTYWNY = 'T' AND KARTA_MAGN = :C ORDER BY KONT_PK"));
    st.bind(QStringLiteral("C"), code);
    st.execute();
    if (!st.next())
        return std::nullopt;
    Party p = partyOf(st);
    st.close();
    return p;
}

std::optional<Party> findParty(Transaction& tr, int kontPk)
{
    Statement st(tr, kPartySelect + QStringLiteral("WHERE KONT_PK = :K"));
    st.bind(QStringLiteral("K"), kontPk);
    st.execute();
    if (!st.next())
        return std::nullopt;
    Party p = partyOf(st);
    st.close();
    return p;
}

std::optional<Party> findPartyByName(Transaction& tr, const QString& prefix)
{
    if (prefix.trimmed().isEmpty())
        return std::nullopt;
    Statement st(tr, kPartySelect + QStringLiteral("WHERE AKTYWNY = 'T' AND UPPER(NAZWA) STARTING WITH :P "
                                                   "ORDER BY NAZWA ROWS 1"));
    st.bind(QStringLiteral("P"), prefix.toUpper());
    st.execute();
    if (!st.next())
        return std::nullopt;
    Party p = partyOf(st);
    st.close();
    return p;
}

bool toolExists(Transaction& tr, int narzPk)
{
    Statement st(tr, QStringLiteral("SELECT 1 FROM NARZ WHERE NARZ_PK = :N"));
    st.bind(QStringLiteral("N"), narzPk);
    st.execute();
    const bool found = st.next();
    if (found)
        st.close();
    return found;
}

std::optional<Decimal> rentalPrice(Transaction& tr, int najemCenyPk, int narzPk)
{
    Statement st(tr, QStringLiteral("SELECT FIRST 1 CENA FROM NAJEM_CENNIK WHERE NARZ_PK = :N AND "
                                    "NAJEM_CENY_PK = :L AND CENA IS NOT NULL ORDER BY NAJEM_CENNIK_PK + 0"));
    st.bind(QStringLiteral("N"), narzPk);
    st.bind(QStringLiteral("L"), najemCenyPk);
    st.execute();
    if (!st.next())
        return std::nullopt;
    const Decimal price = st.value(0).value<Decimal>();
    st.close();
    return price;
}

std::optional<Decimal> storedIssueQuantity(Transaction& tr, int wydpPk)
{
    Statement st(tr, QStringLiteral("SELECT COALESCE(ROZCHOD, 0) FROM WYDP WHERE WYDP_PK = :K"));
    st.bind(QStringLiteral("K"), wydpPk);
    st.execute();
    if (!st.next())
        return std::nullopt;
    const Decimal q = st.value(0).value<Decimal>();
    st.close();
    return q;
}

QSet<int> deleteDocument(Transaction& tr, int wydPk, bool rental)
{
    QSet<int> tools;
    {
        Statement st(tr, QStringLiteral("SELECT DISTINCT NARZ_PK FROM WYDP WHERE WYD_PK = :ID"));
        st.bind(QStringLiteral("ID"), wydPk);
        st.execute();
        while (st.next())
            tools.insert(st.value(0).toInt());
    }
    const auto run = [&](const QString& sql) {
        Statement(tr, sql).bind(QStringLiteral("ID"), wydPk).execute();
    };
    if (rental) {
        run(QStringLiteral("DELETE FROM FA_PO WHERE FA_PK IN (SELECT FA_PK FROM FA_FA WHERE WYD_PK = :ID)"));
        run(QStringLiteral("DELETE FROM FA_FA WHERE WYD_PK = :ID"));
        run(QStringLiteral("DELETE FROM NAJEM_UMOWY WHERE WYD_PK = :ID"));
    }
    run(QStringLiteral("DELETE FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = :ID"));
    run(QStringLiteral("DELETE FROM WYDP WHERE WYD_PK = :ID"));
    run(QStringLiteral("DELETE FROM WYD WHERE WYD_PK = :ID"));
    return tools;
}

} // namespace stelmar::db::documents
