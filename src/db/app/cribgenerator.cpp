#include "db/app/cribgenerator.h"

#include "core/decimal.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/schema/indexstatistics.h"
#include "db/schema/schemaextension.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>
#include <vector>

namespace stelmar::db {

namespace {

// Includes the warehouse with key 1, which is taken as present, so two are added. makeTools() uses
// the fixed indexes 0 to 2: a smaller count would make it index past m_toolsByMag, and a larger
// one leaves the extra warehouses without cards.
constexpr int kWarehouses = 3;
constexpr int kPlaces = 12;
constexpr qint64 kProgressEvery = 20000;

const std::array<const char*, 16> kNames = {"WIERTŁO KRĘTE",
                                            "FREZ PALCOWY",
                                            "GWINTOWNIK MASZYNOWY",
                                            "ROZWIERTAK",
                                            "NÓŻ TOKARSKI",
                                            "PŁYTKA SKRAWAJĄCA",
                                            "SUWMIARKA",
                                            "MIKROMETR",
                                            "SPRAWDZIAN TŁOCZKOWY",
                                            "KLUCZ DYNAMOMETRYCZNY",
                                            "PIŁA TAŚMOWA",
                                            "ŚCIERNICA",
                                            "POGŁĘBIACZ",
                                            "OPRAWKA ZACISKOWA",
                                            "CZUJNIK ZEGAROWY",
                                            "RĘKAWICE ROBOCZE"};
const std::array<const char*, 12> kSurnames = {"NOWAK",     "KOWALSKI", "WIŚNIEWSKI",  "WÓJCIK",
                                               "KOWALCZYK", "KAMIŃSKI", "LEWANDOWSKI", "ZIELIŃSKI",
                                               "SZYMAŃSKI", "WOŹNIAK",  "DĄBROWSKI",   "KOZŁOWSKI"};
const std::array<const char*, 10> kFirstNames = {"JAN",       "ANNA",   "PIOTR",     "MARIA", "KRZYSZTOF",
                                                 "KATARZYNA", "TOMASZ", "AGNIESZKA", "PAWEŁ", "MAŁGORZATA"};

// A purchase lot, identified by the key of the receipt line that brought it in. After a transfer
// both cards hold an entry with the same pk, each with its own remaining quantity.
struct Lot
{
    int pk;
    int remaining;
    qint64 price; // in 1/10000 zł
};

struct Tool
{
    int pk;
    int mag;
    int stock = 0;
    std::vector<Lot> lots;
    int twin = -1; // the card of the same tool in another warehouse, made by a transfer
    int name = 0;  // index into kNames
};

// A quantity still out with an employee. It keeps the lot and price of the issue, so that the
// return is written against the same purchase.
struct Loan
{
    // Index into m_tools, whereas lot is a database key.
    int tool;
    int lot;
    int qty;
    qint64 price;
};

// An employee with the open loans in order of issue; giveBack() relies on the first one being the
// oldest.
struct Holder
{
    int kont;
    int place;
    std::vector<Loan> loans;
};

class Generator
{
public:
    // With auto undo off, Firebird keeps no transaction-level undo log for this very large run of
    // inserts. Every random choice draws on the one engine seeded here, so adding or moving a draw
    // changes all data generated after it.
    Generator(Attachment& att, const CribSize& size, const std::function<void(qint64, qint64)>& progress,
              std::stop_token stop)
        : m_tr(att, TransactionOptions{.autoUndo = false}), m_size(size), m_progress(progress),
          m_stop(std::move(stop)), m_rng(size.seed)
    {}

    CribSummary run();

private:
    // Both bounds are inclusive, and lo must not exceed hi.
    int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    qint64 scalar(const QString& sql)
    {
        Statement st(m_tr, sql);
        st.execute();
        return st.next() ? st.value(0).toLongLong() : 0;
    }
    // Called after each tool card, document and line. The exception leaves run() before its
    // commit; otherwise the row is counted and every 20000th one is reported.
    void tick()
    {
        if (m_stop.stop_requested())
            throw CribCancelled();
        ++m_written;
        if (m_written % kProgressEvery == 0 && m_progress)
            m_progress(m_written, m_total);
    }
    // Looks a document kind up once and caches the answer, also when there is none: 0 is stored
    // then, and header() writes it as null.
    int kindPk(const QString& kind)
    {
        if (!m_kindPk.contains(kind)) {
            Statement st(m_tr, QStringLiteral("select min(rodzaj_dok_pk) from rodzaj_dok where rodzaj = :r"));
            st.bind(QStringLiteral("r"), kind);
            st.execute();
            m_kindPk.insert(kind, st.next() && !st.value(0).isNull() ? st.value(0).toInt() : 0);
        }
        return m_kindPk.value(kind);
    }

    void makeWarehouses();
    void makePlacesAndEmployees();
    void makeTools();
    // Assembled tools (SKLADANE 'T') of each warehouse with their components (NARZ_SKL), made
    // after the traffic from a generator of their own, so that a seed gives the same lines as
    // before they existed.
    void makeAssembledTools();
    // Test groups, the instruments' groups, intervals and control dates, and their inspections
    // over the three years, from a generator of their own (CribSize::inspections).
    void makeInspections();
    int inspectorKey();
    // Keys come from the generators in blocks, so a run that fails halfway, or a workstation
    // writing at the same time, never meets a key twice.
    struct KeyBlock
    {
        QString generator;
        qint64 next = 0;
        qint64 end = 0;
    };
    int nextKey(KeyBlock& block)
    {
        if (block.next >= block.end) {
            constexpr qint64 kBlock = 1000;
            block.end = nextGeneratorValue(m_tr, block.generator, kBlock) + 1;
            block.next = block.end - kBlock;
        }
        return int(block.next++);
    }
    // `pk` 0: the next key; `damage`: the kind of damage of an exchange card.
    int header(const QString& kind, int mag, int kont, int place, int linkedTo = 0, int targetMag = 0,
               int pk = 0, const QString& damage = {});
    int line(int wyd, const Tool& t, int in, int out, const Lot& lot, int link = 0, bool ownLot = false);
    QDate currentDate() const;

