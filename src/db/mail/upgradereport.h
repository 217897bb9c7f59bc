#pragma once

#include <QString>

namespace stelmar::db {

class Transaction;

// The company data at the head of the mailed upgrade report (the company row of FIRMY).
struct ReportCompany
{
    QString name; // NAZWA
    QString city; // MIASTO
    QString nip;  // NIP
};

// Reads the company row; empty texts when the table or the row is missing (a failed upgrade).
ReportCompany readReportCompany(Transaction& transaction);

inline constexpr auto kUpgradeReportSubject = "Raport z aktualizacji bazy.";

// The report: the company block, then the log as it stands, lines separated by CR LF.
QString upgradeReportBody(const ReportCompany& company, const QString& log);

} // namespace stelmar::db
