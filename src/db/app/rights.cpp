/*
 * Answers whether the session's operator holds a right by looking for its row in OPERDOSTEP, and
 * supplies the texts of the refusal box.
 */
#include "db/app/rights.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"

namespace stelmar::db {

QString noAccessText()
{
    const QString pad(8, QLatin1Char(' '));
    return pad + QStringLiteral("Operator nie ma prawa dostępu !") + pad;
}

QString noAccessCaption()
{
    return QStringLiteral("Uwaga !!!");
}

bool jestDostep(Session& s, int right, bool showMessage)
{
    bool granted = false;
    try {
        // qrJestDostep
        Statement st(s.trMain().transaction(),
                     QStringLiteral("SELECT * FROM OPERDOSTEP where oper_pk=:oper_pk and "
                                    "operdefdostep_pk=:operdefdostep_pk"));
        st.bind(QStringLiteral("oper_pk"), s.oper.key).bind(QStringLiteral("operdefdostep_pk"), right);
        st.execute();
        // The row's existence is the whole answer; its contents are not looked at.
        granted = st.next();
        st.close();
    } catch (const DbError& e) {
        s.messages().error(e.message());
        // Returning here keeps the refusal box from following the error box, even with
        // `showMessage` set.
        return false;
    }
    if (!granted && showMessage)
        s.messages().warning(noAccessText(), noAccessCaption());
    return granted;
}

} // namespace stelmar::db
