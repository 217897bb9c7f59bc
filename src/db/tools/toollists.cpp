/*
 * Sets up the datasets behind the tool list and demand screens and reads the same tables again for
 * their printouts. The datasets of a screen are chained from master to detail: list, heading, tool
 * in one case, demand and line in the other. The report functions do not touch those datasets;
 * they run statements of their own on the given transaction, the head row first and the dependent
 * rows after it. Tool names, units and stock are joined from NARZ at reading time, so they show
 * what the tool record holds then.
 */
#include "db/tools/toollists.h"

#include "core/decimal.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"

#include <QDate>
#include <tuple>

namespace stelmar::db::tools {

namespace {

// Shared by the three tool list datasets, so lists, headings and tools ask the same question
// before a delete.
const QString kDeleteQuestion = QStringLiteral("Czy na pewno chcesz wykasować te dane ?!!!!???");

// Field names come from the result columns in upper case, so an alias or a renamed column in a
// SELECT also renames the report field. It serves a whole report as well as a single row of a
// list.
void copyValues(const Statement& st, ReportRecord& record)
{
    for (int c = 0; c < st.columnCount(); ++c)
        record.set(st.columnName(c).toUpper(), st.value(c));
}

} // namespace

Dataset* createToolPickerDataset(Transaction& transaction, QObject* parent)
{
    auto* ds = new Dataset(transaction, parent);
    ds->setObjectName(QStringLiteral("qrNarz"));
    // The parentheses matter: they keep SKLADANE = 'N' in force for both values of ZEROWE. A tool
    // with stock 0 is left out with 'T' and listed with 'N'; a null stock behaves the same,
    // because NULL > 0 is not true. A value other than 'T' or 'N' matches no row.
    ds->setSelectSql(QStringLiteral(
        "SELECT NAZWA, OPIS, STAN_AKT, JM, NR_KATALOG, INDEKS, INDEKS_GMM, NR_DKJ, TERMIN_KONTR, UWAGI, "
        "NARZ_PK, SKLADANE FROM NARZ "
        "WHERE (:ZEROWE = 'T' AND STAN_AKT > 0 OR :ZEROWE = 'N') AND SKLADANE = 'N' "
        "ORDER BY NAZWA"));
    ds->setKeyColumn(QStringLiteral("NARZ_PK"));
    // The parameter needs a value from the start, as neither branch of the condition holds for
    // null. With 'N' the picker begins with tools that are out of stock included.
    ds->setParam(QStringLiteral("ZEROWE"), QStringLiteral("N"));
    // An item holds the ascending and the descending order of one column, and the links below
    // refer to items by their position counted from 1: INDEKS=ITEM=2 is the second entry.
    // Inserting or moving an item means renumbering the links.
    ds->setOrderingItems(
        {QStringLiteral("NAZWA=NAZWA;NAZWA DESC"), QStringLiteral("INDEKS=INDEKS;INDEKS DESC")});
    ds->setOrderingLinks({QStringLiteral("NAZWA=ITEM=1"), QStringLiteral("INDEKS=ITEM=2")});
    ds->setReadOnly(true);
    // The picker speaks as the tool card does; a tool's name needs room.
    const std::tuple<const char*, const char*, int> titles[] = {{"NAZWA", "Nazwa", 360},
                                                                {"OPIS", "Opis", 180},
                                                                {"STAN_AKT", "Stan", 80},
                                                                {"JM", "jm", 40},
                                                                {"NR_KATALOG", "Nr katalogowy", 0},
                                                                {"INDEKS", "Indeks", 120},
                                                                {"INDEKS_GMM", "Indeks GMM", 0},
                                                                {"NR_DKJ", "Nr DKJ", 0},
                                                                {"TERMIN_KONTR", "Termin kontroli", 0},
                                                                {"UWAGI", "Uwagi", 180},
                                                                {"NARZ_PK", "", -1},
                                                                {"SKLADANE", "", -1}};
    for (const auto& [column, title, width] : titles)
        ds->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title), width);
    return ds;
}

