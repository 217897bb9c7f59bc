#pragma once

#include "core/app/inifile.h"

#include <QString>

namespace stelmar {

// Which program reads konfig.ini: the defaults of missing keys differ between them.
enum class KonfigReader { MainProgram, AutomaticBackup, BackupProgram };

// Section [IBSERWER] of konfig.ini, with the defaults of a workstation that has no file.
struct Konfig
{
    QString path;           // PATH: database file as the server sees it
    QString server;         // SERVER: empty = local (embedded) connection
    bool serverSet = false; // whether konfig.ini has the SERVER key at all
    QString pathFk;         // PATH_FK: optional second (accounting) database; empty = none
    QString serverFk;       // SERVER_FK
    QString archPath;       // ARCH_PATH: backup directory, ends with '/'
    QString archiwizer;     // ARCHIWIZER: the gbak tool
    QString user;           // USER: database user (SYSDBA)
    QString passwordFile;   // HASLO_PLIK: file holding the database password (never the password itself)

    static Konfig fromIni(const IniFile& ini, KonfigReader reader);
    // Reads konfig.ini from `directory` (the working directory by default). A file that is there
    // but cannot be used (unreadable, larger than 1 MB, not a regular file, bad characters) gives
    // the defaults and sets `error` to a Polish message: the caller must not go on silently.
    static Konfig load(KonfigReader reader, const QString& directory = QStringLiteral("."),
                       bool* existed = nullptr, QString* error = nullptr);
};

inline constexpr auto kKonfigFileName = "konfig.ini";
inline constexpr auto kKonfigSection = "IBSERWER";

// $XDG_DATA_HOME/stelmar (~/.local/share/stelmar): home of the default embedded database.
QString defaultDataDirectory();

// The database password: $STELMAR_DB_PASSWORD when set, else the first line of the password
// file, else empty (the embedded engine checks none). `error` is set when the file named in
// konfig.ini cannot be read; `warning` when it can be read by other users.
QString databasePassword(const Konfig& konfig, QString* error = nullptr, QString* warning = nullptr);

// The first line of a password file, without its line end. At most kMaxPasswordBytes are read, so
// a device such as /dev/zero or an endless pipe ends in an error instead of eating the memory; a
// NUL or a first line longer than that is an error. Pipes (`<(...)`) are fine. `warning` is set
// when the file is a regular file that its group or other users may read (as ssh warns of keys).
QString readPasswordFile(const QString& path, QString* error, QString* warning = nullptr);
inline constexpr qsizetype kMaxPasswordBytes = 1024;

// The database password of a command-line tool: the file given explicitly on its command line
// (--password-file) wins over $STELMAR_DB_PASSWORD; without one the variable, else empty.
QString commandLinePassword(const QString& explicitPasswordFile, QString* error, QString* warning = nullptr);

// How the main database is reached, decided from konfig.ini and the program directory.
struct ConnectionTarget
{
    QString server; // empty = local
    QString path;
    bool tcp = false;
};

// The two facts of the workstation that decide the protocol: whether the engine's message file
// "firebird.msg" lies in the working directory (the engine runs from the program directory), and
// whether the marker "ndfetw.dll" lies in the system directory (then the engine is reached over
// TCP on 127.0.0.1).
struct ProtocolEnvironment
{
    bool firebirdMsgInWorkingDirectory = false;
    bool ndfetwInSystemDirectory = false;

    static ProtocolEnvironment probe(const QString& workingDirectory = QStringLiteral("."));
};

// $STELMAR_SYSTEM_DIR, else /etc/stelmar: where the protocol marker "ndfetw.dll" is looked up.
QString systemMarkerDirectory();

ConnectionTarget chooseMainTarget(const Konfig& konfig, const ProtocolEnvironment& env);
ConnectionTarget chooseFkTarget(const Konfig& konfig);

// The per-workstation file: /etc/stelmar/stanowisko.ini, or $STELMAR_STANOWISKO_INI.
QString workstationFilePath();

// The reader port: FIRMY.COM12, replaced by [CZYTNIK] COM of the workstation file when that file
// exists (a missing key then gives an empty port).
QString readerPort(const QString& firmyCom12, const QString& workstationFile = workstationFilePath());

// The device path of a serial reader port as a Linux administrator writes it: a path is kept
// ("/dev/ttyUSB0", "/dev/serial/by-id/..."), a bare device name gets "/dev/" ("ttyUSB0"), and a
// Windows name of an older database ("COM1".."COM256") becomes the matching on-board port
// ("/dev/ttyS0"..). Empty stays empty.
QString serialPortPath(const QString& portName);

// The default 1-Wire port of the touch-memory reader: [CZYTNIK] OWFS of the workstation file, the
// device string of the 1-Wire file system ("localhost:4304" for owserver, "/dev/ttyUSB0" for a
// DS9097U adapter, "u" for a USB adapter). Empty when not configured.
QString oneWirePort(const QString& workstationFile = workstationFilePath());

} // namespace stelmar
