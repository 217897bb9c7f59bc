/*
 * Builds the mail settings: load() finds konfig.ini in the given directory and passes the parsed
 * file to fromIni(), which copies the keys of one section.
 */
#include "core/app/mailsettings.h"

#include "core/app/konfig.h"

#include <QDir>

namespace stelmar {

MailReportSettings MailReportSettings::fromIni(const IniFile& ini)
{
    const QString s = QString::fromLatin1(kMailSection);
    MailReportSettings m;
    m.host = ini.value(s, QStringLiteral("SERWER"));
    m.supportAddress = ini.value(s, QStringLiteral("ADRES"));
    bool ok = false;
    const uint port = ini.value(s, QStringLiteral("PORT")).toUInt(&ok);
    // Missing, non-numeric, zero or too large text, such as 70000, leaves the port at 25.
    if (ok && port > 0 && port <= 65535)
        m.port = quint16(port);
    return m;
}

MailReportSettings MailReportSettings::load(const QString& directory)
{
    return fromIni(IniFile::load(QDir(directory).filePath(QString::fromLatin1(kKonfigFileName))));
}

} // namespace stelmar
