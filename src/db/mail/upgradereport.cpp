/*
 * Builds the text of the mailed upgrade report. The company row is read through the caller's
 * transaction, which is neither committed nor rolled back here, and the values are then placed
 * ahead of the log.
 */
#include "db/mail/upgradereport.h"

#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QStringList>

namespace stelmar::db {

ReportCompany readReportCompany(Transaction& transaction)
{
    ReportCompany company;
    try {
        // Preparing is inside the try as well, so a missing table gives empty fields just as a
        // missing row does.
        Statement st(transaction, QStringLiteral("SELECT NAZWA, MIASTO, NIP FROM FIRMY WHERE FIRMY_PK = 1"));
        st.execute();
        if (st.next()) {
            company.name = st.value(0).toString().trimmed();
            company.city = st.value(1).toString().trimmed();
            company.nip = st.value(2).toString().trimmed();
        }
    } catch (const DbError&) {
        // The report goes out without the company block's values.
    }
    return company;
}

QString upgradeReportBody(const ReportCompany& company, const QString& log)
{
    QStringList lines{QStringLiteral("Dane firmy nadawcy:"),
                      QString(),
                      QStringLiteral("NAZWA FIRMY:"),
                      company.name,
                      company.city,
                      QString(),
                      QStringLiteral("NIP:"),
                      company.nip,
                      QString(),
                      QString()};
    // The two empty entries at the end leave two blank lines before the log.
    QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // CR LF goes to LF first; replacing LF directly would turn it into CR CR LF.
    text += QString(log)
                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                .replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

} // namespace stelmar::db
