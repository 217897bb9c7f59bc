#include "core/app/konfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace stelmar {

namespace {

QString envOr(const char* name, const QString& fallback)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromLocal8Bit(v);
}

} // namespace

QString defaultDataDirectory()
{
    QString base = envOr("XDG_DATA_HOME", {});
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/stelmar");
}

Konfig Konfig::fromIni(const IniFile& ini, KonfigReader reader)
{
    const QString s = QString::fromLatin1(kKonfigSection);
    const QString data = defaultDataDirectory();
    const bool backup = reader != KonfigReader::MainProgram;
    Konfig k;
    k.path = ini.value(s, QStringLiteral("PATH"),
                       backup ? data + QStringLiteral("/firmafk.ib") : data + QStringLiteral("/STELMAR.IB"));
    k.server = ini.value(s, QStringLiteral("SERVER"),
                         reader == KonfigReader::AutomaticBackup ? QStringLiteral("127.0.0.1") : QString());
    k.pathFk = ini.value(s, QStringLiteral("PATH_FK"));
    k.serverFk = ini.value(s, QStringLiteral("SERVER_FK"));
    k.archPath = ini.value(s, QStringLiteral("ARCH_PATH"), data + QStringLiteral("/Archiwum/"));
    k.archiwizer = ini.value(s, QStringLiteral("ARCHIWIZER"), QStringLiteral("gbak"));
    k.user = ini.value(s, QStringLiteral("USER"), QStringLiteral("SYSDBA"));
    k.passwordFile = ini.value(s, QStringLiteral("HASLO_PLIK"));
    return k;
}

Konfig Konfig::load(KonfigReader reader, const QString& directory, bool* existed)
{
    return fromIni(IniFile::load(QDir(directory).filePath(QString::fromLatin1(kKonfigFileName)), existed),
                   reader);
}

QString databasePassword(const Konfig& konfig, QString* error)
{
    const QByteArray env = qgetenv("STELMAR_DB_PASSWORD");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    if (konfig.passwordFile.isEmpty())
        return {};
    QFile file(konfig.passwordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Nie mogę odczytać pliku z hasłem bazy danych %1: %2")
                         .arg(konfig.passwordFile, file.errorString());
        return {};
    }
    return QString::fromUtf8(file.readLine()).trimmed();
}

QString systemMarkerDirectory()
{
    return envOr("STELMAR_SYSTEM_DIR", QStringLiteral("/etc/stelmar"));
}

ProtocolEnvironment ProtocolEnvironment::probe(const QString& workingDirectory)
{
    ProtocolEnvironment env;
    env.firebirdMsgInWorkingDirectory =
        QFileInfo::exists(QDir(workingDirectory).filePath(QStringLiteral("firebird.msg")));
    env.ndfetwInSystemDirectory =
        QFileInfo::exists(QDir(systemMarkerDirectory()).filePath(QStringLiteral("ndfetw.dll")));
    return env;
}

ConnectionTarget chooseMainTarget(const Konfig& konfig, const ProtocolEnvironment& env)
{
    ConnectionTarget t{konfig.server, konfig.path, false};
    if (!env.firebirdMsgInWorkingDirectory) {
        t.tcp = !t.server.isEmpty();
    } else if (env.ndfetwInSystemDirectory) {
        t.server = QStringLiteral("127.0.0.1");
        t.tcp = true;
    } else {
        t.server.clear();
        t.tcp = false;
    }
    return t;
}

ConnectionTarget chooseFkTarget(const Konfig& konfig)
{
    return ConnectionTarget{konfig.serverFk, konfig.pathFk, !konfig.serverFk.isEmpty()};
}

QString workstationFilePath()
{
    return envOr("STELMAR_STANOWISKO_INI", QStringLiteral("/etc/stelmar/stanowisko.ini"));
}

QString readerPort(const QString& firmyCom12, const QString& workstationFile)
{
    bool existed = false;
    const IniFile ini = IniFile::load(workstationFile, &existed);
    if (!existed)
        return firmyCom12;
    return ini.value(QStringLiteral("CZYTNIK"), QStringLiteral("COM"));
}

} // namespace stelmar
