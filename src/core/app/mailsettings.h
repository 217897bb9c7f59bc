#pragma once

#include "core/app/inifile.h"

#include <QString>

namespace stelmar {

// Where the upgrade report is mailed: section [POCZTA] of konfig.ini.
//   SERWER  the mail server's host name or address (empty: the report cannot be mailed)
//   PORT    its SMTP port, 25 when missing
//   ADRES   the support address, used as both the sender and the recipient of the report
// The dialogue is plain SMTP in clear text: no TLS, no authentication.
struct MailReportSettings
{
    QString host;
    quint16 port = 25;
    QString supportAddress;

    bool isComplete() const { return !host.isEmpty() && !supportAddress.isEmpty(); }

    static MailReportSettings fromIni(const IniFile& ini);
    // Reads konfig.ini from `directory` (the working directory by default).
    static MailReportSettings load(const QString& directory = QStringLiteral("."));
};

inline constexpr auto kMailSection = "POCZTA";

} // namespace stelmar
