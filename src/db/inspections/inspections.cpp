#include "db/inspections/inspections.h"

#include "db/dataset/dataset.h"
#include "db/firebird/savepoint.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <tuple>

namespace stelmar::db::inspections {

namespace {

constexpr int kNumberAttempts = 1000;

QString toolLabel(const QVariant& indeks, const QVariant& nazwa)
{
    QStringList parts;
    for (const QVariant& v : {indeks, nazwa})
        if (const QString t = v.toString().trimmed(); !t.isEmpty())
            parts << t;
    return parts.join(u' ');
}

QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy.MM.dd")) : QStringLiteral("brak");
}

struct Tool
{
    bool exists = false;
    QString label;
    int magPk = 0;
    QVariant groupPk;
    QDate controlDate;
};

Tool readTool(Transaction& tr, int narzPk)
{
    Statement st(tr, QStringLiteral("SELECT INDEKS, NAZWA, MAG_PK, PRZE_GRUPY_PK, TERMIN_KONTR FROM NARZ "
                                    "WHERE NARZ_PK = :N"));
    st.bind(QStringLiteral("N"), narzPk);
    st.execute();
    Tool t;
    if (!st.next())
        return t;
    t.exists = true;
    t.label = toolLabel(st.value(0), st.value(1));
    t.magPk = st.value(2).toInt();
    t.groupPk = st.value(3);
    t.controlDate = st.value(4).toDate();
    st.close();
    return t;
}

bool numberTaken(Transaction& tr, int number)
{
    Statement st(tr, QStringLiteral("SELECT FIRST 1 1 FROM PRZE_BADANIA WHERE NR_BADANIA = :NR"));
    st.bind(QStringLiteral("NR"), number);
    st.execute();
    const bool taken = st.next();
    st.close();
    return taken;
}

// The next number of the sequence that no inspection holds (an older database may hold numbers
// given by MAX + 1 beyond the sequence's start).
int nextInspectionNumber(Transaction& tr)
{
    for (int attempt = 0; attempt < kNumberAttempts; ++attempt) {
        const int number = int(nextGeneratorValue(tr, QStringLiteral("GEN_PRZE_NR_BADANIA")));
        if (!numberTaken(tr, number))
            return number;
    }
    throw DbError(QStringLiteral("Nie udało się nadać numeru przeglądu."));
}

void setToolDate(Transaction& tr, int narzPk, const QDate& date)
{
    Statement st(tr, QStringLiteral("UPDATE NARZ SET TERMIN_KONTR = :D WHERE NARZ_PK = :N"));
    st.bind(QStringLiteral("D"), date.isValid() ? QVariant(date) : QVariant())
        .bind(QStringLiteral("N"), narzPk);
    st.execute();
}

bool sameLatest(const std::optional<LatestInspection>& a, const std::optional<LatestInspection>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->key == b->key && a->nextDate == b->nextDate);
}

// After a change of the tool's inspections: the tool's date follows the latest one when the change
// made another inspection the latest or changed the latest one's next date. Returns whether the
// date was written.
bool followLatest(Transaction& tr, int narzPk, const std::optional<LatestInspection>& before,
                  const std::optional<LatestInspection>& after)
{
    if (sameLatest(before, after) || !after || !after->nextDate.isValid())
        return false;
    setToolDate(tr, narzPk, after->nextDate);
    return true;
}

QDate toolControlDate(Transaction& tr, int narzPk)
{
    Statement st(tr, QStringLiteral("SELECT TERMIN_KONTR FROM NARZ WHERE NARZ_PK = :N"));
    st.bind(QStringLiteral("N"), narzPk);
    st.execute();
    const QDate d = st.next() ? st.value(0).toDate() : QDate();
    st.close();
    return d;
}