// The datasets are made from the top down because a detail is given the pointer of its master,
// which must exist by then.
ToolListDatasets createToolListDatasets(Transaction& transaction, QObject* parent)
{
    ToolListDatasets result;

    auto* lista = new Dataset(transaction, parent);
    lista->setObjectName(QStringLiteral("qrLista"));
    lista->setSelectSql(QStringLiteral(
        "SELECT LISTA_PK, NR_ETZ, NAZWA, NR_RYSUNKU, ZLECENIE, NR_KARTY, OBRABIARKA, NR_PROGRAMU, DATA, "
        "UWAGI, OPRACOWAL_PK, ZATWIERDZIL_PK FROM LISTA ORDER BY LISTA_PK FOR UPDATE"));
    lista->setKeyColumn(QStringLiteral("LISTA_PK"));
    lista->setGenerator(QStringLiteral("GEN_LISTA_PK"));
    // UWAGI is not among these columns, so remarks are not put into upper case here.
    lista->setUpperCaseColumns({QStringLiteral("NAZWA"), QStringLiteral("NR_ETZ"), QStringLiteral("NR_KARTY"),
                                QStringLiteral("NR_PROGRAMU"), QStringLiteral("NR_RYSUNKU"),
                                QStringLiteral("OBRABIARKA"), QStringLiteral("ZLECENIE")});
    // A handler is used rather than a fixed default because the date must be that of the day the
    // row is added, not of the day the dataset was created.
    lista->setNewRowHandler([](Dataset& ds) { ds.setValue(QStringLiteral("DATA"), QDate::currentDate()); });
    lista->setDeleteConfirmation(kDeleteQuestion);
    result.qrLista = lista;

    auto* listaP = new Dataset(transaction, parent);
    listaP->setObjectName(QStringLiteral("qrListaP"));
    listaP->setSelectSql(QStringLiteral("SELECT LISTAP_PK, LISTA_PK, NAGLOWEK FROM LISTAP "
                                        "WHERE LISTA_PK = :LISTA_PK ORDER BY LISTAP_PK FOR UPDATE"));
    listaP->setKeyColumn(QStringLiteral("LISTAP_PK"));
    listaP->setGenerator(QStringLiteral("GEN_LISTAP_PK"));
    // LISTA_PK is the key of the master, the parameter of this SELECT and a column of LISTAP at
    // once. Renaming it in one place breaks the link between a list and its headings.
    listaP->setMaster(lista, {QStringLiteral("LISTA_PK=LISTA_PK")});
    listaP->setDeleteConfirmation(kDeleteQuestion);
    result.qrListaP = listaP;

    auto* listaPP = new Dataset(transaction, parent);
    listaPP->setObjectName(QStringLiteral("qrListaPP"));
    // The LEFT JOIN keeps a line whose tool is not set or not found; its INDEKS, NAZWA, OPIS and
    // JM are then null. An inner join would hide such a line from the screen.
    listaPP->setSelectSql(QStringLiteral(
        "SELECT P.LISTAPP_PK, P.LISTAP_PK, P.NARZ_PK, N.INDEKS, N.NAZWA, N.OPIS, N.JM, P.ILOSC, P.ZAPAS, "
        "P.UWAGI FROM LISTAPP P LEFT JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
        "WHERE P.LISTAP_PK = :LISTAP_PK ORDER BY P.LISTAPP_PK FOR UPDATE"));
    listaPP->setKeyColumn(QStringLiteral("LISTAPP_PK"));
    listaPP->setGenerator(QStringLiteral("GEN_LISTAPP_PK"));
    listaPP->setMaster(listaP, {QStringLiteral("LISTAP_PK=LISTAP_PK")});
    listaPP->setDefault(QStringLiteral("ILOSC"), QVariant::fromValue(Decimal::fromInt(1)));
    listaPP->setDeleteConfirmation(kDeleteQuestion);
    result.qrListaPP = listaPP;
    return result;
}

// Reads three levels: the list, its headings, then the tools of one heading after another. A
// missing list throws, but a list without headings is still a valid report with an empty
// "naglowki".
ReportData toolListReportData(Transaction& transaction, const QVariant& listaPk)
{
    ReportData data;
    Statement head(
        transaction,
        QStringLiteral("SELECT NR_ETZ, NAZWA, NR_RYSUNKU, ZLECENIE, NR_KARTY, OBRABIARKA, NR_PROGRAMU, "
                       "DATA, UWAGI FROM LISTA WHERE LISTA_PK = :LISTA_PK"));
    head.bind(QStringLiteral("LISTA_PK"), listaPk);
    head.execute();
    if (!head.next())
        throw DbError(QStringLiteral("Nie odnaleziono listy narzędziowej do wydruku"));
    copyValues(head, data);
    head.close();

    Statement headings(transaction, QStringLiteral("SELECT LISTAP_PK, NAGLOWEK FROM LISTAP "
                                                   "WHERE LISTA_PK = :LISTA_PK ORDER BY LISTAP_PK"));
    headings.bind(QStringLiteral("LISTA_PK"), listaPk);
    headings.execute();
    QList<ReportRecord>& list = data.list(QStringLiteral("naglowki"));
    // Runs parallel to the headings: keys[i] is the LISTAP_PK of list[i]. The key is held here and
    // not in the record, so it does not become a field of the report.
    QList<QVariant> keys;
    while (headings.next()) {
        ReportRecord heading;
        heading.set(QStringLiteral("NAGLOWEK"), headings.value(1));
        heading.list(QStringLiteral("narzedzia"));
        list.append(heading);
        keys.append(headings.value(0));
    }

    Statement tools(transaction,
                    QStringLiteral("SELECT N.NAZWA, N.OPIS, P.ILOSC, P.ZAPAS, P.UWAGI FROM LISTAPP P "
                                   "LEFT JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
                                   "WHERE P.LISTAP_PK = :LISTAP_PK ORDER BY P.LISTAPP_PK"));
    // One statement is bound and executed again per heading. With the keys 7 and 9 it runs first
    // for 7 and fills list[0], then for 9 and fills list[1].
    for (qsizetype i = 0; i < keys.size(); ++i) {
        tools.bind(QStringLiteral("LISTAP_PK"), keys[i]);
        tools.execute();
        // The reference points into an element of the list, which stays valid because all headings
        // were appended before this loop and the list no longer grows.
        QList<ReportRecord>& rows = list[i].list(QStringLiteral("narzedzia"));
        while (tools.next()) {
            ReportRecord row;
            copyValues(tools, row);
            rows.append(row);
        }
    }
    return data;
}

