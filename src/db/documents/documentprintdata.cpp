/*
 * Gathers the values printed on the document form, the rental contract and the fixed-asset
 * hand-over forms, and writes nothing to the database. documentFormData and rentalContractData
 * follow one path: readHeader loads the header into a map, setCommon copies the shared values, and
 * each row from readLines becomes a record of the pozycje list while the totals add up. otFormData
 * stands apart: one wide query covers header, line and purchase receipt, and each row gives a
 * complete form of its own. Amounts stay Decimal from the column to the total, and a missing one
 * counts as zero.
 */
#include "db/documents/documentprintdata.h"

#include "core/decimal.h"
#include "core/documents/documentforms.h"
#include "core/documents/documentkinds.h"
#include "core/documents/documentnumber.h"
#include "core/format.h"
#include "db/documents/documentnumbering.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QDate>

namespace stelmar::db::documents {

namespace {

using namespace stelmar::documents;

// An invalid, NULL or unconvertible value becomes zero, so columns from outer joins and absent
// contract fields can be used in sums without a test at each place.
Decimal dec(const QVariant& v)
{
    return v.isValid() && !v.isNull() && v.canConvert<Decimal>() ? v.value<Decimal>() : Decimal();
}

// Products are brought back to four decimals at once, so long sums stay far from the limits.
Decimal times(const Decimal& a, const Decimal& b)
{
    return (a * b).rescaled(4);
}

QString trimmed(const QVariant& v)
{
    return v.toString().trimmed();
}

// "Nazwisko  Imię" of an operator, empty when there is none.
QString operatorName(const QVariant& surname, const QVariant& name)
{
    const QString s = trimmed(surname);
    const QString n = trimmed(name);
    if (s.isEmpty() && n.isEmpty())
        return {};
    return n.isEmpty() ? s : s + QStringLiteral("  ") + n;
}

// The header of a document with its kind row, party, place, work order and entering operator.
// The kind row is the document's own (an MM+ points at the MM+ row); a header without one takes
// the first row of its code.
constexpr auto kHeaderSql =
    "SELECT W.WYD_PK, W.RODZAJ, W.DOKUMENT, W.ROK, W.DATA, W.TERMIN, W.CEL, W.NR_PRZYCHODU, "
    "W.KOSZT_UBOCZNY, W.KARTA_MAGN, W.WYD_LINK_PK, R.CO, R.OPIS, R.NAPIS_POD, M.NR AS MAG_NR, "
    "K.NAZWA AS KONT_NAZWA, K.NAZWA2 AS KONT_NAZWA2, K.ULICA AS KONT_ULICA, K.KOD_POCZT AS KONT_KOD, "
    "K.MIASTO AS KONT_MIASTO, K.NIP AS KONT_NIP, MI.NAZWA AS MIEJSCE, Z.ZLECENIE AS ZLEC_NR, "
    "Z.NAZWA AS ZLEC_NAZWA, O.NAZWISKO AS OPER_NAZWISKO, O.IMIE AS OPER_IMIE "
    "FROM WYD W "
    "LEFT JOIN RODZAJ_DOK R ON R.RODZAJ_DOK_PK = COALESCE(W.RODZAJ_DOK_PK, "
    "  (SELECT MIN(X.RODZAJ_DOK_PK) FROM RODZAJ_DOK X WHERE X.RODZAJ = W.RODZAJ)) "
    "LEFT JOIN MAG M ON M.MAG_PK = W.MAG_PK "
    "LEFT JOIN KONT K ON K.KONT_PK = W.KONT_PK "
    "LEFT JOIN MIEJSCE MI ON MI.MIEJSCE_PK = W.MIEJSCE_PK "
    "LEFT JOIN ZLECENIE Z ON Z.ZLECENIE_PK = W.ZLECENIE_PK "
    "LEFT JOIN OPER O ON O.OPER_PK = W.OPER_WPR_PK "
    "WHERE W.WYD_PK = :ID";

// One header row in two shapes: v keeps every selected column under its upper-case name, and the
// other fields are worked out from it once in readHeader.
struct Header
{
    QVariantMap v;
    QString code;
    QString printedNumber; // "Rw  15/2010/2"
    QString nrMag;         // "/2", empty for warehouse 1
    QString operatorName;  // who entered it
};

Header readHeader(Transaction& tr, int wydPk)
{
    Statement st(tr, QString::fromLatin1(kHeaderSql));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    // Everything but WYD is joined with LEFT JOIN, so no row means that the document itself is
    // missing, not its party, place or operator.
    if (!st.next())
        throw DbError(QStringLiteral("Dokument %1 nie istnieje.").arg(wydPk));
    Header h;
    // Columns are stored under their aliases. The aliases in the query matter, because several
    // tables have a NAZWA column and equal names would overwrite each other in the map.
    // Upper-casing makes the lookups independent of the case the driver reports.
    for (int c = 0; c < st.columnCount(); ++c)
        h.v.insert(st.columnName(c).toUpper(), st.value(c));
    h.code = trimmed(h.v.value(QStringLiteral("RODZAJ")));
    DocumentNumberParts parts;
    parts.prefix = h.v.value(QStringLiteral("CO")).toString();
    // A NULL DOKUMENT leaves the number unset, so an unnumbered document is not passed on as
    // number 0.
    if (!h.v.value(QStringLiteral("DOKUMENT")).isNull())
        parts.number = h.v.value(QStringLiteral("DOKUMENT")).toInt();
    parts.year = h.v.value(QStringLiteral("ROK")).toInt();
    // A header without a warehouse row is treated as warehouse 1, which also leaves nrMag empty
    // below.
    parts.warehouseNr =
        h.v.value(QStringLiteral("MAG_NR")).isNull() ? 1 : h.v.value(QStringLiteral("MAG_NR")).toInt();
    h.printedNumber = printedDocumentNumber(parts);
    h.nrMag = parts.warehouseNr != 1 ? QStringLiteral("/%1").arg(parts.warehouseNr) : QString();
    h.operatorName =
        operatorName(h.v.value(QStringLiteral("OPER_NAZWISKO")), h.v.value(QStringLiteral("OPER_IMIE")));
    return h;
}

// Gives street, then postal code and town, parted by a comma. The inner trim removes the blank
// left when either code or town is missing, and empty parts are skipped, so no stray comma
// appears.
QString addressLine(const QVariantMap& v)
{
    QStringList parts;
    const QString street = trimmed(v.value(QStringLiteral("KONT_ULICA")));
    const QString town = (trimmed(v.value(QStringLiteral("KONT_KOD"))) + u' ' +
                          trimmed(v.value(QStringLiteral("KONT_MIASTO"))))
                             .trimmed();
    if (!street.isEmpty())
        parts << street;
    if (!town.isEmpty())
        parts << town;
    return parts.join(QStringLiteral(", "));
}

// Values every form of a document shares: the title, the kind, the number, the date, the party,
// the place, the work order, NAPIS_POD, the footer switch and the operator.
void setCommon(ReportData& data, const Header& h, const QString& kindName,
               const DocumentPrintSettings& settings, const QString& operatorShown)
{
    // The operator comes in as a parameter because the callers differ: the document form prefers
    // whoever entered the document, the contract prints the current operator.
    const QVariantMap& v = h.v;
    data.set(QStringLiteral("opis"), trimmed(v.value(QStringLiteral("OPIS"))));
    data.set(QStringLiteral("rodzaj"), kindName);
    data.set(QStringLiteral("nr_mag"), h.nrMag);
    data.set(QStringLiteral("nr_dokumentu"), h.printedNumber);
    data.set(QStringLiteral("miejsce"), trimmed(v.value(QStringLiteral("MIEJSCE"))));
    data.set(QStringLiteral("DATA"), v.value(QStringLiteral("DATA")).toDate());
    // CEL and NAPIS_POD go out exactly as stored, without the trimming the other texts get, so
    // their own blanks and line breaks survive.
    data.set(QStringLiteral("CEL"), v.value(QStringLiteral("CEL")).toString());
    data.set(QStringLiteral("NR_PRZYCHODU"), trimmed(v.value(QStringLiteral("NR_PRZYCHODU"))));
    data.set(QStringLiteral("KARTA_MAGN"), trimmed(v.value(QStringLiteral("KARTA_MAGN"))));
    data.set(QStringLiteral("kontrahent"), trimmed(v.value(QStringLiteral("KONT_NAZWA"))));
    data.set(QStringLiteral("kontrahent_adres"), addressLine(v));
    data.set(QStringLiteral("zlecenie_nr"), trimmed(v.value(QStringLiteral("ZLEC_NR"))));
    data.set(QStringLiteral("zlecenie_nazwa"), trimmed(v.value(QStringLiteral("ZLEC_NAZWA"))));
    data.set(QStringLiteral("NAPIS_POD"), v.value(QStringLiteral("NAPIS_POD")).toString());
    // The setting says hide and the form value says show, hence the negation.
    data.set(QStringLiteral("pokaz_stopke"), !settings.hideFooter);
    data.set(QStringLiteral("stopka"), QString::fromUtf8(kFormFooterLine));
    data.set(QStringLiteral("oper_nazwisko"), operatorShown);
}

// The tool's name as the forms print it: name, description and a positive lower tolerance.
QString nameWithSize(const QVariant& name, const QVariant& description, const QVariant& lowerTolerance)
{
    // Blank parts add nothing: name "Sworzen" with description "fi 10" gives "Sworzen fi 10", and
    // with an empty description just "Sworzen".
    QString text = trimmed(name);
    const QString opis = trimmed(description);
    if (!opis.isEmpty())
        text += u' ' + opis;
    const Decimal tolerance = dec(lowerTolerance);
    // A zero or negative tolerance is left out; so is a NULL one, which dec turns into zero.
    if (!tolerance.isZero() && !tolerance.isNegative())
        text += QStringLiteral(" +") + formatNumber(tolerance, u"0.####");
    return text;
}

// Lines with neither receipt nor issue quantity are left out, as are lines without a tool record,
// because NARZ is joined with an inner join. The rental price and unit are optional: a line
// without them stays, with a VAT rate of 0 and an empty JM2. The unit's NAZWA needs its alias so
// that it does not replace the tool's name in the row map.
constexpr auto kLinesSql =
    "SELECT P.WYDP_PK, COALESCE(P.PRZYCHOD, 0) AS PRZYCHOD, COALESCE(P.ROZCHOD, 0) AS ROZCHOD, "
    "COALESCE(P.CENA_ZAKUPU, 0) AS CENA_ZAKUPU, COALESCE(P.NAJEM_ILOSC, 0) AS NAJEM_ILOSC, "
    "COALESCE(P.NAJEM_CENA, 0) AS NAJEM_CENA, N.INDEKS, N.NAZWA, N.OPIS, N.JM, N.TERMIN_KONTR, "
    "N.ODCHYLKA_DOLNA, N.INDEKS_GMM, N.NR_DKJ, J.NAZWA AS JM2, COALESCE(C.STAWKA_VAT, 0) AS STAWKA_VAT "
    "FROM WYDP P JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
    "LEFT JOIN NAJEM_CENY C ON C.NAJEM_CENY_PK = P.NAJEM_CENY_PK "
    "LEFT JOIN NAJEM_JEDN J ON J.NAJEM_JADN_PK = C.NAJEM_JEDN_PK "
    "WHERE P.WYD_PK = :ID AND (COALESCE(P.PRZYCHOD, 0) <> 0 OR COALESCE(P.ROZCHOD, 0) <> 0) "
    "ORDER BY P.WYDP_PK";

// Returns the rows as maps keyed like Header::v, read completely before the caller starts on them.
// A document without printable lines gives an empty list, and the totals of the forms then stay
// zero.
QList<QVariantMap> readLines(Transaction& tr, int wydPk)
{
    Statement st(tr, QString::fromLatin1(kLinesSql));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    QList<QVariantMap> lines;
    while (st.next()) {
        QVariantMap row;
        for (int c = 0; c < st.columnCount(); ++c)
            row.insert(st.columnName(c).toUpper(), st.value(c));
        lines.append(row);
    }
    return lines;
}

} // namespace

ReportData documentFormData(Transaction& tr, int wydPk, const QString& kindName,
                            const DocumentPrintSettings& settings)
{
    const Header h = readHeader(tr, wydPk);
    const QVariantMap& v = h.v;
    // The lookup can come back empty for an unknown kind name, so each use tests the pointer. Such
    // a document counts as no transfer, and its quantities come from PRZYCHOD unless its form is
    // the liquidation one.
    const DocumentKind* kind = findDocumentKindLenient(kindName);
    const bool transfer = kind && kind->shows(FieldDoMag);
    const bool liquidation = documentFormOf(kindName) == DocumentForm::Liquidation;
    // Outgoing kinds print what left the warehouse, except the receiving side of a transfer.
    const bool rozchod = liquidation || (kind && kind->isOutgoing() && h.code != QLatin1String("MM+"));

    ReportData data;
    // The current operator stands in when the header names nobody as having entered it.
    setCommon(data, h, kindName, settings,
              h.operatorName.isEmpty() ? settings.currentOperator : h.operatorName);

    // A transfer names its counterpart document. documentDisplayNumber may itself return an empty
    // text, so linkDok can be empty even when WYD_LINK_PK is set.
    const QString linkDok = transfer && !v.value(QStringLiteral("WYD_LINK_PK")).isNull()
                                ? documentDisplayNumber(tr, v.value(QStringLiteral("WYD_LINK_PK")).toInt())
                                : QString();
    data.set(QStringLiteral("LinkDok"), linkDok);
    // The counterpart's number takes precedence; the typed NR_PRZYCHODU is used when linkDok is
    // empty, for whichever reason.
    data.set(QStringLiteral("nr_obcy"),
             linkDok.isEmpty() ? trimmed(v.value(QStringLiteral("NR_PRZYCHODU"))) : linkDok);

    const QDate date = v.value(QStringLiteral("DATA")).toDate();
    data.set(QStringLiteral("termin_zwrotu"),
             returnDeadlineText(date, v.value(QStringLiteral("TERMIN")).toDate()));
    // Compared with the kind's name and not the code in RODZAJ, so the result depends on the
    // kindName the caller passes.
    data.set(QStringLiteral("pokaz_termin"), kindName == QLatin1String("WYDANIE"));

    const Decimal koszt = dec(v.value(QStringLiteral("KOSZT_UBOCZNY")));
    data.set(QStringLiteral("KOSZT_UBOCZNY"), QVariant::fromValue(koszt));
    data.set(QStringLiteral("pokaz_koszt"), !koszt.isZero());

    // The pallet layout does not apply to liquidations: they print in the ordinary layout even
    // with the setting on. This one flag then drives the columns, the labels and the line texts
    // below.
    const bool pallets = settings.palletLayout && !liquidation;
    data.set(QStringLiteral("palety"), pallets);
    // Pallet forms show neither prices nor the recipient, whatever the price setting says. CENA
    // and razem are still filled in, so hiding them is left to these switches.
    data.set(QStringLiteral("pokaz_ceny"), settings.prices && !pallets);
    data.set(QStringLiteral("pokaz_odbiorce"), kindName != QLatin1String("PRZYJECIE") && !pallets);
    data.set(QStringLiteral("wydal_etykieta"), issuingSideLabel(kindName));
    data.set(QStringLiteral("odebral_etykieta"), receivingSideLabel(kindName));

    Decimal total;
    qint64 palletsTotal = 0;
    QList<ReportRecord>& list = data.list(QStringLiteral("pozycje"));
    for (const QVariantMap& line : readLines(tr, wydPk)) {
        // Each line prints one side of its movement, chosen once for the whole document. A line
        // whose quantity sits on the other side appears with 0.
        const Decimal quantity =
            dec(line.value(rozchod ? QStringLiteral("ROZCHOD") : QStringLiteral("PRZYCHOD")));
        const Decimal price = dec(line.value(QStringLiteral("CENA_ZAKUPU")));
        ReportRecord r;
        r.set(QStringLiteral("INDEKS"), trimmed(line.value(QStringLiteral("INDEKS"))));
        r.set(QStringLiteral("JM"), trimmed(line.value(QStringLiteral("JM"))));
        r.set(QStringLiteral("TERMIN_KONTR"), line.value(QStringLiteral("TERMIN_KONTR")).toDate());
        r.set(QStringLiteral("ILOSC"), QVariant::fromValue(quantity));
        r.set(QStringLiteral("CENA"), QVariant::fromValue(price));
        QString name = nameWithSize(line.value(QStringLiteral("NAZWA")), line.value(QStringLiteral("OPIS")),
                                    line.value(QStringLiteral("ODCHYLKA_DOLNA")));
        if (pallets) {
            // With quantity 3, INDEKS_GMM "40" and NR_DKJ "2" the line shows "3 x 2" pallets and 3
            // * 40 = 120 pieces, its name ends with "Na palecie: 40 szt.", and palletsTotal grows
            // by 3 * 2 = 6.
            const qint64 whole = wholeQuantity(quantity);
            const QString perPallet = trimmed(line.value(QStringLiteral("INDEKS_GMM")));
            const qint64 pieces = wholeNumberOf(perPallet);
            const QString dkj = trimmed(line.value(QStringLiteral("NR_DKJ")));
            r.set(QStringLiteral("ILOSC_PALET"), QStringLiteral("%1 x %2").arg(whole).arg(dkj));
            r.set(QStringLiteral("ILOSC_SZTUK"), whole * pieces);
            name += QStringLiteral(" Na palecie: %1 szt.").arg(perPallet);
            palletsTotal += whole * wholeNumberOf(dkj);
        }
        // Set after the pallet branch, because that branch still extends the name.
        r.set(QStringLiteral("NAZWA_WYMIAR"), name);
        total += times(quantity, price);
        list.append(std::move(r));
    }
    data.set(QStringLiteral("razem"), QVariant::fromValue(total));
    // Stays 0 outside the pallet layout, since nothing adds to it there.
    data.set(QStringLiteral("razem_palet"), palletsTotal);
    return data;
}

ReportData rentalContractData(Transaction& tr, int wydPk, const DocumentPrintSettings& settings)
{
    const Header h = readHeader(tr, wydPk);
    const QVariantMap& v = h.v;
    ReportData data;
    // The kind name is fixed, so the contract is labelled as a rental whatever kind the header
    // has.
    setCommon(data, h, QStringLiteral("WYNAJEM"), settings, settings.currentOperator);
    data.set(QStringLiteral("KONT_NAZWA2"), trimmed(v.value(QStringLiteral("KONT_NAZWA2"))));
    data.set(QStringLiteral("KONT_KOD_POCZT"), trimmed(v.value(QStringLiteral("KONT_KOD"))));
    data.set(QStringLiteral("KONT_MIASTO"), trimmed(v.value(QStringLiteral("KONT_MIASTO"))));
    data.set(QStringLiteral("KONT_ULICA"), trimmed(v.value(QStringLiteral("KONT_ULICA"))));
    data.set(QStringLiteral("KONT_NIP"), trimmed(v.value(QStringLiteral("KONT_NIP"))));
    const QDate date = v.value(QStringLiteral("DATA")).toDate();
    data.set(QStringLiteral("termin_najmu"),
             returnDeadlineText(date, v.value(QStringLiteral("TERMIN")).toDate()));

    Statement st(tr, QStringLiteral(
                         "SELECT FIRST 1 U.NUMER_UMOWY, U.ZAMOWIENIE, U.TRANSPORT, U.ODEBRAL, "
                         "U.NR_DOKUMENTU, U.UPOWAZNIENIE, U.MIEJSCE_UZYTKOWANIA, U.NR_POLISY_UBEZP, "
                         "U.KAUCJA, U.TERMIN_ZAP, U.UWAGI, S.NAZWA AS SPOSOB_ZAP "
                         "FROM NAJEM_UMOWY U LEFT JOIN FA_SPOSOB_ZAP S ON S.SPOSOB_ZAP_PK = U.SPOSOB_ZAP_PK "
                         "WHERE U.WYD_PK = :ID ORDER BY U.NAJEM_UMOWY_PK"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    // A document without a contract row still prints: col then answers with an invalid QVariant,
    // which gives empty texts, an invalid payment date and a deposit of zero.
    const bool contract = st.next();
    // Reads from the row st stands on, so st must not be advanced or run again until the last
    // contract field has been taken.
    const auto col = [&](const char* name) {
        return contract ? st.value(QString::fromLatin1(name)) : QVariant();
    };
    // The contract's own number comes first and the document's number second. If both are NULL,
    // the title below is printed with the number left blank.
    const QVariant number =
        col("NUMER_UMOWY").isNull() ? v.value(QStringLiteral("DOKUMENT")) : col("NUMER_UMOWY");
    data.set(QStringLiteral("tytul_umowy"),
             number.isNull() ? QStringLiteral("Umowa wynajmu nr  ")
                             : rentalContractTitle(number.toInt(), v.value(QStringLiteral("ROK")).toInt()));
    for (const char* c : {"ZAMOWIENIE", "TRANSPORT", "ODEBRAL", "NR_DOKUMENTU", "UPOWAZNIENIE",
                          "MIEJSCE_UZYTKOWANIA", "NR_POLISY_UBEZP", "UWAGI", "SPOSOB_ZAP"})
        data.set(QString::fromLatin1(c), col(c).toString().trimmed());
    data.set(QStringLiteral("TERMIN_ZAP"), col("TERMIN_ZAP").toDate());
    data.set(QStringLiteral("KAUCJA"), QVariant::fromValue(dec(col("KAUCJA"))));

    Decimal net;
    Decimal vat;
    QList<ReportRecord>& list = data.list(QStringLiteral("pozycje"));
    for (const QVariantMap& line : readLines(tr, wydPk)) {
        // A rental counts what went out, so unlike in documentFormData the side is fixed to
        // ROZCHOD.
        const Decimal quantity = dec(line.value(QStringLiteral("ROZCHOD")));
        const Decimal time = dec(line.value(QStringLiteral("NAJEM_ILOSC")));
        const Decimal price = dec(line.value(QStringLiteral("NAJEM_CENA")));
        const Decimal rate = dec(line.value(QStringLiteral("STAWKA_VAT")));
        // Pieces times price, then times the rental time: 2 pieces at 15 for 10 units of time give
        // 30 and then 300. Each step is brought back to four decimals.
        const Decimal value = times(times(quantity, price), time);
        ReportRecord r;
        // The empty QVariant stands for the tolerance, which a contract leaves out of the name;
        // the index is added instead.
        QString name =
            nameWithSize(line.value(QStringLiteral("NAZWA")), line.value(QStringLiteral("OPIS")), QVariant());
        const QString index = trimmed(line.value(QStringLiteral("INDEKS")));
        if (!index.isEmpty())
            name += QStringLiteral(", ") + index;
        r.set(QStringLiteral("NAZWA_OPIS_INDEKS"), name);
        r.set(QStringLiteral("ILOSC"), QVariant::fromValue(quantity));
        r.set(QStringLiteral("JM"), trimmed(line.value(QStringLiteral("JM"))));
        r.set(QStringLiteral("NAJEM_ILOSC"), QVariant::fromValue(time));
        r.set(QStringLiteral("JM2"), trimmed(line.value(QStringLiteral("JM2"))));
        r.set(QStringLiteral("NAJEM_CENA"), QVariant::fromValue(price));
        r.set(QStringLiteral("WARTOSC"), QVariant::fromValue(value));
        net += value;
        // Raising the scale by 2 turns the percentage into a fraction without a division: 23 with
        // scale 0 becomes 0.23, so a value of 300 adds 69. Tax is worked out line by line because
        // each line can have its own rate.
        vat += times(value, Decimal(rate.units(), rate.scale() + 2));
        list.append(std::move(r));
    }
    data.set(QStringLiteral("netto"), QVariant::fromValue(net));
    data.set(QStringLiteral("vat"), QVariant::fromValue(vat));
    // The sum of the two totals as accumulated, so net, tax and gross on the contract agree with
    // each other.
    data.set(QStringLiteral("brutto"), QVariant::fromValue(net + vat));
    return data;
}

// Gives one form per line that has an NR_OT. A document without such lines, or an unknown key,
// gives an empty list, whereas the other two functions throw for an unknown key.
QList<ReportData> otFormData(Transaction& tr, int wydPk, const DocumentPrintSettings& settings)
{
    // The purchase lot's receipt: the lot's line, or for a line without a lot the tool record's
    // only line on another document (an OT line is the first issue after the receipt).
    Statement st(
        tr, QStringLiteral(
                "SELECT P.NR_OT, P.CENA_ZAKUPU, W.DOKUMENT, W.ROK, W.DATA, R.CO, "
                "N.NAZWA, N.OPIS, N.INDEKS, N.NR_KATALOG, N.UWAGI, "
                "MI.NAZWA AS MIEJSCE, K.NAZWA AS KONT_NAZWA, "
                "ZW.DOKUMENT AS DOKUMENT_ZAKUPU, ZW.NR_PRZYCHODU AS NR_ZAKUPU, ZW.DATA AS DATA_ZAKUPU, "
                "ZW.ROK AS ROK_ZAKUPU, ZR.CO AS CO_ZAKUPU "
                "FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK "
                "JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
                "LEFT JOIN RODZAJ_DOK R ON R.RODZAJ_DOK_PK = W.RODZAJ_DOK_PK "
                "LEFT JOIN MIEJSCE MI ON MI.MIEJSCE_PK = W.MIEJSCE_PK "
                "LEFT JOIN KONT K ON K.KONT_PK = W.KONT_PK "
                "LEFT JOIN WYDP ZP ON ZP.WYDP_PK = COALESCE(P.WYDP_PK_ZAKUP, "
                "  (SELECT MIN(O.WYDP_PK) FROM WYDP O WHERE O.NARZ_PK = P.NARZ_PK AND O.WYD_PK <> P.WYD_PK)) "
                "LEFT JOIN WYD ZW ON ZW.WYD_PK = ZP.WYD_PK "
                "LEFT JOIN RODZAJ_DOK ZR ON ZR.RODZAJ_DOK_PK = ZW.RODZAJ_DOK_PK "
                "WHERE P.WYD_PK = :ID AND P.NR_OT IS NOT NULL ORDER BY P.NR_OT, P.WYDP_PK"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    QList<ReportData> forms;
    while (st.next()) {
        // Reads from the current row, so it is made anew in each pass and used before the next
        // call of next().
        const auto val = [&](const char* name) { return st.value(QString::fromLatin1(name)); };
        ReportData data;
        // Only lines with an OT number get a form: the fixed-asset title and the OT series.
        const int year = val("ROK").toInt();
        // Number 12 of a 2010 document gives "12/OT/2010". The year is the ROK of the issuing
        // document, not that of the purchase.
        data.set(QStringLiteral("nr_ot"), QStringLiteral("%1/OT/%2").arg(val("NR_OT").toInt()).arg(year));
        data.set(QStringLiteral("tytul"), QStringLiteral("Przekazanie środka trwałego do eksploatacji"));
        // Here the number comes before the prefix, as in "15/Rw/2010"; wydano_wedlug below names
        // the same document through the common formatting.
        data.set(QStringLiteral("numer_dokumentu"),
                 QStringLiteral("%1/%2/%3").arg(val("DOKUMENT").toString(), trimmed(val("CO"))).arg(year));
        DocumentNumberParts own;
        own.prefix = val("CO").toString();
        if (!val("DOKUMENT").isNull())
            own.number = val("DOKUMENT").toInt();
        own.year = year;
        // The overload that takes the parts is found through the type of its argument; plain
        // lookup would stop at the one in this namespace, which expects a transaction and a key.
        data.set(QStringLiteral("wydano_wedlug"), documentDisplayNumber(own));
        data.set(QStringLiteral("DATA"), val("DATA").toDate());
        for (const char* c : {"NAZWA", "OPIS", "INDEKS", "NR_KATALOG", "UWAGI", "MIEJSCE", "KONT_NAZWA"})
            data.set(QString::fromLatin1(c), trimmed(val(c)));
        data.set(QStringLiteral("CENA_ZAKUPU"), QVariant::fromValue(dec(val("CENA_ZAKUPU"))));
        // An invalid date when no receipt was found, since the purchase columns come from outer
        // joins.
        data.set(QStringLiteral("data_zakupu"), val("DATA_ZAKUPU").toDate());
        DocumentNumberParts receipt;
        receipt.prefix = val("CO_ZAKUPU").toString();
        // Without a receipt the number stays unset, the prefix is empty and the year is 0; the
        // form is still produced with its other values.
        if (!val("DOKUMENT_ZAKUPU").isNull())
            receipt.number = val("DOKUMENT_ZAKUPU").toInt();
        receipt.year = val("ROK_ZAKUPU").toInt();
        data.set(QStringLiteral("dokument_zakupu"), documentDisplayNumber(receipt));
        data.set(QStringLiteral("nr_zakupu"), trimmed(val("NR_ZAKUPU")));
        data.set(QStringLiteral("pokaz_stopke"), !settings.hideFooter);
        data.set(QStringLiteral("stopka"), QString::fromUtf8(kFormFooterLine));
        // The query does not read who entered the document, so the form carries the operator from
        // the settings.
        data.set(QStringLiteral("oper_nazwisko"), settings.currentOperator);
        forms.append(std::move(data));
    }
    return forms;
}

} // namespace stelmar::db::documents