const std::tuple<const char*, const char*, int> kInspectionTitles[] = {
    {"PRZE_BADANIA_PK", "", -1},
    {"NARZ_PK", "", -1},
    {"KTO_PRZEPROWADZAL_PK", "", -1},
    {"OCENA_OGOLNA_PK", "", -1},
    {"NR_BADANIA", "Nr badania", 80},
    {"DATA", "Data badania", 90},
    {"INDEKS", "Indeks", 120},
    {"NAZWA", "Nazwa", 220},
    {"OPIS", "Opis", 140},
    {"DATA_NASTEPNEGO_BADANIA", "Data następnego badania", 0},
    {"TERMIN_KONTR", "Termin kontroli", 0},
    {"OCENA", "Ocena ogólna", 110},
    {"KOSZT", "Koszt", 80},
    {"OPERATOR", "Przeprowadził", 150},
    {"NR_UPRAWNIEN", "Nr uprawnień", 0},
    {"UWAGI", "Uwagi", 200},
};

// A tool card locked by another workstation (its card being edited, another inspection of it being
// saved) beyond the lock timeout: said in Polish, nothing stored.
template <class Work> auto whenToolFree(const QString& tool, Work&& work)
{
    try {
        return work();
    } catch (const InspectionRefused&) {
        throw;
    } catch (const DbError& e) {
        if (!e.isLockConflict())
            throw;
        throw InspectionRefused(
            QStringLiteral("Kartoteka narzędzia %1 jest właśnie zmieniana na innym stanowisku; "
                           "nic nie zapisano, spróbuj ponownie za chwilę.")
                .arg(tool),
            e.gdsCodes());
    }
}

} // namespace

QDate nextInspectionDate(const QDate& inspected, const QVariant& intervalMonths)
{
    if (!inspected.isValid())
        return {};
    bool ok = false;
    const int months = intervalMonths.isNull() ? 0 : intervalMonths.toInt(&ok);
    if (!ok || months < 1)
        return inspected;
    // QDate::addMonths keeps the day where the month has it and else takes the month's last day.
    return inspected.addMonths(months);
}

Inspection inspectionFromRow(const std::function<QVariant(const QString&)>& value)
{
    Inspection i;
    i.key = value(QStringLiteral("PRZE_BADANIA_PK")).toInt();
    i.narzPk = value(QStringLiteral("NARZ_PK")).toInt();
    i.date = value(QStringLiteral("DATA")).toDate();
    i.nextDate = value(QStringLiteral("DATA_NASTEPNEGO_BADANIA")).toDate();
    i.inspectorPk = value(QStringLiteral("KTO_PRZEPROWADZAL_PK")).toInt();
    i.qualification = value(QStringLiteral("NR_UPRAWNIEN")).toString();
    i.gradePk = value(QStringLiteral("OCENA_OGOLNA_PK"));
    const QVariant cost = value(QStringLiteral("KOSZT"));
    i.cost = cost.isNull() ? Decimal::fromInt(0) : cost.value<Decimal>();
    i.remarks = value(QStringLiteral("UWAGI")).toString();
    return i;
}

QString inspectionRefusal(const Inspection& i)
{
    if (i.narzPk == 0)
        return QStringLiteral("Wybierz narzędzie (przycisk „Narzędzie”).");
    if (!i.date.isValid())
        return Dataset::requiredFieldText(QStringLiteral("Data badania"));
    if (!i.nextDate.isValid())
        return Dataset::requiredFieldText(QStringLiteral("Data następnego badania"));
    if (i.nextDate < i.date)
        return QStringLiteral("Data następnego badania nie może być wcześniejsza niż data badania.");
    if (i.gradePk.isNull() || i.gradePk.toInt() == 0)
        return Dataset::requiredFieldText(QStringLiteral("Ocena ogólna"));
    if (i.cost.isNegative())
        return QStringLiteral("Koszt nie może być ujemny.");
    if (i.cost.rescaled(2) != i.cost)
        return QStringLiteral("Koszt może mieć najwyżej dwa miejsca po przecinku.");
    if (i.inspectorPk == 0)
        return QStringLiteral("Przegląd musi mieć operatora, który go przeprowadził.");
    return {};
}

