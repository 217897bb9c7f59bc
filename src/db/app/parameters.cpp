#include "db/app/parameters.h"

#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

namespace stelmar::db {

namespace {

QString text(const Statement& st, const char* column)
{
    const int i = st.columnIndex(QLatin1String(column));
    // The index is tested before it is used, so a column the table lacks and a null value both
    // come back as an empty string.
    return i < 0 || st.isNull(i) ? QString() : st.value(i).toString();
}

QString flag(const Statement& st, const char* column)
{
    // Only an upper-case T counts once blanks are trimmed: "T " gives "T", while "t", "1" and an
    // empty value give "N".
    return text(st, column).trimmed() == QLatin1String("T") ? QStringLiteral("T") : QStringLiteral("N");
}

} // namespace

QStringList flagParameters()
{
    return {QStringLiteral("WYDAJ_PONIZEJ_STANOW"),   QStringLiteral("TRYB_WYSZUKIWANIA"),
            QStringLiteral("PYT_NARZ_NAZWA"),         QStringLiteral("PYT_NARZ_INDEKS"),
            QStringLiteral("ARCHIWIZACJA"),           QStringLiteral("DRUKOWACOT"),
            QStringLiteral("EWIDENCAJA_WARTOSCIOWA"), QStringLiteral("UNIKALNY_INDEKS"),
            QStringLiteral("WIELOKROTNE_WYDAWANIE"),  QStringLiteral("STYL_XP"),
            QStringLiteral("UKRYJ_STOPKE"),           QStringLiteral("NIE_WYDAWAJ_PO_TERMINIE")};
}

QStringList immediateParameters()
{
    return {QStringLiteral("WYDAJ_PONIZEJ_STANOW"),
            QStringLiteral("TRYB_WYSZUKIWANIA"),
            QStringLiteral("AUTORYZACJA"),
            QStringLiteral("KOLEKTOR_DANYCH"),
            QStringLiteral("WIELOKROTNE_WYDAWANIE"),
            QStringLiteral("PYT_NARZ_NAZWA"),
            QStringLiteral("PYT_NARZ_INDEKS"),
            QStringLiteral("DRUKOWACOT"),
            QStringLiteral("EWIDENCAJA_WARTOSCIOWA"),
            QStringLiteral("UNIKALNY_INDEKS"),
            QStringLiteral("UKRYJ_STOPKE"),
            QStringLiteral("FA_NUMERACJA_TYP"),
            QStringLiteral("NIE_WYDAWAJ_PO_TERMINIE")};
}

QVariantMap readParameters(Transaction& tr)
{
    QVariantMap p;
    // Every flag is "N" unless its row says "T" (also when a row or a column is missing).
    for (const QString& name : flagParameters())
        p.insert(name, QStringLiteral("N"));
    p.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("N"));
    p.insert(QStringLiteral("COM12"), QString());
    p.insert(QStringLiteral("CZYTNIK_RODZAJ"), QString());
    p.insert(QStringLiteral("KOLEKTOR_DANYCH"), QString());
    p.insert(QStringLiteral("FA_NUMERACJA_TYP"), 0);

    // Selecting * rather than named columns is what lets a database without some of them still be
    // read: a missing name would make the query fail, whereas here columnIndex reports it.
    Statement firma(tr, QStringLiteral("select * from firmy order by firmy_id"));
    firma.execute();
    if (firma.next()) {
        for (const QString& name : flagParameters()) {
            // Without this exception a KONFIG table with no row would leave ARCHIWIZACJA with a
            // result taken from FIRMY instead of the default.
            if (name != QLatin1String("ARCHIWIZACJA"))
                p.insert(name, flag(firma, name.toLatin1().constData()));
        }
        // Not read through flag(), which would turn the value "P" into "N".
        const QString autoryzacja = text(firma, "AUTORYZACJA").trimmed();
        p.insert(QStringLiteral("AUTORYZACJA"), autoryzacja.isEmpty() ? QStringLiteral("N") : autoryzacja);
        p.insert(QStringLiteral("COM12"), text(firma, "COM12").trimmed());
        p.insert(QStringLiteral("CZYTNIK_RODZAJ"), text(firma, "CZYTNIK_RODZAJ").trimmed());
        p.insert(QStringLiteral("KOLEKTOR_DANYCH"), text(firma, "KOLEKTOR_DANYCH").trimmed());
        const int i = firma.columnIndex(QStringLiteral("FA_NUMERACJA_TYP"));
        // Any other number falls back to 0, so a stored 2 gives 0, as does a missing column.
        p.insert(QStringLiteral("FA_NUMERACJA_TYP"), i >= 0 && firma.value(i).toInt() == 1 ? 1 : 0);
        firma.close();
    }

