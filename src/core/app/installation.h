#pragma once

#include "core/app/inifile.h"

#include <QString>
#include <QUrl>

namespace stelmar {

// What an installation says about itself, from section [PROGRAM] of konfig.ini: the maker's notice
// (after the caption and in the About window), the basics guide, the help web page, the support
// address and the label printer's command. A missing web page or address leaves its menu entry and label out.
struct InstallationInfo
{
    QString maker;        // PRODUCENT
    QString guideFile;    // PODSTAWY: PDF in the working directory
    QString webPage;      // STRONA_WWW
    QString supportEmail; // EMAIL
    // ETYKIETY_DATAMATRIX: the command that sends "dmkod.prn" from the working directory to the label
    // printer (e.g. "lp -d ETYKIETY -o raw dmkod.prn"), run without a shell; empty: none.
    QString dataMatrixCommand;

    static InstallationInfo fromIni(const IniFile& ini);
    static InstallationInfo load(const QString& directory = QStringLiteral("."));
};

// The help web page as a link the browser may open: http or https only (a file or program link in
// konfig.ini is not followed); empty when none is set or it is not such a link.
QUrl helpWebPageUrl(const InstallationInfo& info);
// A new message to the support address ("mailto:"); empty when no plain address is set.
QUrl supportMailUrl(const InstallationInfo& info);

inline constexpr auto kInstallationSection = "PROGRAM";
inline constexpr auto kDefaultGuideFile = "Podstawy_pracy_z_programem.pdf";

// The edition: the customer edition DXR ships its own documentation file, whose presence in the
// working directory marks it; every other installation is the standard edition TAVR.
enum class Edition { Tavr, Dxr };

Edition editionOf(const QString& workingDirectory);
QString editionCode(Edition edition); // "TAVR" / "DXR"
// "Dokumentacja_Kirvano_DXR.pdf" or "Dokumentacja_Kirvano.pdf".
QString documentationFile(Edition edition);

} // namespace stelmar