    void receipt(int mag, const std::vector<int>& toolIndexes);
    std::vector<int> randomTools(int mag, int count);
    void issue(const QString& kind);
    void giveBack();
    void writeOff(const QString& kind, int kont);
    void transfer();
    void exchangeCard();
    Tool* pickInStock(int mag);

    Transaction m_tr;
    CribSize m_size;
    std::function<void(qint64, qint64)> m_progress;
    std::stop_token m_stop;
    std::mt19937_64 m_rng;

    std::vector<int> m_magPk;
    std::vector<int> m_places;
    std::vector<Holder> m_holders;
    std::vector<std::vector<int>> m_toolsByMag;
    std::vector<Tool> m_tools;
    std::vector<int> m_twins; // main-warehouse cards that have a copy in another warehouse
    QHash<QString, int> m_kindPk;
    QHash<QString, int> m_numbers; // kind|mag|year -> last number
    int m_kontZakupy = 0;
    int m_kontLikwidacja = 0;
    KeyBlock m_wydKeys{QStringLiteral("GEN_WYD_PK")};
    KeyBlock m_wydpKeys{QStringLiteral("GEN_WYDP_PK")};
    bool m_lotBalances = false;
    qint64 m_lines = 0;
    int m_assembled = 0;
    int m_instruments = 0;
    qint64 m_inspections = 0;
    qint64 m_documents = 0;
    qint64 m_written = 0;
    qint64 m_total = 0;
    std::unique_ptr<Statement> m_insWyd;
    std::unique_ptr<Statement> m_insWydp;
};

// The date depends on the line count, which only grows, so later documents never get earlier dates
// and a return cannot precede its issue.
QDate Generator::currentDate() const
{
    // Documents are spread evenly over three years ending yesterday, in the order they are made.
    const QDate end = QDate::currentDate().addDays(-1);
    const QDate start = end.addYears(-3);
    const qint64 span = start.daysTo(end);
    // With 3000 lines requested and a span of 1095 days, a document begun after 1000 lines is
    // dated 365 days after the start. The max() keeps the divisor above zero.
    return start.addDays(span * m_lines / std::max<qint64>(1, m_size.lines));
}

// Must run before the cards are made, since it fills m_magPk and sizes m_toolsByMag to match it
// index by index.
void Generator::makeWarehouses()
{
    m_magPk.push_back(1);
    Statement ins(
        m_tr, QStringLiteral("insert into mag (mag_pk, nazwa, aktywny, nr) values (:pk, :nazwa, 'T', :nr)"));
    for (int nr = 2; nr <= kWarehouses; ++nr) {
        const int pk = int(nextGeneratorValue(m_tr, QStringLiteral("GEN_MAG_PK")));
        ins.bind(QStringLiteral("pk"), pk)
            .bind(QStringLiteral("nazwa"), QStringLiteral("MAGAZYN WYDZIAŁOWY %1").arg(nr))
            .bind(QStringLiteral("nr"), nr);
        ins.execute();
        m_magPk.push_back(pk);
    }
    Statement link(m_tr, QStringLiteral("update mag set mag_przeniesienie_pk = :to where mag_pk = :pk"));
    // Links the warehouses in a ring for transfers: the first to the second, the second to the
    // third, and the third back to the first.
    for (size_t i = 0; i < m_magPk.size(); ++i) {
        link.bind(QStringLiteral("to"), m_magPk[(i + 1) % m_magPk.size()])
            .bind(QStringLiteral("pk"), m_magPk[i]);
        link.execute();
    }
    m_toolsByMag.resize(m_magPk.size());
}

void Generator::makePlacesAndEmployees()
{
    Statement place(
        m_tr, QStringLiteral("insert into miejsce (miejsce_pk, nazwa, aktywne) values (:pk, :nazwa, 'T')"));
    for (int i = 1; i <= kPlaces; ++i) {
        const int pk = int(nextGeneratorValue(m_tr, QStringLiteral("GEN_MIEJSCE_PK")));
        // The integer division starts a new hall at every fourth place: place 3 is in hall 1,
        // place 4 in hall 2.
        place.bind(QStringLiteral("pk"), pk)
            .bind(QStringLiteral("nazwa"), QStringLiteral("HALA %1 GNIAZDO %2").arg(1 + i / 4).arg(i));
        place.execute();
        m_places.push_back(pk);
    }
    // One employee per 200 cards but at least 20, so 10000 cards give 50.
    const int employees = std::max(20, m_size.tools / 200);
    // Numbering goes on after the highest number in the table, so added employees do not repeat
    // existing ones.
    const int firstNr = int(scalar(QStringLiteral("select coalesce(max(kont), 0) from kont")));
    Statement ins(
        m_tr,
        QStringLiteral("insert into kont (kont_pk, kont, id, nazwa, aktywny, firmy_id, karta_magn, barcode) "
                       "values (:pk, :nr, :id, :nazwa, 'T', 1, :karta, :barcode)"));
    for (int i = 1; i <= employees; ++i) {
        const int pk = int(nextGeneratorValue(m_tr, QStringLiteral("GEN_KONT_PK")));
        const QString name =
            QStringLiteral("%1 %2").arg(QString::fromUtf8(kSurnames[rnd(0, kSurnames.size() - 1)]),
                                        QString::fromUtf8(kFirstNames[rnd(0, kFirstNames.size() - 1)]));
        // The mask leaves 48 random bits, padded to twelve hexadecimal digits; with the two fixed
        // pairs the card value always has 16 characters.
        ins.bind(QStringLiteral("pk"), pk)
            .bind(QStringLiteral("nr"), firstNr + i)
            .bind(QStringLiteral("id"), QStringLiteral("P%1").arg(firstNr + i, 5, 10, QLatin1Char('0')))
            .bind(QStringLiteral("nazwa"), name)
            .bind(QStringLiteral("karta"),
                  QStringLiteral("01%1")
                          .arg(quint64(m_rng()) & 0xFFFFFFFFFFFFull, 12, 16, QLatin1Char('0'))
                          .toUpper() +
                      QStringLiteral("00"))
            .bind(QStringLiteral("barcode"), QStringLiteral("9%1").arg(pk, 11, 10, QLatin1Char('0')));
        ins.execute();
        // The employee keeps this place for all later documents.
        m_holders.push_back(Holder{pk, m_places[size_t(rnd(0, kPlaces - 1))], {}});
    }
}

void Generator::makeTools()
{
    Statement ins(
        m_tr, QStringLiteral(
                  "insert into narz (narz_pk, indeks, nazwa, opis, jm, stan_akt, stan_minim, cena, barcode, "
                  "mag_pk, narzprz_pk, skladane, unikatowe, zlikwidowane) "
                  "values (:pk, :indeks, :nazwa, :opis, 'SZT', 0, :minim, :cena, :barcode, :mag, :first, "
                  "'N', :unik, 'N')"));
    const int first =
        int(nextGeneratorValue(m_tr, QStringLiteral("GEN_NARZ_PK"), m_size.tools)) - m_size.tools + 1;
    m_tools.reserve(size_t(m_size.tools));
    std::vector<int> names(size_t(m_size.tools));
    std::vector<int> loners; // main-warehouse cards without a copy elsewhere yet
    for (int i = 0; i < m_size.tools; ++i) {
        // Seven cards in ten live in the main warehouse; half of the others are copies of a main
        // warehouse card made when the tool was first transferred (same index, NARZPRZ_PK to it).
        const int r = rnd(0, 9);
        const size_t mag = r < 7 ? 0 : (r < 9 ? 1 : 2);
        const int pk = first + i;
        int original = i;
        if (mag != 0 && !loners.empty() && rnd(0, 1) == 0) {
            original = loners.back();
            loners.pop_back();
        }
        names[size_t(i)] = original == i ? rnd(0, kNames.size() - 1) : names[size_t(original)];
        const char* name = kNames[size_t(names[size_t(i)])];
        const bool unique =
            QByteArray(name).startsWith("SUWMIARKA") || QByteArray(name).startsWith("MIKROMETR");
        ins.bind(QStringLiteral("pk"), pk)
            .bind(QStringLiteral("first"), first + original)
            .bind(QStringLiteral("indeks"),
                  QStringLiteral("N-%1").arg(first + original, 7, 10, QLatin1Char('0')))
            .bind(QStringLiteral("nazwa"), QString::fromUtf8(name))
            .bind(QStringLiteral("opis"), QStringLiteral("FI %1 MM").arg(rnd(1, 60)))
            .bind(QStringLiteral("minim"), QVariant::fromValue(Decimal::fromInt(rnd(0, 5))))
            .bind(QStringLiteral("cena"), QVariant::fromValue(Decimal(rnd(500, 250000) * 100LL, 4)))
            .bind(QStringLiteral("barcode"), QStringLiteral("2%1").arg(pk, 11, 10, QLatin1Char('0')))
            .bind(QStringLiteral("mag"), m_magPk[mag])
            .bind(QStringLiteral("unik"), unique ? QStringLiteral("T") : QStringLiteral("N"));
        ins.execute();
        m_tools.push_back(Tool{pk, int(mag), 0, {}, -1, names[size_t(i)]});
        m_toolsByMag[mag].push_back(i);
        if (original != i) {
            m_tools[size_t(i)].twin = original;
            m_tools[size_t(original)].twin = i;
            m_twins.push_back(original);
        } else if (mag == 0) {
            loners.push_back(i);
        }
        tick();
    }
}

void Generator::makeAssembledTools()
{
    std::mt19937_64 rng(m_size.seed ^ 0x5a5a5a5aull);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Statement card(
        m_tr,
        QStringLiteral(
            "insert into narz (narz_pk, indeks, nazwa, opis, jm, stan_akt, stan_minim, cena, barcode, "
            "mag_pk, narzprz_pk, skladane, unikatowe, zlikwidowane) "
            "values (:pk, :indeks, :nazwa, 'ZESTAW', 'KPL', 0, 0, 0, :barcode, :mag, :pk, 'T', 'N', 'N')"));
    Statement part(m_tr, QStringLiteral("insert into narz_skl (narz_skl_pk, narz_pk, skladowe_pk, ilosc) "
                                        "values (:pk, :narz, :skladowe, :ilosc)"));
    for (size_t mag = 0; mag < m_toolsByMag.size(); ++mag) {
        const auto& pool = m_toolsByMag[mag];
        // One assembled tool for every 250 cards of the warehouse.
        const int count = int(pool.size() / 250);
        for (int i = 0; i < count; ++i) {
            const int pk = int(nextGeneratorValue(m_tr, QStringLiteral("GEN_NARZ_PK")));
            card.bind(QStringLiteral("pk"), pk)
                .bind(QStringLiteral("indeks"), QStringLiteral("Z-%1").arg(pk, 7, 10, QLatin1Char('0')))
                .bind(QStringLiteral("nazwa"),
                      QStringLiteral("ZESTAW %1 %2")
                          .arg(QString::fromUtf8(kNames[size_t(pick(0, kNames.size() - 1))]))
                          .arg(i + 1))
                .bind(QStringLiteral("barcode"), QStringLiteral("3%1").arg(pk, 11, 10, QLatin1Char('0')))
                .bind(QStringLiteral("mag"), m_magPk[mag]);
            card.execute();
            const int parts = pick(2, 4);
            for (int c = 0; c < parts; ++c) {
                part.bind(QStringLiteral("pk"),
                          int(nextGeneratorValue(m_tr, QStringLiteral("GEN_NARZ_SKL_PK"))))
                    .bind(QStringLiteral("narz"), pk)
                    .bind(QStringLiteral("skladowe"),
                          m_tools[size_t(pool[size_t(pick(0, int(pool.size()) - 1))])].pk)
                    .bind(QStringLiteral("ilosc"), QVariant::fromValue(Decimal::fromInt(pick(1, 2))));
                part.execute();
            }
            ++m_assembled;
        }
    }
}

namespace {

// The instruments of the crib by name (kNames), their test group and interval in months.
struct InstrumentKind
{
    const char* name;
    const char* group;
    int months;
    std::array<std::pair<const char*, const char*>, 4> items; // what is checked, the allowed errors
};

const std::array<InstrumentKind, 5> kInstrumentKinds = {{
    {"SUWMIARKA",
     "SUWMIARKI",
     12,
     {{{"Stan powierzchni pomiarowych", "bez uszkodzeń"},
       {"Płaskość powierzchni pomiarowych szczęk", "do 0,005 mm"},
       {"Błąd wskazania w trzech punktach zakresu", "do 0,02 mm"},
       {"Działanie noniusza i blokady", "płynne, bez luzu"}}}},
    {"MIKROMETR",
     "MIKROMETRY",
     12,
     {{{"Stan powierzchni pomiarowych", "bez uszkodzeń"},
       {"Równoległość powierzchni pomiarowych", "do 0,001 mm"},
       {"Błąd wskazania", "do 0,004 mm"},
       {"Działanie sprzęgła", "stały nacisk"}}}},
    {"SPRAWDZIAN TŁOCZKOWY",
     "SPRAWDZIANY",
     6,
     {{{"Wymiar strony przechodniej", "w tolerancji zużycia"},
       {"Wymiar strony nieprzechodniej", "w tolerancji wykonania"},
       {"Stan powierzchni", "bez zadziorów"},
       {"Oznaczenie", "czytelne"}}}},
    {"KLUCZ DYNAMOMETRYCZNY",
     "KLUCZE DYNAMOMETRYCZNE",
     12,
     {{{"Moment przy 20% zakresu", "do 4%"},
       {"Moment przy 60% zakresu", "do 4%"},
       {"Moment przy 100% zakresu", "do 4%"},
       {"Mechanizm zapadkowy", "sprawny"}}}},
    {"CZUJNIK ZEGAROWY",
     "CZUJNIKI ZEGAROWE",
     24,
     {{{"Błąd wskazania na całym zakresie", "do 0,015 mm"},
       {"Histereza", "do 0,003 mm"},
       {"Powtarzalność wskazań", "do 0,003 mm"},
       {"Płynność ruchu trzpienia", "bez zacięć"}}}},
}};

} // namespace

int Generator::inspectorKey()
{
    // The first operator inspects; a crib without one gets an inactive inspector that cannot log
    // in (no password).
    if (const int key = int(scalar(QStringLiteral("select coalesce(min(oper_pk), 0) from oper"))); key != 0)
        return key;
    const int key = int(nextGeneratorValue(m_tr, QStringLiteral("GEN_OPER_PK")));
    Statement st(m_tr, QStringLiteral("insert into oper (oper_pk, login, nazwisko, imie, aktywny, poziom, "
                                      "nr_uprawnien) values (:pk, 'KONTROLA', 'KONTROLA', 'JAKOŚCI', 'N', 1, "
                                      "'UPR/KJ/001')"));
    st.bind(QStringLiteral("pk"), key);
    st.execute();
    return key;
}

void Generator::makeInspections()
{
    std::mt19937_64 rng(m_size.seed ^ 0x1235ull);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int inspector = inspectorKey();
    // Grades beyond the built-in "bardzo dobra".
    int gradeGood = 1;
    {
        Statement grade(m_tr,
                        QStringLiteral("insert into prze_oceny (prze_oceny_pk, nazwa) values (:pk, :n)"));
        for (const char* name : {"dobra", "wymaga naprawy"}) {
            const int pk = int(nextGeneratorValue(m_tr, QStringLiteral("GEN_PRZE_OCENY_PK")));
            grade.bind(QStringLiteral("pk"), pk).bind(QStringLiteral("n"), QString::fromUtf8(name));
            grade.execute();
            if (gradeGood == 1)
                gradeGood = pk;
        }
    }
    // The test groups and their items.
    std::array<int, kInstrumentKinds.size()> groups{};
    std::array<std::array<int, 4>, kInstrumentKinds.size()> items{};
    {
        Statement group(m_tr,
                        QStringLiteral("insert into prze_grupy (prze_grupy_pk, nazwa) values (:pk, :n)"));
        Statement item(m_tr,
                       QStringLiteral("insert into prze_grupyp (prze_grupyp_pk, prze_grupy_pk, co_robione, "
                                      "bledy_wskazan) values (:pk, :g, :co, :bl)"));
        for (size_t k = 0; k < kInstrumentKinds.size(); ++k) {
            groups[k] = int(nextGeneratorValue(m_tr, QStringLiteral("GEN_PRZE_GRUPY_PK")));
            group.bind(QStringLiteral("pk"), groups[k])
                .bind(QStringLiteral("n"), QString::fromUtf8(kInstrumentKinds[k].group));
            group.execute();
            for (size_t i = 0; i < items[k].size(); ++i) {
                items[k][i] = int(nextGeneratorValue(m_tr, QStringLiteral("GEN_PRZE_GRUPYP_PK")));
                item.bind(QStringLiteral("pk"), items[k][i])
                    .bind(QStringLiteral("g"), groups[k])
                    .bind(QStringLiteral("co"), QString::fromUtf8(kInstrumentKinds[k].items[i].first))
                    .bind(QStringLiteral("bl"), QString::fromUtf8(kInstrumentKinds[k].items[i].second));
                item.execute();
            }
        }
    }
    Statement card(m_tr, QStringLiteral("update narz set prze_grupy_pk = :g, czasookres_kontroli = :m, "
                                        "termin_kontr = :t where narz_pk = :pk"));
    Statement inspection(
        m_tr, QStringLiteral("insert into prze_badania (prze_badania_pk, data, nr_badania, narz_pk, "
                             "kto_przeprowadzal_pk, data_nastepnego_badania, uwagi, ocena_ogolna_pk, koszt, "
                             "nr_uprawnien) values (:pk, :data, :nr, :narz, :kto, :nast, :uwagi, :ocena, "
                             ":koszt, 'UPR/KJ/001')"));
    Statement result(m_tr, QStringLiteral("insert into prze_badaniap (prze_badaniap_pk, prze_badania_pk, "
                                          "prze_grupyp_pk, wynik) values (:pk, :b, :item, :wynik)"));
    KeyBlock inspectionKeys{QStringLiteral("GEN_PRZE_BADANIA_PK")};
    KeyBlock resultKeys{QStringLiteral("GEN_PRZE_BADANIAP_PK")};
    int number = int(scalar(QStringLiteral("select coalesce(max(nr_badania), 1) from prze_badania")));
    const QDate end = QDate::currentDate().addDays(-1);
    const QDate start = end.addYears(-3);
    for (const Tool& t : m_tools) {
        const QByteArray name(kNames[size_t(t.name)]);
        size_t k = 0;
        while (k < kInstrumentKinds.size() && !name.startsWith(kInstrumentKinds[k].name))
            ++k;
        if (k == kInstrumentKinds.size())
            continue;
        const int months = kInstrumentKinds[k].months;
        // The first inspection in the first interval of the three years; then one every interval,
        // the last one sometimes missed (the instrument is overdue).
        QDate date = start.addDays(pick(0, int(start.daysTo(start.addMonths(months))) - 1));
        const bool overdue = pick(0, 9) == 0;
        QDate controlDate; // the latest inspection's next date
        while (date <= end) {
            const QDate next = date.addMonths(months);
            if (overdue && next > end)
                break;
            controlDate = next;
            const int pk = nextKey(inspectionKeys);
            const bool repaired = pick(0, 19) == 0;
            inspection.bind(QStringLiteral("pk"), pk)
                .bind(QStringLiteral("data"), date)
                .bind(QStringLiteral("nr"), ++number)
                .bind(QStringLiteral("narz"), t.pk)
                .bind(QStringLiteral("kto"), inspector)
                .bind(QStringLiteral("nast"), next)
                .bind(QStringLiteral("uwagi"),
                      repaired ? QVariant(QStringLiteral("wyregulowano")) : QVariant())
                .bind(QStringLiteral("ocena"), repaired ? gradeGood : 1)
                .bind(QStringLiteral("koszt"),
                      QVariant::fromValue(Decimal(pick(20, 300) * 100LL + pick(0, 99), 2)));
            inspection.execute();
            for (const int item : items[k]) {
                result.bind(QStringLiteral("pk"), nextKey(resultKeys))
                    .bind(QStringLiteral("b"), pk)
                    .bind(QStringLiteral("item"), item)
                    .bind(QStringLiteral("wynik"), QStringLiteral("zgodny"));
                result.execute();
            }
            ++m_inspections;
            if (m_stop.stop_requested())
                throw CribCancelled();
            date = next.addDays(pick(-10, 0)); // brought in a little before the date
        }
        card.bind(QStringLiteral("g"), groups[k])
            .bind(QStringLiteral("m"), months)
            .bind(QStringLiteral("t"), controlDate.isValid() ? QVariant(controlDate) : QVariant())
            .bind(QStringLiteral("pk"), t.pk);
        card.execute();
        ++m_instruments;
    }
    // New inspections are numbered after the crib's.
    if (schemaExtensionVersion(m_tr) >= 6)
        scalar(QStringLiteral("select gen_id(gen_prze_nr_badania, %1 - gen_id(gen_prze_nr_badania, 0)) "
                              "from rdb$database")
                   .arg(number));
}

int Generator::header(const QString& kind, int mag, int kont, int place, int linkedTo, int targetMag,
                      int givenPk, const QString& damage)
{
    const QDate date = currentDate();
    const QString key =
        kind + QLatin1Char('|') + QString::number(mag) + QLatin1Char('|') + QString::number(date.year());
    const int number = ++m_numbers[key];
    const bool out = kind != QLatin1String("P") && kind != QLatin1String("Z") && kind != QLatin1String("MM+");
    const int pk = givenPk ? givenPk : nextKey(m_wydKeys);
    Statement& st = *m_insWyd;
    st.bind(QStringLiteral("pk"), pk)
        .bind(QStringLiteral("rozchod"), out ? QStringLiteral("T") : QStringLiteral("N"))
        .bind(QStringLiteral("rodzaj"), kind)
        .bind(QStringLiteral("dokument"), number)
        .bind(QStringLiteral("kont"), kont)
        .bind(QStringLiteral("data"), date)
        .bind(QStringLiteral("termin"), kind == QLatin1String("W") || kind == QLatin1String("Y")
                                            ? QVariant(date.addDays(14))
                                            : QVariant())
        .bind(QStringLiteral("miejsce"), place ? QVariant(place) : QVariant())
        .bind(QStringLiteral("rodzaj_dok"), kindPk(kind) ? QVariant(kindPk(kind)) : QVariant())
        .bind(QStringLiteral("mag"), m_magPk[size_t(mag)])
        .bind(QStringLiteral("domag"), targetMag ? QVariant(targetMag) : QVariant())
        .bind(QStringLiteral("link"), linkedTo ? QVariant(linkedTo) : QVariant())
        .bind(QStringLiteral("zniszczenie"), damage.isEmpty() ? QVariant() : QVariant(damage))
        .bind(QStringLiteral("rok"), date.year());
    st.execute();
    ++m_documents;
    tick();
    return pk;
}

// A receipt line is itself the purchase lot, so with ownLot it refers to its own new key; other
// lines name the lot they draw from or give back to.
int Generator::line(int wyd, const Tool& t, int in, int out, const Lot& lot, int link, bool ownLot)
{
    const int pk = nextKey(m_wydpKeys);
    Statement& st = *m_insWydp;
    st.bind(QStringLiteral("pk"), pk)
        .bind(QStringLiteral("wyd"), wyd)
        .bind(QStringLiteral("narz"), t.pk)
        .bind(QStringLiteral("przychod"), QVariant::fromValue(Decimal::fromInt(in)))
        .bind(QStringLiteral("rozchod"), QVariant::fromValue(Decimal::fromInt(out)))
        .bind(QStringLiteral("cena"), QVariant::fromValue(Decimal(lot.price, 4)))
        .bind(QStringLiteral("zakup"), ownLot ? pk : lot.pk)
        .bind(QStringLiteral("link"), link ? QVariant(link) : QVariant());
    st.execute();
    ++m_lines;
    tick();
    return pk;
}

// Brings in 5 to 40 pieces of each listed card as a new lot. An empty list returns before the
// header, so no empty receipt is written.
void Generator::receipt(int mag, const std::vector<int>& toolIndexes)
{
    if (toolIndexes.empty())
        return;
    const int wyd = header(QStringLiteral("P"), mag, m_kontZakupy, 0);
    for (const int index : toolIndexes) {
        Tool& t = m_tools[size_t(index)];
        const int qty = rnd(5, 40);
        // The key is 0 for now, because line() draws it; the lot is stored only after the real key
        // has been filled in.
        Lot lot{0, qty, rnd(500, 250000) * 100LL};
        lot.pk = line(wyd, t, qty, 0, lot, 0, true);
        t.lots.push_back(lot);
        t.stock += qty;
    }
}

// The picks count as lines already, so the receipt made from them cannot pass the requested total.
// A card may be picked twice and then gets two lots.
std::vector<int> Generator::randomTools(int mag, int count)
{
    const auto& pool = m_toolsByMag[size_t(mag)];
    std::vector<int> picked;
    for (int i = 0; i < count && !pool.empty() && m_lines + qint64(picked.size()) < m_size.lines; ++i)
        picked.push_back(pool[size_t(rnd(0, int(pool.size()) - 1))]);
    return picked;
}

// Tries at most eight random cards and returns null if none has stock, so an empty warehouse
// cannot hang the run. The pointer stays valid because m_tools no longer grows once makeTools() is
// done.
Tool* Generator::pickInStock(int mag)
{
    // A small crib may have no card at all in a warehouse.
    const auto& pool = m_toolsByMag[size_t(mag)];
    for (int attempt = 0; attempt < 8 && !pool.empty(); ++attempt) {
        Tool& t = m_tools[size_t(pool[size_t(rnd(0, int(pool.size()) - 1))])];
        if (t.stock > 0)
            return &t;
    }
    return nullptr;
}

// Takes `qty` from the tool's lots, oldest first, writing one line per lot touched.
static std::vector<std::pair<size_t, int>> allocate(Tool& t, int qty)
{
    // With 0, 2 and 5 pieces left in three lots, a request for 3 takes 2 from the second and 1
    // from the third. Callers ask for no more than the stock, so the request is met in full.
    std::vector<std::pair<size_t, int>> parts;
    for (size_t i = 0; i < t.lots.size() && qty > 0; ++i) {
        const int take = std::min(qty, t.lots[i].remaining);
        // Used-up lots are skipped but stay in the list, since giveBack() and transfer() may
        // refill them.
        if (take <= 0)
            continue;
        t.lots[i].remaining -= take;
        t.stock -= take;
        qty -= take;
        parts.emplace_back(i, take);
    }
    return parts;
}

void Generator::issue(const QString& kind)
{
    Holder& h = m_holders[size_t(rnd(0, int(m_holders.size()) - 1))];
    const int mag = rnd(0, 9) < 7 ? 0 : rnd(1, kWarehouses - 1);
    const int wyd = header(kind, mag, h.kont, h.place);
    const int count = rnd(1, 6);
    for (int i = 0; i < count && m_lines < m_size.lines; ++i) {
        Tool* t = pickInStock(mag);
        if (!t)
            continue;
        // One line per lot touched: never past the lines asked for.
        const int want = rnd(1, std::min(3, t->stock));
        for (auto [lotIndex, take] : allocate(*t, int(std::min<qint64>(want, m_size.lines - m_lines)))) {
            const Lot& lot = t->lots[lotIndex];
            line(wyd, *t, 0, take, lot);
            h.loans.push_back(Loan{int(t - m_tools.data()), lot.pk, take, lot.price});
        }
    }
}

// Takes back part of one employee's loans. Each loan returns whole or stays whole, so its quantity
// never has to be split.
void Generator::giveBack()
{
    Holder& h = m_holders[size_t(rnd(0, int(m_holders.size()) - 1))];
    if (h.loans.empty())
        return;
    // A return holds the tools of one warehouse: that of the oldest loan.
    const int mag = m_tools[size_t(h.loans.front().tool)].mag;
    const int wyd = header(QStringLiteral("Z"), mag, h.kont, h.place);
    std::vector<Loan> kept;
    for (const Loan& loan : h.loans) {
        Tool& t = m_tools[size_t(loan.tool)];
        // Loans from other warehouses stay open, as do those left when the line limit is reached
        // and about one in four of the rest.
        if (t.mag != mag || m_lines >= m_size.lines || rnd(0, 3) == 0) {
            kept.push_back(loan);
            continue;
        }
        // The pieces go back to the lot they came from as well as to the total, which keeps the
        // two in step.
        for (Lot& lot : t.lots)
            if (lot.pk == loan.lot)
                lot.remaining += loan.qty;
        t.stock += loan.qty;
        // The remaining quantity is given as 0 because line() uses only the lot's key and price.
        line(wyd, t, loan.qty, 0, Lot{loan.lot, 0, loan.price});
    }
    h.loans.swap(kept);
}

// Takes single pieces of up to three cards out for good: no loan is recorded, so giveBack() never
// sees them.
void Generator::writeOff(const QString& kind, int kont)
{
    const int mag = rnd(0, kWarehouses - 1);
    const int wyd = header(kind, mag, kont, 0);
    const int count = rnd(1, 3);
    for (int i = 0; i < count && m_lines < m_size.lines; ++i)
        if (Tool* t = pickInStock(mag))
            for (auto [lotIndex, take] : allocate(*t, 1))
                line(wyd, *t, 0, take, t->lots[lotIndex]);
}

void Generator::transfer()
{
    if (m_twins.empty())
        return;
    // A transfer moves a tool between its card in one warehouse and its card in another; the
    // quantities keep the lot they were received in.
    Tool* source = &m_tools[size_t(m_twins[size_t(rnd(0, int(m_twins.size()) - 1))])];
    Tool* target = &m_tools[size_t(source->twin)];
    if (rnd(0, 2) == 0 || source->stock == 0)
        std::swap(source, target);
    // A transfer writes two lines per lot: never past the lines asked for.
    if (source->stock == 0 || m_lines + 2 > m_size.lines)
        return;
    // The two headers point at each other, as the program's save links them (the check follows the
    // MM- header to its MM+ to compare their lines).
    const int out = nextKey(m_wydKeys);
    const int in = nextKey(m_wydKeys);
    header(QStringLiteral("MM-"), source->mag, -1, 0, in, m_magPk[size_t(target->mag)], out);
    header(QStringLiteral("MM+"), target->mag, -1, 0, out, m_magPk[size_t(source->mag)], in);
    const int room = int((m_size.lines - m_lines) / 2);
    for (auto [lotIndex, take] : allocate(*source, std::min({source->stock, rnd(1, 5), room}))) {
        const Lot lot = source->lots[lotIndex];
        const int outLine = line(out, *source, 0, take, lot);
        line(in, *target, take, 0, lot, outLine);
        auto same = std::find_if(target->lots.begin(), target->lots.end(),
                                 [&](const Lot& l) { return l.pk == lot.pk; });
        if (same != target->lots.end())
            same->remaining += take;
        else
            target->lots.push_back(Lot{lot.pk, take, lot.price});
        target->stock += take;
    }
}

void Generator::exchangeCard()
{
    // A worn tool exchanged: a card of kind KZ for an employee, one line out of one purchase lot.
    Holder& h = m_holders[size_t(rnd(0, int(m_holders.size()) - 1))];
    const int mag = rnd(0, kWarehouses - 1);
    Tool* t = pickInStock(mag);
    if (!t || m_lines >= m_size.lines)
        return;
    auto lot = std::find_if(t->lots.begin(), t->lots.end(), [](const Lot& l) { return l.remaining > 0; });
    if (lot == t->lots.end())
        return;
    static const char* const damages[] = {"N", "S", "P"};
    const int wyd =
        header(QStringLiteral("KZ"), mag, h.kont, h.place, 0, 0, 0, QString::fromLatin1(damages[rnd(0, 2)]));
    const int take = std::min(lot->remaining, rnd(1, 2));
    lot->remaining -= take;
    t->stock -= take;
    line(wyd, *t, 0, take, *lot);
}

CribSummary Generator::run()
{
    if (m_size.tools < 1 || m_size.lines < m_size.tools)
        throw std::invalid_argument("the crib needs at least one tool and one line per tool");
    m_total = m_size.tools + m_size.lines + m_size.lines / 3;
    m_tr.start();
    // With the lot balances of the schema extension, the lines are written without a balance
    // change each (two million extra rows) and the balances computed once at the end.
    m_lotBalances = schemaExtensionVersion(m_tr) >= 1;
    if (m_lotBalances) {
        Statement bulk(m_tr,
                       QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'STELMAR_PARTIE_HURTEM', "
                                      "'T') from rdb$database"));
        bulk.execute();
        bulk.next(); // the function runs when the row is fetched
    }
    // The built-in counterparts of receipts and liquidations.
    m_kontZakupy = int(scalar(QStringLiteral("select min(kont_pk) from kont where id = 'ZAKUPY'")));
    m_kontLikwidacja = int(scalar(QStringLiteral("select min(kont_pk) from kont where id = 'LIKWIDACJA'")));
    makeWarehouses();
    makePlacesAndEmployees();
    makeTools();