    Statement konfig(tr, QStringLiteral("select * from konfig"));
    konfig.execute();
    if (konfig.next()) {
        p.insert(QStringLiteral("ARCHIWIZACJA"), flag(konfig, "ARCHIWIZACJA"));
        konfig.close();
    }
    return p;
}

QVariantMap readCompany(Transaction& tr)
{
    QVariantMap c;
    // Column name and the greatest number of characters kept from it.
    const std::pair<const char*, int> columns[] = {{"NAZWA", 51}, {"NAZWA2", 51}, {"MIASTO", 51},
                                                   {"ULICA", 51}, {"NIP", 13},    {"KOD_POCZT", 6}};
    for (const auto& [name, width] : columns)
        c.insert(QLatin1String(name), QString());
    Statement firma(tr, QStringLiteral("select * from firmy order by firmy_id"));
    firma.execute();
    if (firma.next()) {
        // Trimming comes before the cut, so leading blanks do not use up the width. A street of 60
        // characters keeps its first 51.
        for (const auto& [name, width] : columns)
            c.insert(QLatin1String(name), text(firma, name).trimmed().left(width));
        // These two keys exist in the map only when a company row was found, unlike the text
        // columns, which are always present.
        c.insert(QStringLiteral("FIRMY_PK"), firma.value(QStringLiteral("FIRMY_PK")));
        c.insert(QStringLiteral("FIRMY_ID"), firma.value(QStringLiteral("FIRMY_ID")));
        firma.close();
    }
    return c;
}

void loadCompanyAndParameters(Session& s)
{
    // Both reads use the same transaction, and each map is replaced as a whole once its read has
    // returned.
    Transaction& tr = s.trMain().transaction();
    s.company = readCompany(tr);
    s.parameters = readParameters(tr);
}

void applyImmediateParameters(Session& s, const QVariantMap& fresh)
{
    for (const QString& name : immediateParameters()) {
        const auto it = fresh.constFind(name);
        // A name missing from `fresh` leaves the session's value alone instead of clearing it.
        if (it != fresh.cend())
            s.parameters.insert(name, it.value());
    }
}

ParameterDatasets createParameterDatasets(Transaction& tr, QObject* parent)
{
    ParameterDatasets d;
    d.qrFirma = new Dataset(tr, parent);
    d.qrFirma->setObjectName(QStringLiteral("qrFirma"));
    d.qrFirma->setSelectSql(QStringLiteral(
        "select wydaj_ponizej_stanow, FIRMY_PK, TRYB_WYSZUKIWANIA, UWAGI1, STYL_XP, AUTORYZACJA, COM12, "
        "pyt_narz_nazwa, pyt_narz_indeks, drukowacot, czytnik_rodzaj, EWIDENCAJA_WARTOSCIOWA, "
        "UNIKALNY_INDEKS, FA_NUMERACJA_TYP, kolektor_danych, wielokrotne_wydawanie, UKRYJ_STOPKE, "
        "NIE_WYDAWAJ_PO_TERMINIE "
        "FROM FIRMY order by firmy_id for update"));
    d.qrFirma->setKeyColumn(QStringLiteral("FIRMY_PK"));
    d.qrFirma->setPreventInsert(true);
    d.qrFirma->setPreventDelete(true);

    d.qrKonfig = new Dataset(tr, parent);
    d.qrKonfig->setObjectName(QStringLiteral("qrKonfig"));
    d.qrKonfig->setSelectSql(QStringLiteral("SELECT * FROM KONFIG for update"));
    d.qrKonfig->setUpdateSql(QStringLiteral("update konfig set archiwizacja = :ARCHIWIZACJA"));
    d.qrKonfig->setPreventInsert(true);
    d.qrKonfig->setPreventDelete(true);

    d.qrDok = new Dataset(tr, parent);
    d.qrDok->setObjectName(QStringLiteral("qrDok"));
    d.qrDok->setSelectSql(
        QStringLiteral("SELECT RODZAJ_DOK_PK, RODZAJ, CO, OPIS, NAPIS_POD FROM RODZAJ_DOK for update"));
    d.qrDok->setKeyColumn(QStringLiteral("RODZAJ_DOK_PK"));
    d.qrDok->setPreventInsert(true);
    d.qrDok->setPreventDelete(true);
    d.qrDok->setReadOnlyColumns({QStringLiteral("RODZAJ")});
    return d;
}

} // namespace stelmar::db
