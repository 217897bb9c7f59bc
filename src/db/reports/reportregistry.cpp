#include "db/reports/reportregistry.h"

#include "db/inspections/inspectionreports.h"
#include "db/invoicing/invoiceprintdata.h"
#include "db/reports/documentregister.h"
#include "db/reports/exchangecardreport.h"
#include "db/reports/stockreports.h"
#include "db/reports/turnoverreports.h"
#include "db/reports/workorders.h"

namespace stelmar::db::reports {

ReportParameter dateField(const QString& key, const QString& label, int dayOffset)
{
    ReportParameter p;
    p.key = key;
    p.label = label;
    p.kind = ReportParameter::Kind::Date;
    p.dayOffset = dayOffset;
    return p;
}

ReportParameter textField(const QString& key, const QString& label)
{
    ReportParameter p;
    p.key = key;
    p.label = label;
    p.kind = ReportParameter::Kind::Text;
    p.defaultValue = QString();
    return p;
}

ReportParameter flagField(const QString& key, const QString& label, bool value)
{
    ReportParameter p;
    p.key = key;
    p.label = label;
    p.kind = ReportParameter::Kind::Flag;
    p.defaultValue = value;
    return p;
}

ReportParameter choiceField(const QString& key, const QString& label, const QStringList& choices, int value)
{
    ReportParameter p;
    p.key = key;
    p.label = label;
    p.kind = ReportParameter::Kind::Choice;
    p.choices = choices;
    p.defaultValue = value;
    return p;
}

ReportParameter listField(const QString& key, const QString& label,
                          std::function<QList<PickItem>(Transaction&)> items)
{
    ReportParameter p;
    p.key = key;
    p.label = label;
    p.kind = ReportParameter::Kind::List;
    p.items = std::move(items);
    return p;
}

ReportParameter numberField(const QString& key, const QString& label, int value)
{
    ReportParameter p;
    p.key = key;
    p.label = label;
    p.kind = ReportParameter::Kind::Number;
    p.defaultValue = value;
    return p;
}

namespace {

using Gather = std::function<ReportData(Transaction&, const ReportContext&, const QVariantMap&)>;

QString periodCheck(Transaction&, const ReportContext& context, const QVariantMap& p)
{
    return periodRefusal(dateParameter(p, QStringLiteral("od_dnia"), context.today),
                         dateParameter(p, QStringLiteral("do_dnia"), context.today));
}

// The fields every stock report shows or hides by its variant (TfrmStanyWydruk).
ReportDefinition stockReport(StockVariant variant, const QString& name, const QString& title)
{
    ReportDefinition d;
    d.name = name;
    d.title = title;
    if (variant != StockVariant::Info)
        d.parameters << choiceField(QStringLiteral("obejmuje"), QStringLiteral("Wydruk obejmuje"),
                                    stockScopeItems());
    d.parameters << listField(QStringLiteral("rodzaj"), QStringLiteral("Rodzaj"), toolKindItems)
                 << listField(QStringLiteral("grupa"), QStringLiteral("Grupa"), toolGroupItems)
                 << listField(QStringLiteral("miejsce"), QStringLiteral("Miejsce użytkowania"), placeItems)
                 << textField(QStringLiteral("indeks"), QStringLiteral("Początkowe znaki indeksu"));
    if (variant == StockVariant::Stany || variant == StockVariant::Minimalne ||
        variant == StockVariant::WgCelow)
        d.parameters << dateField(QStringLiteral("na_dzien"), QStringLiteral("Stan magazynu na dzień:"));
    if (variant == StockVariant::Iso)
        d.parameters << dateField(QStringLiteral("od_dnia"), QStringLiteral("Termin kontroli  ISO od dnia:"))
                     << dateField(QStringLiteral("do_dnia"), QStringLiteral("do dnia"));
    if (variant == StockVariant::Harmonogram)
        d.parameters << dateField(QStringLiteral("od_dnia"), QStringLiteral("Podaj rok"));
    if (variant == StockVariant::Iso || variant == StockVariant::Harmonogram || variant == StockVariant::Info)
        d.parameters << choiceField(QStringLiteral("sortowanie"), QStringLiteral("Sortować według"),
                                    stockSortItems(variant));
    d.parameters << flagField(QStringLiteral("wszystkie_mag"), QStringLiteral("Obejmuj wszystkie mag."));
    if (variant == StockVariant::Stany)
        d.parameters << flagField(QStringLiteral("ceny"), QStringLiteral("Drukuj ceny"));
    if (variant == StockVariant::Minimalne)
        d.parameters << flagField(QStringLiteral("do_maksymalnych"),
                                  QStringLiteral("Uzupełniaj stany do maksymalnych"));
    d.gather = [variant](Transaction& tr, const ReportContext& context, const QVariantMap& p) {
        QVariantMap withVariant = p;
        withVariant.insert(QStringLiteral("wariant"), stockVariantName(variant));
        return stockReportData(tr, context, stockSelection(withVariant, context));
    };
    if (variant == StockVariant::Iso)
        d.refusal = periodCheck;
    return d;
}

// The inspections' two reports (db/inspections/inspectionreports.h): their filters from the
// parameters, their footer line as the dialogs print it, their statements in the benchmark's log.
void recordQuery(const inspections::BoundQuery& query)
{
    QList<QPair<QString, QVariant>> values;
    for (auto it = query.params.cbegin(); it != query.params.cend(); ++it)
        values.append({it.key(), it.value()});
    ReportSqlLog::record(query.sql, values);
}

inspections::CostReportFilter costFilter(Transaction& tr, const ReportContext& context, const QVariantMap& p)
{
    inspections::CostReportFilter f;
    f.from = dateParameter(p, QStringLiteral("od_dnia"), context.today);
    f.to = dateParameter(p, QStringLiteral("do_dnia"), context.today);
    f.indexPrefix = textParameter(p, QStringLiteral("indeks"));
    f.rodzajPk = keyParameter(p, QStringLiteral("rodzaj"));
    f.grupaPk = keyParameter(p, QStringLiteral("grupa"));
    f.rodzajText = pickText(toolKindItems(tr), f.rodzajPk);
    f.grupaText = pickText(toolGroupItems(tr), f.grupaPk);
    return f;
}

ReportDefinition inspectionCostReport()
{
    ReportDefinition d;
    d.name = QStringLiteral("koszty-przegladow");
    d.title = QStringLiteral("Koszty przeglądów technicznych");
    d.parameters = {dateField(QStringLiteral("od_dnia"), QStringLiteral("Zakres daty od: ")),
                    dateField(QStringLiteral("do_dnia"), QStringLiteral("do: ")),
                    textField(QStringLiteral("indeks"), QStringLiteral("Początkowe znaki indeksu")),
                    listField(QStringLiteral("rodzaj"), QStringLiteral("Rodzaj"), toolKindItems),
                    listField(QStringLiteral("grupa"), QStringLiteral("Grupa"), toolGroupItems)};
    d.gather = [](Transaction& tr, const ReportContext& c, const QVariantMap& p) {
        const inspections::CostReportFilter filter = costFilter(tr, c, p);
        recordQuery(inspections::costReportQuery(filter));
        ReportData data = inspections::inspectionCostReportData(tr, filter);
        data.set(QStringLiteral("pokaz_stopke"), !c.hideFooter);
        return data;
    };
    d.refusal = [](Transaction& tr, const ReportContext& c, const QVariantMap& p) {
        return inspections::costReportRefusal(costFilter(tr, c, p));
    };
    d.templatePath = QStringLiteral(":/print/templates/koszty_przegladow.html");
    return d;
}

inspections::RecallFilter recallFilter(Transaction& tr, const ReportContext& context, const QVariantMap& p)
{
    inspections::RecallFilter f;
    f.days = intParameter(p, QStringLiteral("dni"), 14);
    f.today = context.today;
    f.indexPrefix = textParameter(p, QStringLiteral("indeks"));
    f.rodzajPk = keyParameter(p, QStringLiteral("rodzaj"));
    f.grupaPk = keyParameter(p, QStringLiteral("grupa"));
    f.rodzajText = pickText(toolKindItems(tr), f.rodzajPk);
    f.grupaText = pickText(toolGroupItems(tr), f.grupaPk);
    f.allWarehouses = flagParameter(p, QStringLiteral("wszystkie_mag"));
    f.magPk = context.warehouseKey;
    return f;
}

ReportDefinition recallListReport()
{
    ReportDefinition d;
    d.name = QStringLiteral("przyrzady-do-wezwania");
    d.title = QStringLiteral("Przyrządy do wezwania na kontrolę");
    d.parameters = {numberField(QStringLiteral("dni"), QStringLiteral("W ciągu dni"), 14),
                    textField(QStringLiteral("indeks"), QStringLiteral("Początkowe znaki indeksu")),
                    listField(QStringLiteral("rodzaj"), QStringLiteral("Rodzaj"), toolKindItems),
                    listField(QStringLiteral("grupa"), QStringLiteral("Grupa"), toolGroupItems),
                    flagField(QStringLiteral("wszystkie_mag"), QStringLiteral("Obejmuj wszystkie mag."))};
    d.gather = [](Transaction& tr, const ReportContext& c, const QVariantMap& p) {
        const inspections::RecallFilter filter = recallFilter(tr, c, p);
        recordQuery(inspections::recallListQuery(filter));
        ReportData data = inspections::recallListData(tr, filter);
        data.set(QStringLiteral("pokaz_stopke"), !c.hideFooter);
        return data;
    };
    d.refusal = [](Transaction& tr, const ReportContext& c, const QVariantMap& p) {
        return inspections::recallListRefusal(recallFilter(tr, c, p));
    };
    d.templatePath = QStringLiteral(":/print/templates/przyrzady_do_wezwania.html");
    return d;
}

// The invoice register (db/invoicing/invoiceprintdata.h) with the fields of its dialog
// (TfrmRejestrFaktur), printed as the dialog prints it.
ReportDefinition invoiceRegisterReport()
{
    ReportDefinition d;
    d.name = QStringLiteral("rejestr-faktur");
    d.title = QStringLiteral("Rejestr Faktur VAT");
    d.parameters = {
        choiceField(QStringLiteral("rodzaj_dokumentu"), QStringLiteral("Rodzaj dokumentu"),
                    {kAllKinds, QStringLiteral("Faktury VAT"), QStringLiteral("Korekty faktur VAT")}),
        dateField(QStringLiteral("od_dnia"), QStringLiteral("Za okres do dnia ")),
        dateField(QStringLiteral("do_dnia"), QStringLiteral("Do dnia")),
        listField(QStringLiteral("kontrahent"), QStringLiteral("Kontrahent/Pracownik"), documentPartyItems),
        flagField(QStringLiteral("wszystkie_mag"), QStringLiteral("Obejmuj wszystkie magazyny"))};
    d.gather = [](Transaction& tr, const ReportContext& c, const QVariantMap& p) {
        invoicing::RegisterFilter f;
        f.from = dateParameter(p, QStringLiteral("od_dnia"), c.today);
        f.to = dateParameter(p, QStringLiteral("do_dnia"), c.today);
        f.kind = intParameter(p, QStringLiteral("rodzaj_dokumentu"));
        f.kontPk = keyParameter(p, QStringLiteral("kontrahent"));
        f.magPk = c.warehouseKey;
        f.allWarehouses = flagParameter(p, QStringLiteral("wszystkie_mag"));
        const QStringList kinds{kAllKinds, QStringLiteral("Faktury VAT"),
                                QStringLiteral("Korekty faktur VAT")};
        const QString party = f.kontPk.isNull() ? kAllPeople : pickText(documentPartyItems(tr), f.kontPk);
        ReportData data = invoicing::registerPrintData(
            invoicing::invoiceRegister(tr, f), f, kinds.value(f.kind, kAllKinds), party,
            f.allWarehouses ? kAllWarehouses : c.warehouseName, c.hideFooter);
        data.set(QStringLiteral("data_wydruku"), c.today);
        return data;
    };
    d.refusal = periodCheck;
    d.templatePath = QStringLiteral(":/print/templates/rejestr_faktur.html");
    return d;
}

QList<ReportDefinition> buildDefinitions()
{
    QList<ReportDefinition> list;
    list << stockReport(StockVariant::Stany, QStringLiteral("stany"),
                        QStringLiteral("Stany narzędzi na dzień"))
         << stockReport(StockVariant::Minimalne, QStringLiteral("stany-minimalne"),
                        QStringLiteral("Narzędzia z przekroczonymi stanami minimalnymi"))
         << stockReport(StockVariant::Iso, QStringLiteral("stany-iso"),
                        QStringLiteral("Narzędzia przewidziane do kontroli ISO / przeglądu technicznego"))
         << stockReport(StockVariant::WgCelow, QStringLiteral("stany-wg-celow"),
                        QStringLiteral("Narzędzia wg celu wypożyczenia"))
         << stockReport(StockVariant::Harmonogram, QStringLiteral("stany-harmonogram"),
                        QStringLiteral("Harmonogram kontroli narzędzi"))
         << stockReport(StockVariant::Info, QStringLiteral("stany-info"),
                        QStringLiteral("Stany narzędzi u użytkowników"));

    const QList<ReportParameter> registerParameters = {
        dateField(QStringLiteral("od_dnia"), QStringLiteral("Za okres do dnia ")),
        dateField(QStringLiteral("do_dnia"), QStringLiteral("Do dnia")),
        listField(QStringLiteral("rodzaj_dokumentu"), QStringLiteral("Rodzaj dokumentu"), documentKindItems),
        listField(QStringLiteral("kontrahent"), QStringLiteral("Kontrahent/Pracownik"), documentPartyItems),
        listField(QStringLiteral("narzedzie"), QStringLiteral("Narzędzie/materiał  "), documentToolItems),
        listField(QStringLiteral("rodzaj"), QStringLiteral("Rodzaj"), toolKindItems),
        listField(QStringLiteral("grupa"), QStringLiteral("Grupa"), toolGroupItems),
        listField(QStringLiteral("mpk"), QStringLiteral("Miejsce powst. koszt. MPK"), costCentreItems),
        flagField(QStringLiteral("wszystkie_mag"), QStringLiteral("Obejmuj wszystkie magazyny"))};
    for (const bool detailed : {false, true}) {
        ReportDefinition d;
        d.name = detailed ? QStringLiteral("rejestr-dokumentow-szczegolowy")
                          : QStringLiteral("rejestr-dokumentow");
        d.title = detailed ? QStringLiteral("Szczegółowy rejestr dokumentów")
                           : QStringLiteral("Rejestr dokumentów");
        d.parameters = registerParameters;
        d.gather = [detailed](Transaction& tr, const ReportContext& context, const QVariantMap& p) {
            RegisterSelection s = registerSelection(p, context);
            s.detailed = detailed;
            return documentRegisterData(tr, context, s);
        };
        d.refusal = periodCheck;
        list << d;
    }

    ReportDefinition turnover;
    turnover.name = QStringLiteral("obrot-narzedziami");
    turnover.title = QStringLiteral("Obrót narzędziami");
    turnover.parameters = {
        dateField(QStringLiteral("od_dnia"), QStringLiteral("Za okres do dnia "), -30),
        dateField(QStringLiteral("do_dnia"), QStringLiteral("Do dnia")),
        listField(QStringLiteral("kontrahent"), QStringLiteral("Kontrahent/Pracownik"), documentPartyItems),
        listField(QStringLiteral("rodzaj_dokumentu"), QStringLiteral("Rodzaj dokumentu"), documentKindItems),
        listField(QStringLiteral("rodzaj"), QStringLiteral("Rodzaj"), toolKindItems),
        listField(QStringLiteral("grupa"), QStringLiteral("Grupa"), toolGroupItems),
        listField(QStringLiteral("miejsce"), QStringLiteral("Miejsce użytkowania "), placeItems),
        textField(QStringLiteral("indeks"), QStringLiteral("Początkowe znaki indeksu")),
        flagField(QStringLiteral("wszystkie_mag"), QStringLiteral("Obejmuj wszystkie magazyny"))};
    turnover.gather = [](Transaction& tr, const ReportContext& c, const QVariantMap& p) {
        return turnoverData(tr, c, turnoverSelection(p, c));
    };
    turnover.templatePath = QStringLiteral(":/print/templates/obrot_narzedziami.html");
    turnover.refusal = periodCheck;
    list << turnover;

    ReportDefinition deadlines;
    deadlines.name = QStringLiteral("terminy-zwrotow");
    deadlines.title = QStringLiteral("Terminy zwrotów wypożyczonych narzędzi");
    deadlines.parameters = {
        textField(QStringLiteral("indeks"), QStringLiteral("Początkowe znaki indeksu")),
        listField(QStringLiteral("rodzaj"), QStringLiteral("Rodzaj"), toolKindItems),
        listField(QStringLiteral("grupa"), QStringLiteral("Grupa"), toolGroupItems),
        dateField(QStringLiteral("termin_do"), QStringLiteral("Termin zwrotu do dnia")),
        choiceField(QStringLiteral("sortowanie"), QStringLiteral("Sortować według"), deadlineSortItems())};
    deadlines.gather = [](Transaction& tr, const ReportContext& c, const QVariantMap& p) {
        return returnDeadlinesData(tr, c, deadlineSelection(p, c));
    };
    deadlines.templatePath = QStringLiteral(":/print/templates/terminy_zwrotow.html");
    list << deadlines;

    ReportDefinition overdue;
    overdue.name = QStringLiteral("narzedzia-przeterminowane");
    overdue.title = QStringLiteral("Narzędzia unikatowe z przekroczonym terminem zwrotu");
    overdue.parameters = {
        dateField(QStringLiteral("na_dzien"), QStringLiteral("Przeterminowane na dzień:")),
        textField(QStringLiteral("indeks"), QStringLiteral("Początkowe znaki indeksu")),
        listField(QStringLiteral("rodzaj"), QStringLiteral("Rodzaj"), toolKindItems),
        listField(QStringLiteral("grupa"), QStringLiteral("Grupa"), toolGroupItems),
        flagField(QStringLiteral("wszystkie_mag"), QStringLiteral("Obejmuj wszystkie mag."))};
    overdue.gather = [](Transaction& tr, const ReportContext& c, const QVariantMap& p) {
        return overdueToolsData(tr, c, overdueSelection(p, c));
    };
    overdue.templatePath = QStringLiteral(":/print/templates/narzedzia_przeterminowane.html");
    list << overdue;

    ReportDefinition usage;
    usage.name = QStringLiteral("przebieg-narzedzi");
    usage.title = QStringLiteral("Przebieg lub zużycie narzędzi unikatowych");
    usage.parameters = {textField(QStringLiteral("indeks"), QStringLiteral("Początkowe znaki indeksu")),
                        listField(QStringLiteral("rodzaj"), QStringLiteral("Rodzaj"), toolKindItems),
                        listField(QStringLiteral("grupa"), QStringLiteral("Grupa"), toolGroupItems),
                        flagField(QStringLiteral("wszystkie_mag"), QStringLiteral("Obejmuj wszystkie mag."))};
    usage.gather = [](Transaction& tr, const ReportContext& c, const QVariantMap& p) {
        return toolUsageData(tr, c, usageSelection(p, c));
    };
    usage.templatePath = QStringLiteral(":/print/templates/przebieg_narzedzi.html");
    list << usage;

    ReportDefinition orderUsage;
    orderUsage.name = QStringLiteral("zuzycie-zlecenia");
    orderUsage.title = QStringLiteral("Raport porównujący - raport zużycia (jednego zlecenia)");
    orderUsage.parameters = {textField(QStringLiteral("zlecenie"), QStringLiteral("Zlecenie  "))};
    orderUsage.gather = [](Transaction& tr, const ReportContext&, const QVariantMap& p) {
        return orderUsageDataByNumber(tr, textParameter(p, QStringLiteral("zlecenie")));
    };
    orderUsage.templatePath = QStringLiteral(":/print/templates/zuzycie_zlecenia.html");
    list << orderUsage;

    ReportDefinition costs;
    costs.name = QStringLiteral("koszty-zlecen");
    costs.title = QStringLiteral("Zestawienie kosztów zleceń");
    costs.parameters = {
        dateField(QStringLiteral("od_dnia"), QStringLiteral("Zakres od:  ")),
        dateField(QStringLiteral("do_dnia"), QStringLiteral("Zakres do:  ")),
        choiceField(QStringLiteral("status"), QStringLiteral("Status zlecenia:  "), orderStatusFilterItems()),
        listField(QStringLiteral("zamawiajacy"), QStringLiteral("Zamawiający:  "), personItems)};
    costs.gather = [](Transaction& tr, const ReportContext& c, const QVariantMap& p) {
        return orderCostsData(tr, c, orderCostSelection(p, c));
    };
    costs.templatePath = QStringLiteral(":/print/templates/koszty_zlecen.html");
    costs.refusal = periodCheck;
    list << costs;

    for (const bool collective : {false, true}) {
        ReportDefinition d;
        d.name = collective ? QStringLiteral("karty-zwrotu-zbiorczo") : QStringLiteral("karty-zwrotu");
        d.title = collective ? QStringLiteral("Zestawienie zbiorcze zwrotu")
                             : QStringLiteral("Zestawienie kart zwrotu");
        d.parameters = {
            dateField(QStringLiteral("od_dnia"), QStringLiteral("Data od:")),
            dateField(QStringLiteral("do_dnia"), QStringLiteral("Data do:")),
            choiceField(QStringLiteral("rodzaj_zwrotu"), QStringLiteral("Rodzaj zwrotu: "), damageItems()),
            listField(QStringLiteral("pracownik"), QStringLiteral("Pracownik:"), activePersonItems),
            listField(QStringLiteral("rodzaj"), QStringLiteral("Rodzaj narzędzia:"), toolKindItems)};
        d.gather = [collective](Transaction& tr, const ReportContext& c, const QVariantMap& p) {
            ExchangeCardSelection s = exchangeCardSelection(p, c);
            s.collective = collective;
            return exchangeCardReportData(tr, c, s);
        };
        d.refusal = periodCheck;
        list << d;
    }
    // Reports of other parts of the program join here, one entry each (see docs/architecture.md).
    list << inspectionCostReport() << recallListReport() << invoiceRegisterReport();
    return list;
}

bool parseFlag(const QString& text, bool* ok)
{
    const QString t = text.trimmed().toLower();
    *ok = true;
    if (t == u"t" || t == u"tak" || t == u"1" || t == u"true")
        return true;
    if (t == u"n" || t == u"nie" || t == u"0" || t == u"false")
        return false;
    *ok = false;
    return false;
}

} // namespace

const QList<ReportDefinition>& reportDefinitions()
{
    static const QList<ReportDefinition> definitions = buildDefinitions();
    return definitions;
}

const ReportDefinition* findReport(const QString& name)
{
    for (const ReportDefinition& d : reportDefinitions())
        if (d.name == name)
            return &d;
    return nullptr;
}

QVariantMap defaultParameters(const ReportDefinition& report, const ReportContext& context)
{
    QVariantMap values;
    for (const ReportParameter& p : report.parameters) {
        switch (p.kind) {
        case ReportParameter::Kind::Date:
            values.insert(p.key, context.today.addDays(p.dayOffset));
            break;
        case ReportParameter::Kind::List:
            values.insert(p.key, QVariant());
            break;
        default:
            values.insert(p.key, p.defaultValue);
        }
    }
    return values;
}

QVariantMap parseParameters(const ReportDefinition& report, Transaction& tr, const ReportContext& context,
                            const QStringList& assignments, QString* error)
{
    QVariantMap values = defaultParameters(report, context);
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return QVariantMap();
    };
    for (const QString& assignment : assignments) {
        const qsizetype eq = assignment.indexOf(u'=');
        if (eq <= 0)
            return fail(QStringLiteral("Parametr „%1” trzeba podać jako KLUCZ=WARTOŚĆ.").arg(assignment));
        const QString key = assignment.left(eq).trimmed();
        const QString text = assignment.mid(eq + 1);
        const ReportParameter* parameter = nullptr;
        for (const ReportParameter& p : report.parameters)
            if (p.key == key)
                parameter = &p;
        if (!parameter)
            return fail(QStringLiteral("Raport %1 nie ma parametru „%2” (stelmar-admin report --list).")
                            .arg(report.name, key));
        switch (parameter->kind) {
        case ReportParameter::Kind::Date: {
            QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy.MM.dd"));
            if (!date.isValid())
                date = QDate::fromString(text.trimmed(), Qt::ISODate);
            if (!date.isValid())
                return fail(QStringLiteral("Parametr %1: „%2” nie jest datą (rrrr.mm.dd).").arg(key, text));
            values.insert(key, date);
            break;
        }
        case ReportParameter::Kind::Flag: {
            bool ok = false;
            const bool flag = parseFlag(text, &ok);
            if (!ok)
                return fail(QStringLiteral("Parametr %1: „%2” nie jest wartością T/N.").arg(key, text));
            values.insert(key, flag);
            break;
        }
        case ReportParameter::Kind::Choice: {
            int index = -1;
            for (int i = 0; i < parameter->choices.size(); ++i)
                if (parameter->choices[i].compare(text.trimmed(), Qt::CaseInsensitive) == 0)
                    index = i;
            bool ok = false;
            const int number = text.trimmed().toInt(&ok);
            if (index < 0 && ok && number >= 0 && number < parameter->choices.size())
                index = number;
            if (index < 0)
                return fail(QStringLiteral("Parametr %1: „%2” nie jest jedną z pozycji: %3.")
                                .arg(key, text, parameter->choices.join(QStringLiteral(", "))));
            values.insert(key, index);
            break;
        }
        case ReportParameter::Kind::List: {
            const QList<PickItem> items = parameter->items(tr);
            QVariant chosen;
            bool found = false;
            for (const PickItem& item : items) {
                if (item.text.trimmed().compare(text.trimmed(), Qt::CaseInsensitive) == 0 ||
                    (!item.key.isNull() && item.key.toString() == text.trimmed())) {
                    chosen = item.key;
                    found = true;
                    break;
                }
            }
            if (!found)
                return fail(QStringLiteral("Parametr %1: nie ma pozycji „%2”.").arg(key, text));
            values.insert(key, chosen);
            break;
        }
        case ReportParameter::Kind::Number: {
            bool ok = false;
            const int number = text.trimmed().toInt(&ok);
            if (!ok)
                return fail(QStringLiteral("Parametr %1: „%2” nie jest liczbą całkowitą.").arg(key, text));
            values.insert(key, number);
            break;
        }
        case ReportParameter::Kind::Text:
            values.insert(key, text);
            break;
        }
    }
    return values;
}