    // Numbers go on from the documents the database already holds.
    {
        Statement last(m_tr,
                       QStringLiteral("select rodzaj, mag_pk, rok, max(dokument) from wyd group by 1, 2, 3"));
        last.execute();
        while (last.next()) {
            const int magIndex =
                int(std::find(m_magPk.begin(), m_magPk.end(), last.value(1).toInt()) - m_magPk.begin());
            m_numbers.insert(last.value(0).toString() + QLatin1Char('|') + QString::number(magIndex) +
                                 QLatin1Char('|') + last.value(2).toString(),
                             last.value(3).toInt());
        }
    }
    m_insWyd = std::make_unique<Statement>(
        m_tr, QStringLiteral(
                  "insert into wyd (wyd_pk, rozchod, rodzaj, dokument, kont_pk, data, termin, miejsce_pk, "
                  "rodzaj_dok_pk, mag_pk, domag_pk, wyd_link_pk, rodzaj_zniszczenia, rok) values (:pk, "
                  ":rozchod, :rodzaj, :dokument, :kont, :data, :termin, :miejsce, :rodzaj_dok, :mag, :domag, "
                  ":link, :zniszczenie, :rok)"));
    m_insWydp = std::make_unique<Statement>(
        m_tr,
        QStringLiteral("insert into wydp (wydp_pk, wyd_pk, narz_pk, przychod, rozchod, cena_zakupu, "
                       "wydp_pk_zakup, wydp_link_pk) values (:pk, :wyd, :narz, :przychod, :rozchod, :cena, "
                       ":zakup, :link)"));