std::optional<LatestInspection> latestInspection(Transaction& tr, int narzPk)
{
    // The tool's few inspections through PRZE_BADANIA_IDX_NARZ_DATA.
    Statement st(tr,
                 QStringLiteral("SELECT FIRST 1 PRZE_BADANIA_PK, NR_BADANIA, DATA, DATA_NASTEPNEGO_BADANIA "
                                "FROM PRZE_BADANIA WHERE NARZ_PK = :N "
                                "ORDER BY DATA DESC NULLS LAST, NR_BADANIA DESC, "
                                "PRZE_BADANIA_PK DESC"));
    st.bind(QStringLiteral("N"), narzPk);
    st.execute();
    if (!st.next())
        return std::nullopt;
    LatestInspection l{st.value(0).toInt(), st.value(1).toInt(), st.value(2).toDate(), st.value(3).toDate()};
    st.close();
    return l;
}

SavedInspection saveInspection(Transaction& tr, const Inspection& in, bool isNew, int magPk)
{
    if (const QString refusal = inspectionRefusal(in); !refusal.isEmpty())
        throw InspectionRefused(refusal);
    const Tool tool = readTool(tr, in.narzPk);
    if (!tool.exists)
        throw InspectionRefused(QStringLiteral("Wybrane narzędzie nie istnieje w kartotece narzędziowej."));
    int storedNumber = 0;
    if (isNew) {
        if (tool.groupPk.isNull())
            throw InspectionRefused(
                QStringLiteral("Narzędzie %1 nie ma grupy badań: nie można go poddać przeglądowi.")
                    .arg(tool.label));
        if (tool.magPk != magPk)
            throw InspectionRefused(
                QStringLiteral("Narzędzie %1 należy do innego magazynu.").arg(tool.label));
    } else {
        Statement stored(tr, QStringLiteral("SELECT NARZ_PK, NR_BADANIA FROM PRZE_BADANIA "
                                            "WHERE PRZE_BADANIA_PK = :K"));
        stored.bind(QStringLiteral("K"), in.key);
        stored.execute();
        if (!stored.next())
            throw InspectionRefused(QStringLiteral("Przegląd został usunięty na innym stanowisku."));
        if (stored.value(0).toInt() != in.narzPk)
            throw InspectionRefused(QStringLiteral("Narzędzia zapisanego przeglądu nie można zmienić."));
        storedNumber = stored.value(1).toInt();
        stored.close();
    }

    return whenToolFree(tool.label, [&] {
        return underSavepoint(tr, QStringLiteral("ZAPIS_PRZEGLADU"), [&] {
            SavedInspection out;
            const auto before = latestInspection(tr, in.narzPk);
            const QVariant nextDate = in.nextDate;
            if (isNew) {
                out.number = nextInspectionNumber(tr);
                Statement ins(
                    tr, QStringLiteral(
                            "INSERT INTO PRZE_BADANIA (PRZE_BADANIA_PK, DATA, NR_BADANIA, NARZ_PK, "
                            "KTO_PRZEPROWADZAL_PK, DATA_NASTEPNEGO_BADANIA, UWAGI, OCENA_OGOLNA_PK, KOSZT, "
                            "NR_UPRAWNIEN) VALUES (:K, :DATA, :NR, :NARZ, :KTO, :NAST, :UWAGI, :OCENA, "
                            ":KOSZT, :UPR)"));
                ins.bind(QStringLiteral("K"), in.key)
                    .bind(QStringLiteral("DATA"), in.date)
                    .bind(QStringLiteral("NR"), out.number)
                    .bind(QStringLiteral("NARZ"), in.narzPk)
                    .bind(QStringLiteral("KTO"), in.inspectorPk)
                    .bind(QStringLiteral("NAST"), nextDate)
                    .bind(QStringLiteral("UWAGI"), in.remarks.isEmpty() ? QVariant() : QVariant(in.remarks))
                    .bind(QStringLiteral("OCENA"), in.gradePk)
                    .bind(QStringLiteral("KOSZT"), QVariant::fromValue(in.cost))
                    .bind(QStringLiteral("UPR"),
                          in.qualification.isEmpty() ? QVariant() : QVariant(in.qualification));
                ins.execute();
                // One empty result per test item of the tool's group, in item order.
                Statement results(
                    tr, QStringLiteral("INSERT INTO PRZE_BADANIAP (PRZE_BADANIAP_PK, PRZE_BADANIA_PK, "
                                       "PRZE_GRUPYP_PK) SELECT GEN_ID(GEN_PRZE_BADANIAP_PK, 1), :K, "
                                       "G.PRZE_GRUPYP_PK FROM PRZE_GRUPYP G "
                                       "WHERE G.PRZE_GRUPY_PK = :GR ORDER BY G.PRZE_GRUPYP_PK"));
                results.bind(QStringLiteral("K"), in.key).bind(QStringLiteral("GR"), tool.groupPk);
                results.execute();
                out.results = int(results.rowsAffected());
            } else {
                out.number = storedNumber;
                Statement upd(
                    tr,
                    QStringLiteral("UPDATE PRZE_BADANIA SET DATA = :DATA, DATA_NASTEPNEGO_BADANIA = :NAST, "
                                   "UWAGI = :UWAGI, OCENA_OGOLNA_PK = :OCENA, KOSZT = :KOSZT, "
                                   "NR_UPRAWNIEN = :UPR WHERE PRZE_BADANIA_PK = :K"));
                upd.bind(QStringLiteral("DATA"), in.date)
                    .bind(QStringLiteral("NAST"), nextDate)
                    .bind(QStringLiteral("UWAGI"), in.remarks.isEmpty() ? QVariant() : QVariant(in.remarks))
                    .bind(QStringLiteral("OCENA"), in.gradePk)
                    .bind(QStringLiteral("KOSZT"), QVariant::fromValue(in.cost))
                    .bind(QStringLiteral("UPR"),
                          in.qualification.isEmpty() ? QVariant() : QVariant(in.qualification))
                    .bind(QStringLiteral("K"), in.key);
                upd.execute();
            }
            const auto after = latestInspection(tr, in.narzPk);
            out.toolDateChanged = followLatest(tr, in.narzPk, before, after);
            out.toolDate = out.toolDateChanged ? after->nextDate : tool.controlDate;
            out.nextDate = in.nextDate;
            out.latestNumber = after ? after->number : 0;
            return out;
        });
    });
}

