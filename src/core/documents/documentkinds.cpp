#include "core/documents/documentkinds.h"

namespace stelmar::documents {

namespace {

QList<DocumentKind> buildKinds()
{
    const QString issueRefusal = QStringLiteral("Użytkownik nie ma prawa do operacji na dokumencie wydania!");
    const QString receiptRefusal =
        QStringLiteral("Użytkownik nie ma prawa do operacji na dokumencie przyjęcia!");
    const QString party = QStringLiteral("Nazwisko pracownika, kontrahent  ");
    const auto out = Direction::Outgoing;
    const auto in = Direction::Incoming;
    const auto rozchod = LineColumn::Rozchod;
    const auto przychod = LineColumn::Przychod;

    QList<DocumentKind> kinds;
    const auto add = [&](DocumentKind k) { kinds.append(std::move(k)); };

    // Kinds of the document screen, in the order of the main window's entries.
    add({"WYDANIE",
         "Wydanie narzędzi z magazynu",
         "WYDANIE",
         "W",
         "W",
         out,
         rozchod,
         {},
         party,
         FieldTermin | FieldMiejsce | FieldMpk,
         true,
         true,
         true, //
         {9, 16, 19},
         {16, 19},
         9,
         19,
         issueRefusal});
    add({"ZWROT",
         "Zwrot narzędzi na magazyn",
         "ZWROT",
         "Z",
         "Z",
         in,
         przychod,
         {},
         party,
         FieldMiejsce,
         true,
         true,
         false, //
         {14, 16, 20},
         {16, 20},
         14,
         20,
         "Użytkownik nie ma prawa do operacji na dokumencie zwrotu!"});
    add({"PRZYJECIE",
         "Przyjęcie (przychód, zakup) na magazyn",
         "PRZYJĘCIE",
         "P",
         "P",
         in,
         przychod,
         {},
         "Nazwa kontrahenta  ",
         FieldNrPrzychodu | FieldKosztUboczny | FieldMpk,
         true,
         true,
         false, //
         {7, 16, 23},
         {16, 23},
         7,
         23,
         receiptRefusal});
    add({"KOREKTA_ZAKUPU",
         "Korekta PZ",
         "Korekta PZ",
         "PZK",
         "PZK",
         out,
         rozchod,
         "Korekta (wycofanie)",
         party,
         FieldTermin | FieldMiejsce | FieldMpk,
         true,
         true,
         true, //
         {7, 16, 23},
         {16, 23},
         7,
         0,
         receiptRefusal});
    add({"LIKWIDACJA",
         "Likwidacja narzędzi z magazynu",
         "LIKWIDACJA",
         "L",
         "L",
         out,
         rozchod,
         {},
         "Rodzaj likwidacji lub nazwisko  ",
         FieldNrPrzychodu | FieldMpk,
         true,
         true,
         true, //
         {8, 16, 21},
         {16, 21},
         8,
         21,
         "Użytkownik nie ma prawa do operacji na dokumencie likwidacji!"});
    add({"ZUZYCIE",
         "Wydanie z magazynu do zużycia",
         "WYDANIE\nDO ZUŻYCIA",
         "V",
         "V",
         out,
         rozchod,
         {},
         party,
         FieldMiejsce | FieldMpk,
         true,
         true,
         true, //
         {15, 16, 22},
         {16, 22},
         15,
         22,
         "Użytkownik nie ma prawa do operacji na dokumencie zużycia!"});
    add({"Przeniesienie",
         "Przeniesienie narzędzi do innego magazynu",
         "PRZENIESIENIE",
         "MM-",
         "MM-",
         out,
         rozchod,
         {},
         party,
         FieldTermin | FieldMiejsce | FieldDoMag,
         true,
         true,
         true, //
         {9, 16},
         {16, 24},
         0,
         24,
         issueRefusal});
    add({"WYNAJEM",
         "Wynajem narzędzi",
         "WYNAJEM",
         "Y",
         "Y",
         out,
         rozchod,
         {},
         party,
         FieldTermin | FieldMiejsce | FieldMpk | FieldUmowa,
         true,
         true,
         true, //
         {},
         {19},
         0,
         19,
         {}});
    // The reservation's entry is never shown in the main window.
    add({"REZERWACJA",
         "Rezerwacja narzędzi z magazynu",
         "REZERWACJA",
         "R",
         "R",
         out,
         rozchod,
         {},
         party,
         FieldTermin | FieldMiejsce | FieldMpk,
         true,
         false,
         true, //
         {},
         {16},
         0,
         0,
         {}});

    // Documents written by other screens or generated, never opened on the document screen.
    add({"MM+",
         {},
         {},
         "MM+",
         "MM+",
         in,
         przychod,
         {},
         {},
         FieldDoMag,
         false,
         false,
         false,
         {},
         {},
         0,
         0,
         {}});
    add({"FV", {}, {}, "FV", "FV", out, rozchod, {}, {}, NoField, false, false, false, {}, {}, 0, 0, {}});
    add({"FVK", {}, {}, "FVK", "FVK", out, rozchod, {}, {}, NoField, false, false, false, {}, {}, 0, 0, {}});
    add({"KZ",
         {},
         {},
         "KZ",
         "KZ",
         out,
         rozchod,
         {},
         {},
         FieldMiejsce,
         false,
         false,
         false,
         {},
         {},
         0,
         0,
         {}});

    // Issues, purchase corrections, liquidations, consumption issues and transfers may take an
    // assembled tool, which becomes the lines of its components.
    // The data collector's readings become lines of issues, purchase corrections, liquidations,
    // consumption issues and returns.
    for (DocumentKind& k : kinds) {
        k.assembledList = k.editorKind && k.isOutgoing() && k.code != u"R" && k.code != u"Y";
        k.collectorImport = k.editorKind && (k.code == u"W" || k.code == u"PZK" || k.code == u"L" ||
                                             k.code == u"V" || k.code == u"Z");
    }
    return kinds;
}

} // namespace

const QList<DocumentKind>& documentKinds()
{
    // A function-local static is initialised once, even when several threads make the first call,
    // and being const it is never reallocated. The pointers handed out by the finders depend on
    // that.
    static const QList<DocumentKind> kinds = buildKinds();
    return kinds;
}

const DocumentKind* findDocumentKind(const QString& name)
{
    // The loop variable has to stay a reference: the address of a copy would dangle after the
    // return.
    for (const DocumentKind& k : documentKinds()) {
        if (k.name == name)
            return &k;
    }
    return nullptr;
}

const DocumentKind* findDocumentKindByCode(const QString& code)
{
    // Codes are unique in the table, so the first match is the only one.
    for (const DocumentKind& k : documentKinds()) {
        if (k.code == code)
            return &k;
    }
    return nullptr;
}

const DocumentKind* findDocumentKindLenient(const QString& name)
{
    // Only this one spelling is mapped; another case variant, such as "wydanie", still gives
    // nullptr.
    if (name == QLatin1String("PRZENIESIENIE"))
        return findDocumentKind(QStringLiteral("Przeniesienie"));
    return findDocumentKind(name);
}

} // namespace stelmar::documents