DemandDatasets createDemandDatasets(Transaction& transaction, QObject* parent)
{
    DemandDatasets result;

    auto* zapo = new Dataset(transaction, parent);
    zapo->setObjectName(QStringLiteral("qrZapo"));
    zapo->setSelectSql(
        QStringLiteral("SELECT ZAPO_PK, NR, DATA, TERMIN, OPIS FROM ZAPO ORDER BY ZAPO_PK FOR UPDATE"));
    zapo->setKeyColumn(QStringLiteral("ZAPO_PK"));
    zapo->setGenerator(QStringLiteral("GEN_ZAPO_PK"));
    // TERMIN starts as today too, so a new demand is due on the day it is entered until the
    // operator changes it.
    zapo->setNewRowHandler([](Dataset& ds) {
        ds.setValue(QStringLiteral("DATA"), QDate::currentDate());
        ds.setValue(QStringLiteral("TERMIN"), QDate::currentDate());
    });
    result.qrZapo = zapo;

    auto* zapoP = new Dataset(transaction, parent);
    zapoP->setObjectName(QStringLiteral("qrZapoP"));
    // ILOSC and POTRZEBY belong to the demand line, while STAN_AKT is the tool's own stock and
    // changes with it. Lines without a matching tool stay visible through the LEFT JOIN.
    zapoP->setSelectSql(QStringLiteral(
        "SELECT P.ZAPOP_PK, P.ZAPO_PK, P.NARZ_PK, N.INDEKS, N.NAZWA, N.OPIS, P.UWAGI, P.POTRZEBY, P.ILOSC, "
        "N.JM, N.STAN_AKT FROM ZAPOP P LEFT JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
        "WHERE P.ZAPO_PK = :ZAPO_PK ORDER BY P.ZAPOP_PK FOR UPDATE"));
    zapoP->setKeyColumn(QStringLiteral("ZAPOP_PK"));
    zapoP->setGenerator(QStringLiteral("GEN_ZAPOP_PK"));
    zapoP->setMaster(zapo, {QStringLiteral("ZAPO_PK=ZAPO_PK")});
    zapoP->setDefault(QStringLiteral("ILOSC"), QVariant::fromValue(Decimal::fromInt(1)));
    result.qrZapoP = zapoP;
    return result;
}

// Two levels are enough here, so the lines are read in one pass without collecting keys. A missing
// demand throws before any line is read.
ReportData demandReportData(Transaction& transaction, const QVariant& zapoPk)
{
    ReportData data;
    Statement head(transaction,
                   QStringLiteral("SELECT NR, DATA, TERMIN, OPIS FROM ZAPO WHERE ZAPO_PK = :ZAPO_PK"));
    head.bind(QStringLiteral("ZAPO_PK"), zapoPk);
    head.execute();
    if (!head.next())
        throw DbError(QStringLiteral("Nie odnaleziono zapotrzebowania do wydruku"));
    copyValues(head, data);
    head.close();

    Statement lines(transaction,
                    QStringLiteral("SELECT N.NAZWA, N.INDEKS, N.JM, P.ILOSC, P.POTRZEBY, N.STAN_AKT, P.UWAGI "
                                   "FROM ZAPOP P LEFT JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
                                   "WHERE P.ZAPO_PK = :ZAPO_PK ORDER BY P.ZAPOP_PK"));
    lines.bind(QStringLiteral("ZAPO_PK"), zapoPk);
    lines.execute();
    // The list is requested before the loop, so a demand without lines still yields a report, with
    // "pozycje" empty.
    QList<ReportRecord>& rows = data.list(QStringLiteral("pozycje"));
    while (lines.next()) {
        ReportRecord row;
        copyValues(lines, row);
        rows.append(row);
    }
    return data;
}

} // namespace stelmar::db::tools