DeletedInspection deleteInspection(Transaction& tr, int key)
{
    Statement st(tr, QStringLiteral("SELECT NARZ_PK FROM PRZE_BADANIA WHERE PRZE_BADANIA_PK = :K"));
    st.bind(QStringLiteral("K"), key);
    st.execute();
    if (!st.next())
        throw InspectionRefused(QStringLiteral("Przegląd został już usunięty."));
    DeletedInspection out;
    out.narzPk = st.value(0).toInt();
    st.close();
    const Tool tool = readTool(tr, out.narzPk);
    out.tool = tool.label;
    return whenToolFree(tool.label, [&] {
        return underSavepoint(tr, QStringLiteral("USUNIECIE_PRZEGLADU"), [&] {
            const auto before = latestInspection(tr, out.narzPk);
            Statement del(tr, QStringLiteral("DELETE FROM PRZE_BADANIA WHERE PRZE_BADANIA_PK = :K"));
            del.bind(QStringLiteral("K"), key);
            del.execute();
            const auto after = latestInspection(tr, out.narzPk);
            out.noneLeft = !after.has_value();
            out.toolDateChanged = followLatest(tr, out.narzPk, before, after);
            out.toolDate = toolControlDate(tr, out.narzPk);
            if (out.noneLeft)
                out.message =
                    QStringLiteral("Narzędzie %1 nie ma już żadnego przeglądu: jego termin kontroli (%2) "
                                   "pozostaje bez zmian.")
                        .arg(tool.label, dateText(out.toolDate));
            else if (out.toolDateChanged)
                out.message = QStringLiteral("Termin kontroli narzędzia %1 to teraz %2 (przegląd nr %3).")
                                  .arg(tool.label, dateText(out.toolDate))
                                  .arg(after->number);
            return out;
        });
    });
}