QStringList describeParameters(const ReportDefinition& report)
{
    QStringList lines;
    for (const ReportParameter& p : report.parameters) {
        QString what;
        switch (p.kind) {
        case ReportParameter::Kind::Date:
            what = p.dayOffset == 0 ? QStringLiteral("data, domyślnie dziś")
                                    : QStringLiteral("data, domyślnie dziś %1 dni").arg(p.dayOffset);
            break;
        case ReportParameter::Kind::Text:
            what = QStringLiteral("tekst, domyślnie pusty");
            break;
        case ReportParameter::Kind::Flag:
            what = p.defaultValue.toBool() ? QStringLiteral("T/N, domyślnie T")
                                           : QStringLiteral("T/N, domyślnie N");
            break;
        case ReportParameter::Kind::Choice:
            what = QStringLiteral("jedna z: %1; domyślnie %2")
                       .arg(p.choices.join(QStringLiteral(" | ")), p.choices.value(p.defaultValue.toInt()));
            break;
        case ReportParameter::Kind::List:
            what = QStringLiteral("pozycja listy (nazwa albo klucz), domyślnie wszystkie");
            break;
        case ReportParameter::Kind::Number:
            what = QStringLiteral("liczba, domyślnie %1").arg(p.defaultValue.toInt());
            break;
        }
        lines << QStringLiteral("%1 (%2): %3").arg(p.key, p.label.trimmed(), what);
    }
    return lines;
}

ReportData gatherReport(const ReportDefinition& report, Transaction& tr, const ReportContext& context,
                        const QVariantMap& parameters)
{
    if (report.refusal) {
        const QString refusal = report.refusal(tr, context, parameters);
        if (!refusal.isEmpty())
            throw ReportRefused(refusal);
    }
    return report.gather(tr, context, parameters);
}

QString reportTemplate(const ReportDefinition& report, const ReportData& data)
{
    const QString named = data.values.value(QStringLiteral("@szablon")).toString();
    return named.isEmpty() ? report.templatePath : named;
}

} // namespace stelmar::db::reports
