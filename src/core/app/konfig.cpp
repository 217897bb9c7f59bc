#include "core/app/konfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stelmar {

namespace {

// A variable that is set but empty counts as unset.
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
    k.serverSet = ini.contains(s, QStringLiteral("SERVER"));
    k.pathFk = ini.value(s, QStringLiteral("PATH_FK"));
    k.serverFk = ini.value(s, QStringLiteral("SERVER_FK"));
    k.archPath = ini.value(s, QStringLiteral("ARCH_PATH"), data + QStringLiteral("/Archiwum/"));
    k.archiwizer = ini.value(s, QStringLiteral("ARCHIWIZER"), QStringLiteral("gbak"));
    k.user = ini.value(s, QStringLiteral("USER"), QStringLiteral("SYSDBA"));
    k.passwordFile = ini.value(s, QStringLiteral("HASLO_PLIK"));
    return k;
}

Konfig Konfig::load(KonfigReader reader, const QString& directory, bool* existed, QString* error)
{
    QString problem;
    const IniFile ini =
        IniFile::load(QDir(directory).filePath(QString::fromLatin1(kKonfigFileName)), existed, &problem);
    // The result is filled with fallbacks even when the file could not be read, so a caller that
    // must not run on them has to look at `error`.
    if (error)
        *error = problem;
    else if (!problem.isEmpty())
        qWarning("%s", qPrintable(problem));
    return fromIni(ini, reader);
}

// Returns the first line of the file. An empty result can mean a failure or an empty line; only
// `error` tells them apart, and it is not cleared on success, so pass in an empty string.
QString readPasswordFile(const QString& path, QString* error, QString* warning)
{
    auto failed = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("Nie mogę odczytać pliku z hasłem bazy danych %1: %2").arg(path, why);
        return QString();
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st
    {};
    // fstat() looks at the open descriptor, so the mode belongs to the very file being read. Pipes
    // and devices give no warning. Mode 0644 is reported as "644", while 0600 passes silently.
    if (warning && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IRGRP | S_IROTH)))
        *warning = QStringLiteral("Uwaga: plik z hasłem bazy danych %1 mogą czytać inni użytkownicy "
                                  "(uprawnienia %2); ustaw je na 600 (chmod 600 %1).")
                       .arg(path)
                       .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
    QByteArray line;
    char buffer[256];
    bool ended = false;
    // Stops at a newline, at the end of the data or once the limit is exceeded, so an endless
    // source cannot fill the memory. The line may grow past the limit here so that the check below
    // refuses it instead of using a cut password.
    while (!ended && line.size() <= kMaxPasswordBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; try again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // close() may overwrite errno, so the code is saved first.
            const int code = errno;
            ::close(fd);
            return failed(QString::fromLocal8Bit(std::strerror(code)));
        }
        if (n == 0)
            break;
        const QByteArray chunk(buffer, n);
        const qsizetype newline = chunk.indexOf('\n');
        line += newline < 0 ? chunk : chunk.left(newline);
        ended = newline >= 0;
    }
    ::close(fd);
    if (line.size() > kMaxPasswordBytes)
        return failed(QStringLiteral("pierwszy wiersz jest dłuższy niż %1 bajtów.").arg(kMaxPasswordBytes));
    if (line.contains('\0'))
        return failed(QStringLiteral("hasło zawiera znak NUL."));
    if (line.endsWith('\r'))
        line.chop(1);
    // Blanks at either end are lost, so a password that starts or ends with one cannot come from a
    // file; the environment variable is taken unchanged.
    return QString::fromUtf8(line).trimmed();
}

// The environment variable wins over the configured file, which is then not even opened. With
// neither set, the password is empty and `error` stays untouched.
QString databasePassword(const Konfig& konfig, QString* error, QString* warning)
{
    const QByteArray env = qgetenv("STELMAR_DB_PASSWORD");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    if (konfig.passwordFile.isEmpty())
        return {};
    return readPasswordFile(konfig.passwordFile, error, warning);
}

// The order is the reverse of databasePassword(): an explicitly given file wins. If it cannot be
// read the result is empty with `error` set, and the variable is not tried.
QString commandLinePassword(const QString& explicitPasswordFile, QString* error, QString* warning)
{
    if (!explicitPasswordFile.isEmpty())
        return readPasswordFile(explicitPasswordFile, error, warning);
    return QString::fromLocal8Bit(qgetenv("STELMAR_DB_PASSWORD"));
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

// Once the workstation file exists it alone decides: if it has no COM key or cannot be read, the
// port is empty and firmyCom12 is not used.
QString readerPort(const QString& firmyCom12, const QString& workstationFile)
{
    bool existed = false;
    const IniFile ini = IniFile::load(workstationFile, &existed);
    if (!existed)
        return firmyCom12;
    return ini.value(QStringLiteral("CZYTNIK"), QStringLiteral("COM"));
}

QString serialPortPath(const QString& portName)
{
    const QString name = portName.trimmed();
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return name;
    static const QRegularExpression windowsName(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                                QRegularExpression::CaseInsensitiveOption);
    // Windows counts ports from 1 and Linux from 0, so "COM3" becomes /dev/ttyS2. The pattern
    // covers COM1 to COM999; other names, such as "ttyUSB0", are just placed under /dev/.
    const QRegularExpressionMatch m = windowsName.match(name);
    if (m.hasMatch())
        return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    return QStringLiteral("/dev/") + name;
}

QString oneWirePort(const QString& workstationFile)
{
    bool existed = false;
    const IniFile ini = IniFile::load(workstationFile, &existed);
    if (!existed)
        return {};
    return ini.value(QStringLiteral("CZYTNIK"), QStringLiteral("OWFS")).trimmed();
}

} // namespace stelmar