    // Every card gets its first lot from a receipt; then the daily traffic of the crib.
    for (size_t mag = 0; mag < m_toolsByMag.size(); ++mag) {
        const auto& pool = m_toolsByMag[mag];
        for (size_t i = 0; i < pool.size(); i += 20)
            receipt(int(mag), std::vector<int>(pool.begin() + qsizetype(i),
                                               pool.begin() + qsizetype(std::min(pool.size(), i + 20))));
    }
    while (m_lines < m_size.lines) {
        const int r = rnd(0, 99);
        if (r < 40)
            issue(QStringLiteral("W"));
        else if (r < 72)
            giveBack();
        else if (r < 80)
            issue(QStringLiteral("Y"));
        else if (r < 87)
            writeOff(QStringLiteral("V"), -2);
        else if (r < 90)
            writeOff(QStringLiteral("L"), m_kontLikwidacja);
        else if (r < 94)
            transfer();
        else if (r < 95)
            exchangeCard();
        else {
            const int mag = rnd(0, kWarehouses - 1);
            receipt(mag, randomTools(mag, rnd(1, 10)));
        }
    }

    m_insWyd.reset();
    m_insWydp.reset();
    makeAssembledTools();
    if (m_size.inspections)
        makeInspections();
    if (m_lotBalances) {
        // The lines went in without their balance changes (STELMAR_PARTIE_HURTEM): the one pass
        // that recomputes the cards writes every lot's balance folded, as the recalculation does.
        Statement(m_tr, QStringLiteral("execute procedure przelicz_stany_partii")).execute();
    } else {
        Statement stock(m_tr, QStringLiteral("update narz set stan_akt = :stan where narz_pk = :pk"));
        for (const Tool& t : m_tools) {
            stock.bind(QStringLiteral("stan"), QVariant::fromValue(Decimal::fromInt(t.stock)))
                .bind(QStringLiteral("pk"), t.pk);
            stock.execute();
        }
    }
    // Every line carries its purchase lot and price: the crib keeps value records.
    Statement(m_tr, QStringLiteral("update firmy set ewidencaja_wartosciowa = 'T' where firmy_pk = 1"))
        .execute();
    m_tr.commit();
    if (m_progress)
        m_progress(m_total, m_total);
    return CribSummary{int(m_magPk.size()), int(m_tools.size()), int(m_holders.size()), m_documents, m_lines,
                       m_assembled,         m_instruments,       m_inspections};
}

} // namespace

// Checks for existing cards before the generator opens its transaction, so a refusal writes
// nothing; with append set the check is skipped and the new data joins the old.
CribSummary generateCrib(Attachment& att, const CribSize& size,
                         const std::function<void(qint64, qint64)>& progress, std::stop_token stop)
{
    if (!size.append) {
        if (const int existing = toolCardCount(att); existing > 0)
            throw CribRefused(existing,
                              QStringLiteral("Baza zawiera już %1 kartotek narzędzi; nowa narzędziownia "
                                             "zostałaby dopisana do nich.")
                                  .arg(existing));
    }
    Generator g(att, size, progress, std::move(stop));
    const CribSummary summary = g.run();
    refreshIndexStatistics(att); // the indexes were created on empty tables
    return summary;
}

// Counts in a read-only transaction of its own, separate from the one that writes the crib.
int toolCardCount(Attachment& att)
{
    Transaction tr(att, TransactionOptions{.readOnly = true});
    Statement st(tr, QStringLiteral("select count(*) from narz"));
    st.execute();
    return st.next() ? st.value(0).toInt() : 0;
}

} // namespace stelmar::db