QStringList inspectionSortChoices()
{
    return {QStringLiteral("Data przeglądu"),
            QStringLiteral("Nr badania"),
            QStringLiteral("Indeks"),
            QStringLiteral("NAZWA"),
            QStringLiteral("Data następnego badania"),
            QStringLiteral("UWAGI"),
            QStringLiteral("OPIS"),
            QStringLiteral("TERMIN_KONTR")};
}

InspectionDatasets createInspectionDatasets(Transaction& tr, QObject* parent, int magPk)
{
    InspectionDatasets r;
    r.outcomes = std::make_shared<InspectionDatasets::Outcomes>();

    auto* prze = new Dataset(tr, parent);
    prze->setObjectName(QStringLiteral("qrPrze_Badania"));
    // A left join keeps the inspections the driving stream, walked by the number index in order
    // (every inspection has its tool: FK_PRZE_BADANIA_1).
    prze->setSelectSql(QStringLiteral(
        "SELECT B.PRZE_BADANIA_PK, B.DATA, B.NR_BADANIA, B.NARZ_PK, B.KTO_PRZEPROWADZAL_PK, "
        "B.DATA_NASTEPNEGO_BADANIA, B.UWAGI, B.KOSZT, B.OCENA_OGOLNA_PK, B.NR_UPRAWNIEN, "
        "N.INDEKS, N.NAZWA, N.OPIS, N.TERMIN_KONTR, "
        "(SELECT O.NAZWA FROM PRZE_OCENY O WHERE O.PRZE_OCENY_PK = B.OCENA_OGOLNA_PK) AS OCENA, "
        "(SELECT TRIM(COALESCE(P.IMIE, '') || ' ' || COALESCE(P.NAZWISKO, '')) FROM OPER P "
        "WHERE P.OPER_PK = B.KTO_PRZEPROWADZAL_PK) AS OPERATOR "
        "FROM PRZE_BADANIA B LEFT JOIN NARZ N ON N.NARZ_PK = B.NARZ_PK "
        "ORDER BY B.NR_BADANIA DESC FOR UPDATE"));
    prze->setTableName(QStringLiteral("PRZE_BADANIA"));
    prze->setKeyColumn(QStringLiteral("PRZE_BADANIA_PK"));
    prze->setGenerator(QStringLiteral("GEN_PRZE_BADANIA_PK"));
    // The number is the save's; the grade's and the inspector's names are shown only (never written).
    prze->setReadOnlyColumns({QStringLiteral("NR_BADANIA")});
    prze->setInsertOnlyColumns({QStringLiteral("NARZ_PK")});
    QStringList items;
    const QStringList choices = inspectionSortChoices();
    const char* const expressions[] = {
        "B.DATA",  "B.NR_BADANIA", "N.INDEKS",      "N.NAZWA", "B.DATA_NASTEPNEGO_BADANIA",
        "B.UWAGI", "N.OPIS",       "N.TERMIN_KONTR"};
    const char* const columns[] = {"DATA",  "NR_BADANIA", "INDEKS",      "NAZWA", "DATA_NASTEPNEGO_BADANIA",
                                   "UWAGI", "OPIS",       "TERMIN_KONTR"};
    QStringList links;
    for (int i = 0; i < choices.size(); ++i) {
        const QString e = QString::fromLatin1(expressions[i]);
        items << QStringLiteral("%1=%2;%2 DESC").arg(choices[i], e);
        links << QStringLiteral("%1=ITEM=%2").arg(QString::fromLatin1(columns[i])).arg(i + 1);
    }
    prze->setOrderingItems(items);
    prze->setOrderingLinks(links);
    prze->setOrderingItemNo(-2); // number, newest first
    prze->setDeleteConfirmation(QString::fromUtf8(kInspectionDeleteQuestion));
    prze->setRequired(QStringLiteral("DATA"), QStringLiteral("Data badania"));
    prze->setRequired(QStringLiteral("DATA_NASTEPNEGO_BADANIA"), QStringLiteral("Data następnego badania"));
    prze->setRequired(QStringLiteral("OCENA_OGOLNA_PK"), QStringLiteral("Ocena ogólna"));
    for (const auto& [column, title, width] : kInspectionTitles)
        prze->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title), width);
    // A new inspection without its tool is told how to choose one before anything else.
    prze->setPostCheck([prze] {
        return prze->value(QStringLiteral("NARZ_PK")).isNull()
                   ? QStringLiteral("Wybierz narzędzie (przycisk „Narzędzie”).")
                   : QString();
    });
    const auto outcomes = r.outcomes;
    prze->setWriteFunction([outcomes, magPk](Transaction& t, const DatasetRow& row, bool inserting) {
        outcomes->saved.reset();
        outcomes->saved = saveInspection(
            t, inspectionFromRow([&row](const QString& c) { return row.value(c); }), inserting, magPk);
    });
    prze->setDeleteFunction([outcomes](Transaction& t, const DatasetRow& row) {
        outcomes->deleted.reset();
        outcomes->deleted = deleteInspection(t, row.value(QStringLiteral("PRZE_BADANIA_PK")).toInt());
    });
    r.qrPrze_Badania = prze;

    auto* results = new Dataset(tr, parent);
    results->setObjectName(QStringLiteral("qrPrze_BadaniaP"));
    results->setSelectSql(
        QStringLiteral("SELECT P.PRZE_BADANIAP_PK, G.CO_ROBIONE, G.BLEDY_WSKAZAN, P.WYNIK, "
                       "P.PRZE_BADANIA_PK, P.PRZE_GRUPYP_PK "
                       "FROM PRZE_BADANIAP P LEFT JOIN PRZE_GRUPYP G ON G.PRZE_GRUPYP_PK = P.PRZE_GRUPYP_PK "
                       "WHERE P.PRZE_BADANIA_PK = :PRZE_BADANIA_PK ORDER BY P.PRZE_BADANIAP_PK FOR UPDATE"));
    results->setTableName(QStringLiteral("PRZE_BADANIAP"));
    results->setKeyColumn(QStringLiteral("PRZE_BADANIAP_PK"));
    results->setGenerator(QStringLiteral("GEN_PRZE_BADANIAP_PK"));
    results->setParam(QStringLiteral("PRZE_BADANIA_PK"), 0);
    results->setMaster(prze, {QStringLiteral("PRZE_BADANIA_PK=PRZE_BADANIA_PK")});
    // Results are made with their inspection and go with it; only WYNIK is typed.
    results->setPreventInsert(true);
    results->setPreventDelete(true);
    results->setReadOnlyColumns({QStringLiteral("CO_ROBIONE"), QStringLiteral("BLEDY_WSKAZAN"),
                                 QStringLiteral("PRZE_BADANIA_PK"), QStringLiteral("PRZE_GRUPYP_PK")});
    for (const auto& [column, title, width] :
         {std::tuple{"PRZE_BADANIAP_PK", "", -1}, std::tuple{"PRZE_BADANIA_PK", "", -1},
          std::tuple{"PRZE_GRUPYP_PK", "", -1}, std::tuple{"CO_ROBIONE", "Co robiono", 300},
          std::tuple{"BLEDY_WSKAZAN", "Błędy wskazań", 200}, std::tuple{"WYNIK", "Wynik", 200}})
        results->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title), width);
    r.qrPrze_BadaniaP = results;

    auto* grades = new Dataset(tr, parent);
    grades->setObjectName(QStringLiteral("qrPrze_Oceny"));
    grades->setSelectSql(QStringLiteral("SELECT PRZE_OCENY_PK, NAZWA FROM PRZE_OCENY ORDER BY NAZWA"));
    grades->setKeyColumn(QStringLiteral("PRZE_OCENY_PK"));
    grades->setReadOnly(true);
    r.qrPrze_Oceny = grades;

    auto* tools = new Dataset(tr, parent);
    tools->setObjectName(QStringLiteral("qrNarz"));
    tools->setSelectSql(QStringLiteral(
        "SELECT INDEKS, NAZWA, OPIS, STAN_AKT, JM, NR_KATALOG, BARCODE, INDEKS_GMM, NR_DKJ, TERMIN_KONTR, "
        "UWAGI, NARZ_PK, (SELECT R.NAZWA FROM RODZAJ R WHERE R.RODZAJ_PK = NARZ.RODZAJ_PK) AS RODZAJ, "
        "(SELECT G.NAZWA FROM GRUPA G WHERE G.GRUPA_PK = NARZ.GRUPA_PK) AS GRUPA, SKLADANE, UNIKATOWE, CENA, "
        "ODCHYLKA_DOLNA, PRZE_GRUPY_PK, CZASOOKRES_KONTROLI, POLOZENIE FROM NARZ "
        "WHERE PRZE_GRUPY_PK IS NOT NULL AND MAG_PK = :MAG_PK "
        "AND (ZLIKWIDOWANE IS NULL OR ZLIKWIDOWANE <> 'T') ORDER BY INDEKS"));
    tools->setKeyColumn(QStringLiteral("NARZ_PK"));
    tools->setParam(QStringLiteral("MAG_PK"), magPk);
    tools->setReadOnly(true);
    tools->setOrderingItems({QStringLiteral("INDEKS=INDEKS;INDEKS DESC"),
                             QStringLiteral("NAZWA=NAZWA;NAZWA DESC"),
                             QStringLiteral("BARCODE=BARCODE;BARCODE DESC")});
    tools->setOrderingLinks(
        {QStringLiteral("INDEKS=ITEM=1"), QStringLiteral("NAZWA=ITEM=2"), QStringLiteral("BARCODE=ITEM=3")});
    for (const auto& [column, title, width] : {std::tuple{"INDEKS", "Indeks", 120},
                                               std::tuple{"NAZWA", "Nazwa", 260},
                                               std::tuple{"OPIS", "Opis", 160},
                                               std::tuple{"STAN_AKT", "Stan", 60},
                                               std::tuple{"JM", "jm", 40},
                                               std::tuple{"NR_KATALOG", "Nr katalogowy", 0},
                                               std::tuple{"BARCODE", "Kod kreskowy", 0},
                                               std::tuple{"INDEKS_GMM", "Indeks GMM", 0},
                                               std::tuple{"NR_DKJ", "Nr DKJ", 0},
                                               std::tuple{"TERMIN_KONTR", "Termin kontroli", 0},
                                               std::tuple{"UWAGI", "Uwagi", 160},
                                               std::tuple{"NARZ_PK", "", -1},
                                               std::tuple{"RODZAJ", "Rodzaj", 0},
                                               std::tuple{"GRUPA", "Grupa", 0},
                                               std::tuple{"SKLADANE", "", -1},
                                               std::tuple{"UNIKATOWE", "", -1},
                                               std::tuple{"CENA", "", -1},
                                               std::tuple{"ODCHYLKA_DOLNA", "", -1},
                                               std::tuple{"PRZE_GRUPY_PK", "", -1},
                                               std::tuple{"CZASOOKRES_KONTROLI", "Okres kontroli", 0},
                                               std::tuple{"POLOZENIE", "Położenie", 0}})
        tools->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title), width);
    r.qrNarz = tools;
    return r;
}

