/*
 * Reads the installation's own section of konfig.ini and turns its free-text web page and e-mail
 * into URLs, which stay empty unless the text passes the checks. The edition does not come from
 * the ini file. editionOf() looks for the PDF that documentationFile() names for Dxr, so changing
 * that name also changes how the edition is detected.
 */
#include "core/app/installation.h"

#include "core/app/konfig.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace stelmar {

InstallationInfo InstallationInfo::fromIni(const IniFile& ini)
{
    const QString section = QString::fromLatin1(kInstallationSection);
    InstallationInfo info;
    info.maker = ini.value(section, QStringLiteral("PRODUCENT"));
    info.guideFile = ini.value(section, QStringLiteral("PODSTAWY"), QString::fromLatin1(kDefaultGuideFile));
    info.webPage = ini.value(section, QStringLiteral("STRONA_WWW"));
    info.supportEmail = ini.value(section, QStringLiteral("EMAIL"));
    info.dataMatrixCommand = ini.value(section, QStringLiteral("ETYKIETY_DATAMATRIX")).trimmed();
    return info;
}

InstallationInfo InstallationInfo::load(const QString& directory)
{
    // Without a readable konfig.ini every field is empty except guideFile, which gets its default.
    return fromIni(IniFile::load(QDir(directory).filePath(QString::fromLatin1(kKonfigFileName))));
}

QUrl helpWebPageUrl(const InstallationInfo& info)
{
    const QString text = info.webPage.trimmed();
    if (text.isEmpty())
        return {};
    QUrl url(text.contains(QStringLiteral("://")) ? text : QStringLiteral("https://") + text,
             QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return url;
}

QUrl supportMailUrl(const InstallationInfo& info)
{
    // Requires one '@' with text on both sides. '?' and '&' are excluded because in a mailto link
    // they introduce header fields such as a subject or further recipients.
    static const QRegularExpression plain(QStringLiteral("^[^@\\s?&/:]+@[^@\\s?&/:]+$"));
    const QString address = info.supportEmail.trimmed();
    if (!plain.match(address).hasMatch())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    return url;
}

Edition editionOf(const QString& workingDirectory)
{
    return QFileInfo::exists(QDir(workingDirectory).filePath(documentationFile(Edition::Dxr)))
               ? Edition::Dxr
               : Edition::Tavr;
}

QString editionCode(Edition edition)
{
    return edition == Edition::Dxr ? QStringLiteral("DXR") : QStringLiteral("TAVR");
}

QString documentationFile(Edition edition)
{
    return edition == Edition::Dxr ? QStringLiteral("Dokumentacja_Kirvano_DXR.pdf")
                                   : QStringLiteral("Dokumentacja_Kirvano.pdf");
}

} // namespace stelmar
