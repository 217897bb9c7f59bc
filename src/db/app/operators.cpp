#include "db/app/operators.h"

#include "core/app/passworddigest.h"
#include "db/firebird/statement.h"

#include <stdexcept>

namespace stelmar::db {

bool hasActiveAdministrator(Transaction& tr)
{
    Statement st(tr, QStringLiteral("select count(*) from oper where poziom = 0 and aktywny = 'T'"));
    st.execute();
    return st.next() && st.value(0).toLongLong() > 0;
}

int createAdministrator(Transaction& tr, const NewOperator& op)
{
    const QString login = op.login.trimmed().toUpper();
    if (login.isEmpty() || login.size() > 10)
        throw std::invalid_argument("login must have 1 to 10 characters");
    if (op.password.isEmpty())
        throw std::invalid_argument("password must not be empty");
    const int pk = int(nextGeneratorValue(tr, QStringLiteral("GEN_OPER_PK")));
    Statement ins(tr,
                  QStringLiteral("insert into oper (oper_pk, login, haslo, nazwisko, imie, aktywny, poziom) "
                                 "values (:pk, :login, :haslo, :nazwisko, :imie, 'T', 0)"));
    ins.bind(QStringLiteral("pk"), pk)
        .bind(QStringLiteral("login"), login)
        .bind(QStringLiteral("haslo"), passwordDigest(op.password))
        .bind(QStringLiteral("nazwisko"), op.nazwisko.toUpper())
        .bind(QStringLiteral("imie"), op.imie.toUpper());
    ins.execute();
    Statement rights(tr, QStringLiteral("insert into operdostep (oper_pk, operdefdostep_pk) "
                                        "select :pk, operdefdostep_pk from operdefdostep"));
    rights.bind(QStringLiteral("pk"), pk);
    rights.execute();
    Statement mag(tr, QStringLiteral("insert into opermagazyny (opermagazyny_pk, oper_pk, mag_pk, domyslny) "
                                     "select gen_id(gen_opermagazyny_id, 1), :pk, mag_pk, "
                                     "iif(mag_pk = 1, 'T', 'N') from mag"));
    mag.bind(QStringLiteral("pk"), pk);
    mag.execute();
    return pk;
}

} // namespace stelmar::db