ReportData protocolReportData(Transaction& tr, int key)
{
    Statement st(tr,
                 QStringLiteral(
                     "SELECT B.NR_BADANIA, B.DATA, B.DATA_NASTEPNEGO_BADANIA, B.KOSZT, B.NR_UPRAWNIEN, "
                     "B.UWAGI AS UWAGI_PRZEGLADU, "
                     "(SELECT O.NAZWA FROM PRZE_OCENY O WHERE O.PRZE_OCENY_PK = B.OCENA_OGOLNA_PK) AS OCENA, "
                     "(SELECT TRIM(COALESCE(P.IMIE, '') || ' ' || COALESCE(P.NAZWISKO, '')) FROM OPER P "
                     "WHERE P.OPER_PK = B.KTO_PRZEPROWADZAL_PK) AS PRZEPROWADZIL, "
                     "N.INDEKS, N.NAZWA, N.OPIS, N.NR_KATALOG, N.JM, N.TERMIN_KONTR, N.CENA, N.UNIKATOWE, "
                     "N.POLOZENIE, N.UWAGI, N.CZASOOKRES_KONTROLI, N.BARCODE, "
                     "(SELECT R.NAZWA FROM RODZAJ R WHERE R.RODZAJ_PK = N.RODZAJ_PK) AS RODZAJ, "
                     "(SELECT G.NAZWA FROM GRUPA G WHERE G.GRUPA_PK = N.GRUPA_PK) AS GRUPA "
                     "FROM PRZE_BADANIA B JOIN NARZ N ON N.NARZ_PK = B.NARZ_PK "
                     "WHERE B.PRZE_BADANIA_PK = :K"));
    st.bind(QStringLiteral("K"), key);
    st.execute();
    if (!st.next())
        throw DbError(QStringLiteral("Nie odnaleziono przeglądu do wydruku."));
    ReportData data;
    for (int c = 0; c < st.columnCount(); ++c)
        data.set(st.columnName(c).toUpper(), st.value(c));
    st.close();
    data.set(QStringLiteral("UNIKATOWE_TAK"),
             data.values.value(QStringLiteral("UNIKATOWE")).toString() == u"T");
    data.set(QStringLiteral("data_wydruku"), QDate::currentDate());
    Statement results(tr, QStringLiteral("SELECT G.CO_ROBIONE, G.BLEDY_WSKAZAN, P.WYNIK FROM PRZE_BADANIAP P "
                                         "LEFT JOIN PRZE_GRUPYP G ON G.PRZE_GRUPYP_PK = P.PRZE_GRUPYP_PK "
                                         "WHERE P.PRZE_BADANIA_PK = :K ORDER BY P.PRZE_BADANIAP_PK"));
    results.bind(QStringLiteral("K"), key);
    results.execute();
    QList<ReportRecord>& list = data.list(QStringLiteral("wyniki"));
    while (results.next()) {
        ReportRecord r;
        r.set(QStringLiteral("CO_ROBIONE"), results.value(0))
            .set(QStringLiteral("BLEDY_WSKAZAN"), results.value(1))
            .set(QStringLiteral("WYNIK"), results.value(2));
        list.append(std::move(r));
    }
    return data;
}

void checkInspectionNumbers(Transaction& tr, QStringList& out)
{
    // The keys listed in their order (the derived table's order feeds LIST).
    Statement st(tr, QStringLiteral(
                         "SELECT NR_BADANIA, COUNT(*), LIST(PRZE_BADANIA_PK, ', ') FROM "
                         "(SELECT NR_BADANIA, PRZE_BADANIA_PK FROM PRZE_BADANIA "
                         "ORDER BY NR_BADANIA, PRZE_BADANIA_PK) GROUP BY 1 HAVING COUNT(*) > 1 ORDER BY 1"));
    st.execute();
    while (st.next())
        out << QStringLiteral("Numer przeglądu %1 nadany %2 razy (przeglądy %3)")
                   .arg(st.value(0).toString(), st.value(1).toString(), st.value(2).toString());
}

} // namespace stelmar::db::inspections
