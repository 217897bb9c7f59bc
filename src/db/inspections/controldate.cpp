#include "db/inspections/controldate.h"

#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/inspections/inspections.h"

namespace stelmar::db::inspections {

std::optional<InstrumentCard> readInstrument(Transaction& tr, int narzPk)
{
    Statement st(
        tr, QStringLiteral("SELECT INDEKS, NAZWA, OPIS, NR_DKJ, TERMIN_KONTR FROM NARZ WHERE NARZ_PK = :N"));
    st.bind(QStringLiteral("N"), narzPk);
    st.execute();
    if (!st.next())
        return std::nullopt;
    InstrumentCard c{narzPk,
                     st.value(0).toString(),
                     st.value(1).toString(),
                     st.value(2).toString(),
                     st.value(3).toString(),
                     st.value(4).toDate()};
    st.close();
    return c;
}

void setControlDate(Transaction& tr, int narzPk, const QDate& date)
{
    if (!date.isValid())
        throw InspectionRefused(QStringLiteral("Podaj datę kontroli."));
    Statement st(tr, QStringLiteral("UPDATE NARZ SET TERMIN_KONTR = :D WHERE NARZ_PK = :N"));
    st.bind(QStringLiteral("D"), date).bind(QStringLiteral("N"), narzPk);
    st.execute();
    if (st.rowsAffected() != 1)
        throw InspectionRefused(QStringLiteral("Narzędzie zostało usunięte z kartoteki."));
}

} // namespace stelmar::db::inspections
