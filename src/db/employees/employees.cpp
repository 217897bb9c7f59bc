/*
 * Supplies the employee screens with configured datasets and the printouts with data, for persons
 * kept in KONT. createEmployeeDataset sets up the editable main list with its rules for numbering,
 * trimming and deletion; the turnover, history, contact and holdings datasets follow a master
 * through KONT_PK. None of them is opened here. One holdings query serves both the screen dataset
 * and holdingsOnDay, so both count the same lines, and the report functions shape the resulting
 * Holding rows into records with totals. The functions work in the caller's transaction and leave
 * the commit to it.
 */
#include "db/employees/employees.h"

#include "core/decimal.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QDateTime>

namespace stelmar::db::employees {

namespace {

// The group name comes from a subquery, so KONT stays the only table in the FROM clause and a
// person without a group still appears, with a NULL name. FIRMY_ID limits the list to one company
// and must be set before the dataset is opened.
const QString kKarKontSelect = QStringLiteral(
    "select KONT, ID, NAZWA, "
    "(select G.NAZWA from GRP_KONT G where G.GRP_KONT_PK = KONT.GRP_KONT_FK) as GRP_KONT_NAZWA, "
    "NIP, MIASTO, ULICA, KOD_POCZT, GRP_KONT_FK, KONT_PK, KOMENTARZ, AKTYWNY, REGON, FIRMY_ID, BARCODE, "
    "NAZWA2, KARTA_MAGN, ZDJECIE, WYDZIAL_PK, STANOWISKOROB_PK, NAJEM_CENY_PK, MPK_PK, "
    "NAZWAOD, MIASTOOD, KODPOCZTOD, ULICAOD, FAODEBRAL, RODZDOK, LIMIT, CHGDATE "
    "from KONT where FIRMY_ID = :FIRMY_ID order by NAZWA for update");

// A value that already is a Decimal is returned unchanged, without a detour through text. Anything
// else is parsed from its text form, and NULL or text that is not a number becomes a default
// Decimal, so callers can calculate without testing for null.
Decimal decimalOf(const QVariant& v)
{
    if (v.canConvert<Decimal>() && v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>();
    if (!v.isValid() || v.isNull())
        return Decimal();
    return Decimal::fromString(v.toString()).value_or(Decimal());
}

// NULL becomes an empty string and surrounding blanks are dropped, so a column holding a single
// blank, like the default MIASTO of a new person, reads as empty.
QString text(const Statement& st, const QString& column)
{
    return st.isNull(column) ? QString() : st.value(column).toString().trimmed();
}

// "ULICA, KOD MIASTO" without empty parts.
QString address(const QString& street, const QString& postCode, const QString& city)
{
    // The trim removes the separating blank when the post code or the city is missing. "Polna 5",
    // "00-001" and "Warszawa" give "Polna 5, 00-001 Warszawa"; without a street only "00-001
    // Warszawa" is left.
    const QString town = (postCode + QLatin1Char(' ') + city).trimmed();
    if (street.isEmpty())
        return town;
    return town.isEmpty() ? street : street + QStringLiteral(", ") + town;
}

// The apostrophes are part of the returned text, so they reach the printout together with the day.
QString dayText(const QDate& day)
{
    return QLatin1Char('\'') + day.toString(QStringLiteral("yyyy.MM.dd")) + QLatin1Char('\'');
}

// Executes a holdings statement whose parameters the caller has already bound. byPlace must match
// the query: only holdingsByPlace selects MIEJSCE, and only holdingsSql selects WYDP_PK_ZAKUP, so
// exactly one of the two fields is filled.
QList<Holding> readHoldings(Statement& st, bool byPlace)
{
    QList<Holding> out;
    st.execute();
    while (st.next()) {
        Holding h;
        h.tool = st.value(QStringLiteral("NARZPRZ_PK")).toInt();
        if (byPlace)
            h.place = text(st, QStringLiteral("MIEJSCE"));
        else
            h.lot = st.value(QStringLiteral("WYDP_PK_ZAKUP"));
        h.index = text(st, QStringLiteral("INDEKS"));
        h.name = text(st, QStringLiteral("NAZWA"));
        h.description = text(st, QStringLiteral("OPIS"));
        h.unit = text(st, QStringLiteral("JM"));
        // Quantity and price are brought to their scale before they are multiplied, so the value
        // agrees with the figures shown beside it. For example 2.5 at 10.3333 is 25.83325, which
        // becomes 25.83.
        const Decimal quantity = decimalOf(st.value(QStringLiteral("ILOSC"))).rescaled(3);
        const Decimal price = decimalOf(st.value(QStringLiteral("CENA"))).rescaled(4);
        h.quantity = QVariant::fromValue(quantity);
        h.price = QVariant::fromValue(price);
        h.value = QVariant::fromValue((quantity * price).rescaled(2));
        out.append(h);
    }
    return out;
}

// Lines that count for holdings: the person's, dated up to the day, no assembled tools, no
// consumption, reservation or exchange-card documents. Grouped by the tool's first card. "+ 0" keeps
// the header from being reached by its key from the lines, so the person's documents (WYD_IDX4) come
// first whatever the index statistics say (stale ones made the engine read every line: 23 s).
const QString kHoldingsFrom = QStringLiteral("from WYD W "
                                             "join WYDP P on P.WYD_PK = W.WYD_PK + 0 "
                                             "join NARZ N on N.NARZ_PK = P.NARZ_PK "
                                             "join NARZ NP on NP.NARZ_PK = N.NARZPRZ_PK ");
// COALESCE keeps tools whose SKLADANE is NULL: comparing NULL with 'T' directly is neither true
// nor false, and the row would be dropped.
const QString kHoldingsWhere =
    QStringLiteral("where W.KONT_PK = :KONT_PK and W.DATA <= :DZIEN "
                   "and coalesce(N.SKLADANE, 'N') <> 'T' and W.RODZAJ not in ('V', 'L', 'KZ') ");
// Issued minus returned, so a positive figure is what the person still holds: 5 issued and 2
// returned give 3. The same expression is inserted both as the ILOSC column and in the HAVING
// clause, which keeps the filter and the shown quantity in step.
const QString kHoldingsQuantity = QStringLiteral("sum(coalesce(P.ROZCHOD, 0) - coalesce(P.PRZYCHOD, 0))");

// Used for both holdings printouts, so their rows carry the same field names. Lot and place are
// not included; the place becomes a field of the enclosing record in holdingsByPlaceData.
ReportRecord holdingRecord(const Holding& h)
{
    ReportRecord r;
    r.set(QStringLiteral("INDEKS"), h.index)
        .set(QStringLiteral("NAZWA"), h.name)
        .set(QStringLiteral("OPIS"), h.description)
        .set(QStringLiteral("JM"), h.unit)
        .set(QStringLiteral("ILOSC"), h.quantity)
        .set(QStringLiteral("CENA"), h.price)
        .set(QStringLiteral("WARTOSC"), h.value);
    return r;
}

// The person's heading of the holdings printouts.
void setPerson(Transaction& tr, int kontPk, ReportData& data)
{
    Statement st(tr, QStringLiteral("select K.KONT, K.ID, K.NAZWA, K.NAZWA2, K.ULICA, K.KOD_POCZT, K.MIASTO, "
                                    "(select G.NAZWA from GRP_KONT G where G.GRP_KONT_PK = K.GRP_KONT_FK) "
                                    "as GRUPA from KONT K where K.KONT_PK = :KONT_PK"));
    st.bind(QStringLiteral("KONT_PK"), kontPk);
    st.execute();
    // For an unknown key the heading fields are simply not set; the caller goes on and fills the
    // rest of the report.
    if (!st.next())
        return;
    data.set(QStringLiteral("KONT"), st.value(QStringLiteral("KONT")))
        .set(QStringLiteral("ID"), text(st, QStringLiteral("ID")))
        .set(QStringLiteral("NAZWA"), text(st, QStringLiteral("NAZWA")))
        .set(QStringLiteral("NAZWA2"), text(st, QStringLiteral("NAZWA2")))
        .set(QStringLiteral("ADRES"),
             address(text(st, QStringLiteral("ULICA")), text(st, QStringLiteral("KOD_POCZT")),
                     text(st, QStringLiteral("MIASTO"))))
        .set(QStringLiteral("GRUPA"), text(st, QStringLiteral("GRUPA")));
}

} // namespace

// A FIRMY_ID that is missing, not a number or 0 falls back to Session::companyKey, so the queries
// that filter by company get a usable key.
int companyId(const Session& session)
{
    const QVariant id = session.company.value(QStringLiteral("FIRMY_ID"));
    bool ok = false;
    const int value = id.toInt(&ok);
    return ok && value != 0 ? value : Session::companyKey;
}

// Builds the main list of one company. The handler for new rows keeps a reference to the
// transaction, so the transaction must outlive the dataset.
Dataset* createEmployeeDataset(Transaction& tr, int company, QObject* parent)
{
    auto* qr = new Dataset(tr, parent);
    qr->setObjectName(QStringLiteral("qrKar"));
    qr->setSelectSql(kKarKontSelect);
    qr->setParam(QStringLiteral("FIRMY_ID"), company);
    qr->setKeyColumn(QStringLiteral("KONT_PK"));
    qr->setGenerator(QStringLiteral("GEN_KONT_PK"));
    qr->setTableName(QStringLiteral("KONT"));
    for (const char* column : {"NAZWA", "KONT", "ID", "NIP", "MIASTO", "KARTA_MAGN", "BARCODE"})
        qr->addOrdering(QLatin1String(column));
    qr->setOrderingItemNo(1);
    qr->setUpperCaseColumns({QStringLiteral("ID"), QStringLiteral("NAZWA"), QStringLiteral("NAZWA2"),
                             QStringLiteral("MIASTO"), QStringLiteral("ULICA")});
    qr->setRequired(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"));
    qr->setDeleteConfirmation(QStringLiteral("Czy na pewno chcesz usunąć ten rekord danych ?"));
    // A person named on documents or invoices stays, with a reason the operator understands (the
    // foreign keys would refuse it anyway, naming only a constraint).
    qr->setDeleteFunction([](Transaction& t, const DatasetRow& row) {
        const QVariant key = row.value(QStringLiteral("KONT_PK"));
        // Both counts come back in a single row, because RDB$DATABASE holds exactly one; that is
        // why next() is called without testing its result. The parameter K occurs twice in the
        // text and is bound once by name.
        Statement used(t,
                       QStringLiteral("select (select count(*) from WYD where KONT_PK = :K), "
                                      "(select count(*) from FA_FA where KONT_PK = :K) from RDB$DATABASE"));
        used.bind(QStringLiteral("K"), key);
        used.execute();
        used.next();
        // Documents are tested before invoices, so a person on 4 documents and 2 invoices is
        // refused with the message about the 4 documents. The exception leaves the function before
        // the delete statement is created.
        if (used.value(0).toInt() > 0)
            throw DbError(QStringLiteral("Nie można usunąć: osoba występuje na dokumentach (%1).")
                              .arg(used.value(0).toInt()));
        if (used.value(1).toInt() > 0)
            throw DbError(QStringLiteral("Nie można usunąć: osoba występuje na fakturach (%1).")
                              .arg(used.value(1).toInt()));
        Statement del(t, QStringLiteral("delete from KONT where KONT_PK = :K"));
        del.bind(QStringLiteral("K"), key);
        del.execute();
    });
    qr->setDefault(QStringLiteral("FIRMY_ID"), company);
    qr->setDefault(QStringLiteral("AKTYWNY"), QStringLiteral("T"));
    qr->setDefault(QStringLiteral("MIASTO"), QStringLiteral(" "));
    qr->setDefault(QStringLiteral("LIMIT"), QVariant::fromValue(Decimal()));
    // The document kind is one character: "P" (Paragon), "F" (Faktura).
    qr->setDefault(QStringLiteral("RODZDOK"), QStringLiteral("P"));
    // Fills what a fixed default cannot express, since it depends on the data at the moment the
    // row is started: the next number, the current time and the group. The group is "PRACOWNICY"
    // if the company has one, otherwise its first group by name; a company without groups leaves
    // the field unset.
    qr->setNewRowHandler([&tr, company](Dataset& ds) {
        ds.setValue(QStringLiteral("KONT"), nextEmployeeNumber(tr, company));
        ds.setValue(QStringLiteral("CHGDATE"), QDateTime::currentDateTime());
        std::optional<int> group = groupKeyByName(tr, company, QStringLiteral("PRACOWNICY"));
        if (!group) {
            Statement st(tr, QStringLiteral("select first 1 GRP_KONT_PK from GRP_KONT where FIRMY_ID = :F "
                                            "order by NAZWA"));
            st.bind(QStringLiteral("F"), company);
            st.execute();
            if (st.next())
                group = st.value(0).toInt();
        }
        if (group)
            ds.setValue(QStringLiteral("GRP_KONT_FK"), *group);
    });
    // Before every post: the name without trailing blanks, and the time of a change, which makes the
    // history trigger keep the row as it was.
    qr->addPendingInputHandler([qr] {
        // Outside editing and inserting there is no pending row to adjust, so nothing is touched.
        const auto state = qr->state();
        if (state != Dataset::State::Edit && state != Dataset::State::Insert)
            return QString();
        const QString name = qr->value(QStringLiteral("NAZWA")).toString();
        // Walks back from the end, so only trailing blanks go and leading ones stay. For "ABC"
        // followed by two blanks, end moves from 5 to 3; a name made of blanks alone shrinks to an
        // empty one.
        qsizetype end = name.size();
        while (end > 0 && name.at(end - 1).isSpace())
            --end;
        // The value is set only if something was cut off, so a row with a clean name is not
        // written to here. The trim also comes before isModified() is asked below.
        if (end != name.size())
            qr->setValue(QStringLiteral("NAZWA"), name.left(end));
        // A new row already received its CHGDATE from the new-row handler, so only edits are
        // stamped, and only when something was modified.
        if (state == Dataset::State::Edit && qr->isModified())
            qr->setValue(QStringLiteral("CHGDATE"), QDateTime::currentDateTime());
        return QString();
    });
    const std::pair<const char*, const char*> titles[] = {{"KONT", "Nr"},
                                                          {"ID", "Identyfikator"},
                                                          {"NAZWA", "Nazwa"},
                                                          {"GRP_KONT_NAZWA", "GRUPA PRACOWNIKÓW"},
                                                          {"NIP", "NIP"},
                                                          {"MIASTO", "Miasto"},
                                                          {"ULICA", "Ulica"},
                                                          {"KOD_POCZT", "Kod pocztowy"},
                                                          {"AKTYWNY", "Aktywny"},
                                                          {"REGON", "REGON"},
                                                          {"BARCODE", "Kod kreskowy"},
                                                          {"NAZWA2", "Nazwa 2"}};
    for (const auto& [column, title] : titles)
        qr->setColumnTitle(QLatin1String(column), QString::fromUtf8(title));
    // Repeats the title from the table above in order to give this column a width as well.
    qr->setColumnTitle(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 260);
    // These columns remain in the result and can still be read and set by name, as the handlers
    // above do with GRP_KONT_FK and CHGDATE; the -1 replaces a display width.
    for (const char* hidden :
         {"GRP_KONT_FK", "KONT_PK", "KOMENTARZ", "FIRMY_ID", "KARTA_MAGN", "ZDJECIE", "WYDZIAL_PK",
          "STANOWISKOROB_PK", "NAJEM_CENY_PK", "MPK_PK", "NAZWAOD", "MIASTOOD", "KODPOCZTOD", "ULICAOD",
          "FAODEBRAL", "RODZDOK", "LIMIT", "CHGDATE"})
        qr->setColumnTitle(QLatin1String(hidden), QString(), -1);
    return qr;
}

// Creates the lists a person's fields are chosen from, each with its key first and the text shown
// second, sorted by that text. All are read-only and still have to be opened by the caller.
LookupLists createLookupLists(Transaction& tr, int company, QObject* parent)
{
    const auto list = [&tr, parent](const char* name, const QString& sql, const char* key) {
        auto* ds = new Dataset(tr, parent);
        ds->setObjectName(QLatin1String(name));
        ds->setSelectSql(sql);
        ds->setKeyColumn(QLatin1String(key));
        ds->setReadOnly(true);
        return ds;
    };
    LookupLists l;
    l.departments = list("qrWydzial", QStringLiteral("select WYDZIAL_PK, NAZWA from WYDZIAL order by NAZWA"),
                         "WYDZIAL_PK");
    l.workstations = list("qrStanowisko",
                          QStringLiteral("select STANOWISKOROB_PK, NAZWA from STANOWISKOROB order by NAZWA"),
                          "STANOWISKOROB_PK");
    l.groups = list("qrGrupy",
                    QStringLiteral("select GRP_KONT_PK, NAZWA from GRP_KONT where FIRMY_ID = "
                                   ":FIRMY_ID order by NAZWA"),
                    "GRP_KONT_PK");
    // Only the groups belong to a company. The other four queries have no FIRMY_ID, so setting the
    // parameter inside the shared lambda would not fit them.
    l.groups->setParam(QStringLiteral("FIRMY_ID"), company);
    l.costCentres = list("qrMpk", QStringLiteral("select MPK_PK, MPK from MPK order by MPK"), "MPK_PK");
    l.priceLists =
        list("qrCennik", QStringLiteral("select NAJEM_CENY_PK, NAZWA from NAJEM_CENY order by NAZWA"),
             "NAJEM_CENY_PK");
    return l;
}

// Lists every document line of the master's current person except those on documents of kind 'L'.
// The left join keeps lines whose document has no matching RODZAJ_DOK row, with CO empty; a
// document without lines does not appear, because WYDP is joined normally. WYDP_PK ends the sort
// so that lines of one document keep a fixed order.
Dataset* createTurnoverDataset(Transaction& tr, Dataset* master, QObject* parent)
{
    auto* ds = new Dataset(tr, parent);
    ds->setObjectName(QStringLiteral("qrObrot"));
    ds->setSelectSql(QStringLiteral(
        "select W.RODZAJ, R.CO, W.DOKUMENT, W.DATA, N.NAZWA, N.OPIS, N.INDEKS, P.ROZCHOD, P.PRZYCHOD, "
        "W.TERMIN, W.EZT, W.CEL, N.TERMIN_KONTR as TERMIN_KONTROLI, W.TYP_OBRABIARKI, W.NAZWA_WYROBU, "
        "P.CENA_ZAKUPU, P.WYDP_PK, N.NARZ_PK, W.WYD_PK "
        "from WYD W join WYDP P on P.WYD_PK = W.WYD_PK + 0 join NARZ N on N.NARZ_PK = P.NARZ_PK "
        "left join RODZAJ_DOK R on R.RODZAJ_DOK_PK = W.RODZAJ_DOK_PK "
        "where W.KONT_PK = :KONT_PK and W.RODZAJ <> 'L' order by W.DATA, W.DOKUMENT, P.WYDP_PK"));
    ds->setKeyColumn(QStringLiteral("WYDP_PK"));
    ds->setReadOnly(true);
    // Ties the query parameter KONT_PK to the master's column of the same name, so the lines
    // belong to the person selected there.
    ds->setMaster(master, {QStringLiteral("KONT_PK=KONT_PK")});
    const std::pair<const char*, const char*> titles[] = {{"RODZAJ", "Rodzaj"},
                                                          {"CO", "Dok."},
                                                          {"DOKUMENT", "Numer"},
                                                          {"DATA", "Data"},
                                                          {"NAZWA", "Nazwa narzędzia"},
                                                          {"OPIS", "Opis"},
                                                          {"INDEKS", "Indeks"},
                                                          {"ROZCHOD", "Wydano"},
                                                          {"PRZYCHOD", "Przyjęto"},
                                                          {"TERMIN", "Termin zwrotu"},
                                                          {"EZT", "EZT"},
                                                          {"CEL", "Cel"},
                                                          {"TERMIN_KONTROLI", "termin_kontroli"},
                                                          {"TYP_OBRABIARKI", "Typ obrabiarki"},
                                                          {"NAZWA_WYROBU", "Nazwa wyrobu"},
                                                          {"CENA_ZAKUPU", "Cena zakupu"}};
    for (const auto& [column, title] : titles)
        ds->setColumnTitle(QLatin1String(column), QString::fromUtf8(title));
    for (const char* hidden : {"WYDP_PK", "NARZ_PK", "WYD_PK"})
        ds->setColumnTitle(QLatin1String(hidden), QString(), -1);
    return ds;
}

Dataset* createHistoryDataset(Transaction& tr, Dataset* master, QObject* parent)
{
    auto* ds = new Dataset(tr, parent);
    ds->setObjectName(QStringLiteral("qrHist"));
    // Newest change first; KONT_HIST_PK settles the order of entries that carry the same CHGDATE.
    ds->setSelectSql(
        QStringLiteral("select CHGDATE, NAZWA, MIASTO, KOD_POCZT, ULICA, NIP, KONT_HIST_PK "
                       "from KONT_HIST where KONT_PK = :KONT_PK order by CHGDATE desc, KONT_HIST_PK desc"));
    ds->setKeyColumn(QStringLiteral("KONT_HIST_PK"));
    ds->setReadOnly(true);
    ds->setMaster(master, {QStringLiteral("KONT_PK=KONT_PK")});
    ds->setColumnTitle(QStringLiteral("CHGDATE"), QStringLiteral("Zmiana"));
    ds->setColumnTitle(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"));
    ds->setColumnTitle(QStringLiteral("MIASTO"), QStringLiteral("Miasto"));
    ds->setColumnTitle(QStringLiteral("KOD_POCZT"), QStringLiteral("Kod pocztowy"));
    ds->setColumnTitle(QStringLiteral("ULICA"), QStringLiteral("Ulica"));
    ds->setColumnTitle(QStringLiteral("KONT_HIST_PK"), QString(), -1);
    return ds;
}

// The numbers are what KONT_K.RODZAJ stores, so an existing number must keep its meaning:
// renumbering would relabel contacts already saved. createContactDataset builds its SQL from this
// list, so a kind added here also gets its text in the grid.
QList<std::pair<QString, int>> contactKinds()
{
    return {{QStringLiteral("praca"), 1}, {QStringLiteral("gsm"), 2},    {QStringLiteral("dom"), 3},
            {QStringLiteral("fax"), 4},   {QStringLiteral("e-mail"), 5}, {QStringLiteral("www"), 6},
            {QStringLiteral("inny"), 7}};
}

Dataset* createContactDataset(Transaction& tr, Dataset* master, QObject* parent)
{
    auto* ds = new Dataset(tr, parent);
    ds->setObjectName(QStringLiteral("qrKontakt"));
    QString kind = QStringLiteral("case RODZAJ");
    // Grows into "case RODZAJ when 1 then 'praca' when 2 then 'gsm' ... end". The names are placed
    // directly between apostrophes, so a kind name must not contain one. There is no ELSE, so a
    // number outside the list shows an empty kind.
    for (const auto& [name, value] : contactKinds())
        kind += QStringLiteral(" when %1 then '%2'").arg(value).arg(name);
    kind += QStringLiteral(" end");
    ds->setSelectSql(
        QStringLiteral("select KONT_K_PK, KONT_PK, RODZAJ, %1 as RODZAJ_NAZWA, KONTAKT, IMIE, "
                       "NAZWISKO, KOMENTARZ from KONT_K where KONT_PK = :KONT_PK order by KONT_K_PK "
                       "for update")
            .arg(kind));
    ds->setKeyColumn(QStringLiteral("KONT_K_PK"));
    ds->setGenerator(QStringLiteral("GEN_KONT_K_PK"));
    ds->setMaster(master, {QStringLiteral("KONT_PK=KONT_PK")});
    // The contact is attached to the person who is current in the master when the row is started,
    // so the master needs its key by then and must live as long as this dataset. The kind starts
    // as 1, "praca".
    ds->setNewRowHandler([master](Dataset& d) {
        d.setValue(QStringLiteral("KONT_PK"), master->keyValue());
        d.setValue(QStringLiteral("RODZAJ"), 1);
    });
    ds->setRequired(QStringLiteral("KONTAKT"), QStringLiteral("Kontakt"));
    ds->setColumnTitle(QStringLiteral("RODZAJ_NAZWA"), QStringLiteral("Rodzaj"));
    ds->setColumnTitle(QStringLiteral("KONTAKT"), QStringLiteral("Kontakt"), 200);
    ds->setColumnTitle(QStringLiteral("IMIE"), QStringLiteral("Imię"));
    ds->setColumnTitle(QStringLiteral("NAZWISKO"), QStringLiteral("Nazwisko"));
    ds->setColumnTitle(QStringLiteral("KOMENTARZ"), QStringLiteral("Komentarz"), 200);
    // RODZAJ is hidden because RODZAJ_NAZWA shows the same information as text; the number remains
    // the value that is stored.
    for (const char* hidden : {"KONT_K_PK", "KONT_PK", "RODZAJ"})
        ds->setColumnTitle(QLatin1String(hidden), QString(), -1);
    return ds;
}

std::optional<int> groupKeyByName(Transaction& tr, int company, const QString& name)
{
    // If a company has several groups of that name, the one with the smallest key is taken.
    Statement st(tr,
                 QStringLiteral("select first 1 GRP_KONT_PK from GRP_KONT where FIRMY_ID = :F and NAZWA = :N "
                                "order by GRP_KONT_PK"));
    st.bind(QStringLiteral("F"), company).bind(QStringLiteral("N"), name);
    st.execute();
    if (st.next())
        return st.value(0).toInt();
    return std::nullopt;
}

int nextEmployeeNumber(Transaction& tr, int company)
{
    // COALESCE makes the first person of a company number 1, and a highest number of 41 gives 42.
    // Gaps left by deleted persons below the maximum are not filled. The aggregate returns one row
    // even for an empty table, so next() needs no test.
    Statement st(tr, QStringLiteral("select coalesce(max(KONT), 0) + 1 from KONT where FIRMY_ID = :F"));
    st.bind(QStringLiteral("F"), company);
    st.execute();
    st.next();
    return st.value(0).toInt();
}

// Pads with zeros on the left to ten characters: 42 becomes "0000000042". Ten is a minimum width,
// so a longer number is kept whole and not cut.
QString formatEmployeeBarcode(qint64 number)
{
    return QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'));
}

QString nextEmployeeBarcode(Transaction& tr)
{
    // A generator works outside transaction control: the number stays used even if the transaction
    // is rolled back. That keeps two workstations from drawing the same one, at the price of gaps.
    Statement st(tr, QStringLiteral("select gen_id(GEN_BARCODE_KONT, 1) from RDB$DATABASE"));
    st.execute();
    st.next();
    return formatEmployeeBarcode(st.value(0).toLongLong());
}

// Counts characters as they stand, without trimming: "12" is too short, "123" is enough.
bool hasIdentificationCode(const QString& code)
{
    return code.size() >= 3;
}

// One row per first card (NARZPRZ_PK) and purchase lot, so further cards of a tool are added to
// its first one and the texts come from there. HAVING drops what was returned in full, such as 5
// issued and 5 returned, but keeps negative balances. Each fragment gets its %1 filled before the
// pieces are joined. KONT_PK and DZIEN have to be supplied by whoever runs the query.
static QString holdingsSql()
{
    return QStringLiteral("select N.NARZPRZ_PK, P.WYDP_PK_ZAKUP, NP.INDEKS, NP.NAZWA, NP.OPIS, NP.JM, "
                          "%1 as ILOSC, max(P.CENA_ZAKUPU) as CENA ")
               .arg(kHoldingsQuantity) +
           kHoldingsFrom + kHoldingsWhere +
           QStringLiteral("group by N.NARZPRZ_PK, P.WYDP_PK_ZAKUP, NP.INDEKS, NP.NAZWA, NP.OPIS, "
                          "NP.JM having %1 <> 0 order by NP.NAZWA, NP.INDEKS, P.WYDP_PK_ZAKUP")
               .arg(kHoldingsQuantity);
}

Dataset* createHoldingsDataset(Transaction& tr, Dataset* master, QObject* parent)
{
    auto* ds = new Dataset(tr, parent);
    ds->setObjectName(QStringLiteral("qrStany"));
    ds->setSelectSql(holdingsSql());
    // The day is fixed when the dataset is created; it moves on only when the parameter is set
    // again.
    ds->setParam(QStringLiteral("DZIEN"), QDate::currentDate());
    ds->setReadOnly(true);
    ds->setMaster(master, {QStringLiteral("KONT_PK=KONT_PK")});
    const std::pair<const char*, const char*> titles[] = {{"INDEKS", "Indeks"}, {"NAZWA", "Nazwa"},
                                                          {"OPIS", "Opis"},     {"JM", "jm"},
                                                          {"ILOSC", "Ilość"},   {"CENA", "Cena zakupu"}};
    for (const auto& [column, title] : titles)
        ds->setColumnTitle(QLatin1String(column), QString::fromUtf8(title));
    ds->setColumnTitle(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 240);
    for (const char* hidden : {"NARZPRZ_PK", "WYDP_PK_ZAKUP"})
        ds->setColumnTitle(QLatin1String(hidden), QString(), -1);
    return ds;
}

QList<Holding> holdingsOnDay(Transaction& tr, int kontPk, const QDate& day)
{
    // Same SQL as the screen dataset, but here the person and the day are bound directly instead
    // of coming from a master.
    Statement st(tr, holdingsSql());
    st.bind(QStringLiteral("KONT_PK"), kontPk).bind(QStringLiteral("DZIEN"), day);
    return readHoldings(st, false);
}

QList<Holding> holdingsByPlace(Transaction& tr, int kontPk, const QDate& day)
{
    // The normal join to MIEJSCE leaves out documents without a place, so this list can hold less
    // than holdingsOnDay. Lots are merged and the highest price applies to the whole row: 2 pieces
    // at 10 and 1 at 12 become 3 at 12, worth 36, where the list by lot gives 20 and 12.
    // W.MIEJSCE_PK in the grouping keeps quantities of two places with equal names in separate
    // rows.
    Statement st(
        tr, QStringLiteral("select M.NAZWA as MIEJSCE, N.NARZPRZ_PK, NP.INDEKS, NP.NAZWA, NP.OPIS, NP.JM, "
                           "%1 as ILOSC, max(P.CENA_ZAKUPU) as CENA ")
                    .arg(kHoldingsQuantity) +
                kHoldingsFrom + QStringLiteral("join MIEJSCE M on M.MIEJSCE_PK = W.MIEJSCE_PK ") +
                kHoldingsWhere +
                QStringLiteral("group by M.NAZWA, W.MIEJSCE_PK, N.NARZPRZ_PK, NP.INDEKS, NP.NAZWA, NP.OPIS, "
                               "NP.JM having %1 <> 0 order by M.NAZWA, W.MIEJSCE_PK, NP.NAZWA, NP.INDEKS")
                    .arg(kHoldingsQuantity));
    st.bind(QStringLiteral("KONT_PK"), kontPk).bind(QStringLiteral("DZIEN"), day);
    return readHoldings(st, true);
}

ReportData registerListData(Transaction& tr, const QList<int>& keys)
{
    ReportData data;
    QList<ReportRecord>& rows = data.list(QStringLiteral("osoby"));
    Statement st(tr, QStringLiteral("select KONT, ID, NAZWA, NIP, ULICA, KOD_POCZT, MIASTO from KONT "
                                    "where KONT_PK = :K"));
    // The printed order is the order of the keys given, not that of the names. A key that no
    // longer has a person is skipped.
    for (int key : keys) {
        st.bind(QStringLiteral("K"), key);
        st.execute();
        if (!st.next())
            continue;
        ReportRecord r;
        r.set(QStringLiteral("KONT"), st.value(QStringLiteral("KONT")))
            .set(QStringLiteral("ID"), text(st, QStringLiteral("ID")))
            .set(QStringLiteral("NAZWA"), text(st, QStringLiteral("NAZWA")))
            .set(QStringLiteral("NIP"), text(st, QStringLiteral("NIP")))
            .set(QStringLiteral("ADRES"),
                 address(text(st, QStringLiteral("ULICA")), text(st, QStringLiteral("KOD_POCZT")),
                         text(st, QStringLiteral("MIASTO"))));
        rows.append(r);
    }
    return data;
}

ReportData employeeCardData(Transaction& tr, int kontPk)
{
    ReportData data;
    setPerson(tr, kontPk, data);
    // Selects by the same conditions and in the same order as the turnover dataset, so the card
    // lists the lines seen on the screen.
    Statement st(tr, QStringLiteral(
                         "select W.DATA, R.CO, W.DOKUMENT, N.INDEKS, N.NAZWA, P.ROZCHOD, P.PRZYCHOD, W.CEL, "
                         "P.CENA_ZAKUPU from WYD W join WYDP P on P.WYD_PK = W.WYD_PK + 0 "
                         "join NARZ N on N.NARZ_PK = P.NARZ_PK "
                         "left join RODZAJ_DOK R on R.RODZAJ_DOK_PK = W.RODZAJ_DOK_PK "
                         "where W.KONT_PK = :K and W.RODZAJ <> 'L' order by W.DATA, W.DOKUMENT, P.WYDP_PK"));
    st.bind(QStringLiteral("K"), kontPk);
    st.execute();
    // The totals start with the scale the amounts are rescaled to below, so a card without lines
    // still carries two sums.
    Decimal issued(0, 3), received(0, 3);
    QList<ReportRecord>& lines = data.list(QStringLiteral("obroty"));
    while (st.next()) {
        // Rescaled before being added, so the totals are the sums of the printed figures. Issues
        // and receipts are kept apart and not netted: lines with 5 out, 2 out and 3 in give 7 and
        // 3.
        const Decimal out = decimalOf(st.value(QStringLiteral("ROZCHOD"))).rescaled(3);
        const Decimal in = decimalOf(st.value(QStringLiteral("PRZYCHOD"))).rescaled(3);
        issued += out;
        received += in;
        ReportRecord r;
        // A document without a kind row has an empty CO; the trim then removes the leading blank,
        // so " 12" prints as "12".
        r.set(QStringLiteral("DATA"), st.value(QStringLiteral("DATA")))
            .set(QStringLiteral("DOKUMENT"),
                 (text(st, QStringLiteral("CO")) + QLatin1Char(' ') + text(st, QStringLiteral("DOKUMENT")))
                     .trimmed())
            .set(QStringLiteral("INDEKS"), text(st, QStringLiteral("INDEKS")))
            .set(QStringLiteral("NAZWA"), text(st, QStringLiteral("NAZWA")))
            .set(QStringLiteral("ROZCHOD"), QVariant::fromValue(out))
            .set(QStringLiteral("PRZYCHOD"), QVariant::fromValue(in))
            .set(QStringLiteral("CEL"), text(st, QStringLiteral("CEL")))
            .set(QStringLiteral("CENA_ZAKUPU"),
                 QVariant::fromValue(decimalOf(st.value(QStringLiteral("CENA_ZAKUPU"))).rescaled(2)));
        lines.append(r);
    }
    data.set(QStringLiteral("suma_rozchod"), QVariant::fromValue(issued));
    data.set(QStringLiteral("suma_przychod"), QVariant::fromValue(received));
    return data;
}

ReportData holdingsData(Transaction& tr, int kontPk, const QDate& day)
{
    ReportData data;
    setPerson(tr, kontPk, data);
    data.set(QStringLiteral("na_dzien"), dayText(day));
    Decimal total(0, 2);
    QList<ReportRecord>& rows = data.list(QStringLiteral("stany"));
    for (const Holding& h : holdingsOnDay(tr, kontPk, day)) {
        // Adds the values already brought to two places, so the total equals the sum of the
        // printed rows: 25.83 and 10.17 make 36.00.
        total += h.value.value<Decimal>();
        rows.append(holdingRecord(h));
    }
    data.set(QStringLiteral("razem"), QVariant::fromValue(total));
    return data;
}

ReportData holdingsByPlaceData(Transaction& tr, int kontPk, const QDate& day)
{
    ReportData data;
    setPerson(tr, kontPk, data);
    data.set(QStringLiteral("na_dzien"), dayText(day));
    QList<ReportRecord>& places = data.list(QStringLiteral("miejsca"));
    Decimal total(0, 2);
    for (const Holding& h : holdingsByPlace(tr, kontPk, day)) {
        // A new section starts whenever the place name differs from that of the last section. This
        // relies on holdingsByPlace sorting by name first; in another order one place would appear
        // several times. Consecutive rows with equal names share a section, even if their place
        // keys differ.
        if (places.isEmpty() || places.last().values.value(QStringLiteral("MIEJSCE")).toString() != h.place) {
            ReportRecord place;
            place.set(QStringLiteral("MIEJSCE"), h.place);
            place.set(QStringLiteral("razem_miejsca"), QVariant::fromValue(Decimal(0, 2)));
            places.append(place);
        }
        // The reference is taken only after a possible append, since appending can move the list's
        // elements and leave an earlier reference dangling.
        ReportRecord& place = places.last();
        place.list(QStringLiteral("stany")).append(holdingRecord(h));
        // The subtotal is kept in the record itself and read back for each row, which is why a new
        // section starts with an explicit zero. Values of 20 and 12 leave 32 there.
        place.set(QStringLiteral("razem_miejsca"),
                  QVariant::fromValue(place.values.value(QStringLiteral("razem_miejsca")).value<Decimal>() +
                                      h.value.value<Decimal>()));
        total += h.value.value<Decimal>();
    }
    data.set(QStringLiteral("razem"), QVariant::fromValue(total));
    return data;
}

ReportData badgeLabelData(Transaction& tr, const QList<int>& keys, int perRow)
{
    ReportData data;
    QList<ReportRecord>& rows = data.list(QStringLiteral("wiersze"));
    Statement st(tr, QStringLiteral("select KONT, ID, NAZWA, NAZWA2, BARCODE from KONT where KONT_PK = :K"));
    for (int key : keys) {
        st.bind(QStringLiteral("K"), key);
        st.execute();
        if (!st.next())
            continue;
        // A new row of labels begins when there is none yet or the last one is full. With perRow
        // 3, five persons give rows of 3 and 2; a perRow of 1 or less puts each label in its own
        // row. Keys without a person were skipped before this point, so they leave no gap.
        if (rows.isEmpty() || rows.last().lists.value(QStringLiteral("etykiety")).size() >= perRow)
            rows.append(ReportRecord());
        ReportRecord label;
        label.set(QStringLiteral("KONT"), st.value(QStringLiteral("KONT")))
            .set(QStringLiteral("ID"), text(st, QStringLiteral("ID")))
            .set(QStringLiteral("NAZWA"), text(st, QStringLiteral("NAZWA")))
            .set(QStringLiteral("NAZWA2"), text(st, QStringLiteral("NAZWA2")))
            .set(QStringLiteral("BARCODE"), text(st, QStringLiteral("BARCODE")));
        rows.last().list(QStringLiteral("etykiety")).append(label);
    }
    return data;
}

std::optional<int> employeeByBadge(Transaction& tr, int company, const QString& code)
{
    // The search is limited to one company and, unlike findEmployeeByBadge, does not look at
    // AKTYWNY, so an inactive person is found as well. If a code occurs more than once, the
    // smallest key is returned.
    Statement st(tr,
                 QStringLiteral("select first 1 KONT_PK from KONT where KARTA_MAGN = :C and FIRMY_ID = :F "
                                "order by KONT_PK"));
    st.bind(QStringLiteral("C"), code).bind(QStringLiteral("F"), company);
    st.execute();
    if (st.next())
        return st.value(0).toInt();
    return std::nullopt;
}

} // namespace stelmar::db::employees
