#include "db/catalogue/dictionaries.h"

#include "db/app/session.h"
#include "db/dataset/dataset.h"

namespace stelmar::db {

namespace {

using Base = DictionaryDescription::Base;
using Kind = DictionaryField::Kind;

// Column names are plain ASCII and read as Latin-1; labels and titles hold Polish letters and are
// read as UTF-8.
DictionaryField text(const char* column, const char* label, const char* title, int width, bool upper)
{
    return {QString::fromLatin1(column),
            QString::fromUtf8(label),
            QString::fromUtf8(title),
            width,
            Kind::Text,
            upper};
}

// A check column has a fixed grid width of 90 and is not upper-cased, so its stored letter stays
// as it is set.
DictionaryField check(const char* column, const char* label, const char* title)
{
    return {QString::fromLatin1(column),
            QString::fromUtf8(label),
            QString::fromUtf8(title),
            90,
            Kind::Check,
            false};
}

const QString kPatternDeletePrompt = QStringLiteral("Czy na pewno usunąć ten wiersz danych  ?\?!!??");

QList<DictionaryDescription> build()
{
    QList<DictionaryDescription> list;
    auto add = [&list](const char* className, const char* menuEntry, const char* caption, Base base,
                       const char* table, const char* generator,
                       const char* select) -> DictionaryDescription& {
        DictionaryDescription d;
        d.className = QString::fromLatin1(className);
        d.menuEntry = QString::fromUtf8(menuEntry);
        d.caption = QString::fromUtf8(caption);
        d.base = base;
        d.table = QString::fromLatin1(table);
        d.keyColumn = d.table + QStringLiteral("_PK");
        d.generator = QString::fromLatin1(generator);
        d.selectSql = QString::fromLatin1(select);
        d.deletePrompt = defaultDeletePrompt();
        list << d;
        return list.last();
    };

    {
        auto& d = add("TfrmKont_grupy", "Słownik grup kontrahentów", "Słownik grup kontrahentów",
                      Base::Registry, "GRP_KONT", "GEN_GRP_KONT",
                      "SELECT GRP_KONT_PK, NAZWA, FIRMY_ID, KOMENTARZ FROM GRP_KONT "
                      "WHERE FIRMY_ID = :FIRMY_ID ORDER BY NAZWA FOR UPDATE");
        d.fields = {text("NAZWA", "Nazwa grupy  ", "Nazwa grupy", 320, true)};
        d.orderColumns = {QStringLiteral("NAZWA")};
        d.checksRights = false;
        d.deletePrompt.clear();
    }
    {
        auto& d =
            add("TfrmKarWydzial", "Słownik wydziałów", "Słownik wydziałów", Base::Registry, "WYDZIAL",
                "GEN_WYDZIAL_PK", "SELECT WYDZIAL_PK, KOD, NAZWA FROM WYDZIAL ORDER BY NAZWA FOR UPDATE");
        d.fields = {text("KOD", "Kod wydziału  ", "Kod wydziału", 110, true),
                    text("NAZWA", "Nazwa wydziału  ", "Nazwa wydziału", 320, true)};
        d.orderColumns = {QStringLiteral("NAZWA"), QStringLiteral("KOD")};
    }
    {
        auto& d = add("TfrmKarStanowiskoRob", "Słownik stanowisk roboczych", "Słownik stanowisk roboczych",
                      Base::Registry, "STANOWISKOROB", "GEN_STANOWISKOROB_PK",
                      "SELECT STANOWISKOROB_PK, KOD, NAZWA FROM STANOWISKOROB ORDER BY NAZWA FOR UPDATE");
        d.fields = {text("KOD", "Kod stanowiska  ", "Kod stanowiska", 110, true),
                    text("NAZWA", "Nazwa stanowiska   ", "Nazwa stanowiska", 320, true)};
        d.orderColumns = {QStringLiteral("NAZWA"), QStringLiteral("KOD")};
    }
    {
        auto& d =
            add("TfrmNarz_nazwa", "Wzory nazw w kartotece",
                "Definiowanie wzorów nazw w kartotece magazynowej", Base::Registry, "NARZ_NAZWA",
                "GEN_NARZ_NAZWA_PK", "SELECT NARZ_NAZWA_PK, NAZWA FROM NARZ_NAZWA ORDER BY NAZWA FOR UPDATE");
        d.fields = {text("NAZWA", "Wzór nazwy w kartotece  ", "Wzór nazwy", 320, true)};
        d.orderColumns = {QStringLiteral("NAZWA")};
        d.deletePrompt = kPatternDeletePrompt;
    }
    {
        auto& d = add("TfrmNarz_indeks", "Wzory indeksów w kartotece",
                      "Definiowanie szablonu indeksów materiałowych", Base::Registry, "NARZ_INDEKS",
                      "GEN_NARZ_INDEKS_PK",
                      "SELECT NARZ_INDEKS_PK, INDEKS FROM NARZ_INDEKS ORDER BY INDEKS FOR UPDATE");
        d.fields = {text("INDEKS", "Początkowe litery indeksu  ", "Początkowe litery indeksu", 250, true)};
        d.orderColumns = {QStringLiteral("INDEKS")};
        d.deletePrompt = kPatternDeletePrompt;
    }
    {
        auto& d = add("TfrmKarRodzaj", "Słownik rodzajów narzędzi", "Słownik rodzajów narzędzi",
                      Base::Registry, "RODZAJ", "GEN_RODZAJ_PK",
                      "SELECT RODZAJ_PK, NAZWA, KOMENTARZ FROM RODZAJ ORDER BY NAZWA FOR UPDATE");
        d.fields = {text("NAZWA", "Rodzaj :  ", "Rodzaj", 320, true)};
        d.orderColumns = {QStringLiteral("NAZWA")};
    }
    {
        auto& d =
            add("TfrmKarGrupa", "Słownik grup narzędzi", "Słownik grup narzędzi", Base::Registry, "GRUPA",
                "GEN_GRUPA_PK",
                "SELECT GRUPA_PK, NAZWA, KOMENTARZ, SRODEK_TRWALY FROM GRUPA ORDER BY NAZWA FOR UPDATE");
        d.fields = {text("NAZWA", "Grupa :  ", "Grupa", 320, true),
                    check("SRODEK_TRWALY", "Środek trwały  ", "Środek trwały")};
        d.orderColumns = {QStringLiteral("NAZWA")};
        d.defaults = {{QStringLiteral("SRODEK_TRWALY"), QStringLiteral("N")}};
    }
    {
        auto& d = add("TfrmKarMiejsce", "Słownik miejsc użytkowania", "Miejsca użytkowania narzędzia",
                      Base::Card, "MIEJSCE", "GEN_MIEJSCE_PK",
                      "SELECT MIEJSCE_PK, NAZWA, AKTYWNE FROM MIEJSCE ORDER BY NAZWA FOR UPDATE");
        d.fields = {text("NAZWA", "Miejsce użytkowania  ", "Miejsce użytkowania", 320, false),
                    check("AKTYWNE", "Aktywne", "Aktywne")};
        d.orderColumns = {QStringLiteral("NAZWA")};
        d.defaults = {{QStringLiteral("AKTYWNE"), QStringLiteral("T")}};
    }
    {
        auto& d =
            add("TfrmkarStatus", "Słownik statusów  narzędzi", "Słownik statusów narzędzi", Base::Card,
                "STATUS", "GEN_STATUS_PK", "SELECT STATUS_PK, NAZWA FROM STATUS ORDER BY NAZWA FOR UPDATE");
        d.fields = {text("NAZWA", "Nazwa statusu  ", "Nazwa statusu", 320, false)};
        d.orderColumns = {QStringLiteral("NAZWA")};
    }
    {
        auto& d =
            add("TfrmKarCzasookres", "Słownik czasookresów kontroli", "Słownik czasookresów kontroli",
                Base::Card, "CZASOOKRES_KONTROLI", "GEN_CZASOOKRES_KONTROLI_PK",
                "SELECT CZASOOKRES_KONTROLI_PK, NAZWA FROM CZASOOKRES_KONTROLI ORDER BY NAZWA FOR UPDATE");
        d.fields = {text("NAZWA", "Czasookres kontroli  ", "Czasookres kontroli", 320, false)};
        d.orderColumns = {QStringLiteral("NAZWA")};
        d.openRight = 17;
    }
    {
        auto& d = add("TfrmMPK", "Słownik miejsc powstawania kosztów  MPK",
                      "Słownik Miejsc Powstawania Kosztów", Base::Card, "MPK", "GEN_MPK_PK",
                      "SELECT MPK_PK, MPK, NAZWA FROM MPK ORDER BY MPK FOR UPDATE");
        d.fields = {text("MPK", "MPK  ", "MPK", 110, false), text("NAZWA", "Miejsce powstawania kosztów  ",
                                                                  "Miejsce powstawania kosztów", 320, false)};
        d.orderColumns = {QStringLiteral("MPK")};
        d.deletePrompt.clear();
    }
    {
        auto& d =
            add("TfrmKarMagazyny", "Słownik magazynów", "Kartoteka magazynów", Base::Registry, "MAG",
                "GEN_MAG_PK",
                "SELECT MAG_PK, NR, NAZWA, AKTYWNY, MAG_PRZENIESIENIE_PK FROM MAG ORDER BY NR FOR UPDATE");
        d.fields = {text("NR", "Nr magazynu  ", "Nr magazynu", 90, false),
                    text("NAZWA", "Nazwa magazynu  ", "Nazwa magazynu", 300, false)};
        d.orderColumns = {QStringLiteral("NR"), QStringLiteral("NAZWA")};
        d.checksRights = false;
        d.deletePrompt.clear();
        d.refillsWarehouseSelector = true;
    }
    {
        // Its menu entry stands under "&Obrót" beside the price lists. The key column is spelled
        // NAJEM_JADN_PK (the price lists refer to it as NAJEM_JEDN_PK).
        auto& d = add("TfrmSlownikJednostekWynajmu", "Słownik jednostek wynajmu", "Słownik jednostek wynajmu",
                      Base::Registry, "NAJEM_JEDN", "GEN_NAJEM_JEDN_PK",
                      "SELECT NAJEM_JADN_PK, NAZWA FROM NAJEM_JEDN ORDER BY NAZWA FOR UPDATE");
        d.keyColumn = QStringLiteral("NAJEM_JADN_PK");
        d.fields = {text("NAZWA", "Jednostka wynajmu  ", "Jednostka wynajmu", 320, true)};
        d.orderColumns = {QStringLiteral("NAZWA")};
    }
    return list;
}

} // namespace

QStringList DictionaryDescription::upperCaseColumns() const
{
    QStringList columns;
    for (const DictionaryField& f : fields) {
        if (f.upperCase)
            columns << f.column;
    }
    return columns;
}

const DictionaryField* DictionaryDescription::field(const QString& column) const
{
    for (const DictionaryField& f : fields) {
        // The pointer leads into fields and holds only as long as this description exists and its
        // list is not changed.
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

const QList<DictionaryDescription>& catalogueDictionaries()
{
    // Built on the first call and not changed afterwards, so the references and pointers handed
    // out stay valid until the program ends.
    static const QList<DictionaryDescription> list = build();
    return list;
}

const DictionaryDescription* findDictionary(const QString& className)
{
    for (const DictionaryDescription& d : catalogueDictionaries()) {
        if (d.className == className)
            return &d;
    }
    return nullptr;
}

QString defaultDeletePrompt()
{
    return QStringLiteral("Czy na pewno chcesz usunąć te dane ???");
}

void describeDataset(Dataset& dataset, const DictionaryDescription& description)
{
    dataset.setSelectSql(description.selectSql);
    dataset.setKeyColumn(description.keyColumn);
    dataset.setGenerator(description.generator);
    dataset.setTableName(description.table);
    // addOrdering appends to what the dataset already has, so this function is meant for a dataset
    // without orderings; a second call would add the same items again.
    for (const QString& column : description.orderColumns)
        dataset.addOrdering(column);
    // Ordering items count from 1, and 0 means that none is chosen.
    dataset.setOrderingItemNo(description.orderColumns.isEmpty() ? 0 : 1);
    dataset.setUpperCaseColumns(description.upperCaseColumns());
    for (const auto& [column, value] : description.defaults)
        dataset.setDefault(column, value);
    // Set after the loop over the defaults, so the company key wins over a default given for the
    // same column. A select without the parameter gets neither the parameter nor the default.
    if (description.selectSql.contains(QLatin1String(":FIRMY_ID"), Qt::CaseInsensitive)) {
        dataset.setParam(QStringLiteral("FIRMY_ID"), Session::companyKey);
        dataset.setDefault(QStringLiteral("FIRMY_ID"), Session::companyKey);
    }
    dataset.setDeleteConfirmation(description.deletePrompt);
    for (const DictionaryField& f : description.fields) {
        // The title is set for each field, while only a text field named in requiredColumns
        // becomes required; its grid title then serves as the field name in the message.
        dataset.setColumnTitle(f.column, f.title, f.width);
        // The text that names an entry: a row without it is refused, never stored blank.
        if (f.kind == DictionaryField::Kind::Text && requiredColumns().contains(f.column.toUpper()))
            dataset.setRequired(f.column, f.title);
    }
}

QStringList requiredColumns()
{
    // The names are in upper case because describeDataset upper-cases a column before it looks
    // here. KOD, NR and MPK are not listed, so a row without them passes the required check as
    // long as NAZWA is filled.
    return {QStringLiteral("NAZWA"), QStringLiteral("INDEKS")};
}

} // namespace stelmar::db
