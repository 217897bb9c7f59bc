/*
 * Checks how the program's settings are read: ini text is parsed and written back by IniFile,
 * Konfig::load turns konfig.ini or the defaults of the given reader into settings, and from these
 * come the connection targets. Further tests cover the workstation file, the sources of the
 * database password, and input files that must be refused. The tests steer the code through files
 * in temporary folders and through environment variables, which are process-wide: a test that sets
 * one for itself unsets it at its end, and init points XDG_DATA_HOME to a folder shared by all
 * tests.
 */
#include "core/app/inifile.h"
#include "core/app/konfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace stelmar;

class TestKonfig : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and each data row, so the default paths lead
    // into the temporary folder and not into the home of whoever runs the tests.
    void init()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
    }

    void iniParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("present");

        QTest::newRow("plain") << "[IBSERWER]\nPATH=/srv/a.ib\n"
                               << "IBSERWER"
                               << "PATH"
                               << "/srv/a.ib" << true;
        // Blanks around the key and the value go, and so does the "\r" at the end of the line.
        QTest::newRow("crlf and blanks") << "[IBSERWER]\r\n  PATH = /srv/a.ib  \r\n"
                                         << "IBSERWER"
                                         << "PATH"
                                         << "/srv/a.ib" << true;
        QTest::newRow("case-insensitive names") << "[ibserwer]\npath=x\n"
                                                << "IBSERWER"
                                                << "PATH"
                                                << "x" << true;
        // A backslash is an ordinary character. The one at the end of the value neither escapes
        // anything nor joins the next line.
        QTest::newRow("backslashes kept") << "[IBSERWER]\nARCH_PATH=c:\\interbase\\bazy\\Archiwum\\\n"
                                          << "IBSERWER"
                                          << "ARCH_PATH"
                                          << "c:\\interbase\\bazy\\Archiwum\\" << true;
        // Lines without '=', with nothing before it, or with control characters are passed over,
        // and the section stays open for the SERVER line after them.
        QTest::newRow("garbage lines ignored")
            << "%%%\n[IBSERWER]\nthis is no key\n=nokey\nSERVER=db1\n\x01\x02\n"
            << "IBSERWER"
            << "SERVER"
            << "db1" << true;
        // A line that starts with ';' or '#' sets no value, so the two older paths do not get in
        // the way of the new one.
        QTest::newRow("comments") << "[IBSERWER]\n;PATH=old\n#PATH=older\nPATH=new\n"
                                  << "IBSERWER"
                                  << "PATH"
                                  << "new" << true;
        QTest::newRow("other section") << "[INNA]\nPATH=x\n[IBSERWER]\n"
                                       << "IBSERWER"
                                       << "PATH"
                                       << "" << false;
        // contains tells a key with an empty value from a key that is not there; value returns an
        // empty string for both, as the row above shows.
        QTest::newRow("empty value is present") << "[IBSERWER]\nPATH_FK=\n"
                                                << "IBSERWER"
                                                << "PATH_FK"
                                                << "" << true;
        // The line is split at the first '=', and later ones belong to the value.
        QTest::newRow("value with equals") << "[A]\nK=a=b\n"
                                           << "A"
                                           << "K"
                                           << "a=b" << true;
    }

    void iniParsing()
    {
        QFETCH(QString, text);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(bool, present);
        const IniFile ini = IniFile::fromText(text);
        QCOMPARE(ini.contains(section, key), present);
        QCOMPARE(ini.value(section, key), expected);
    }

    void iniWriteBackKeepsTheRest()
    {
        IniFile ini = IniFile::fromText(
            "; note\r\n[IBSERWER]\r\nPATH=c:\\x\\y.ib\r\nARCH_PATH=/old/\r\n[INNA]\r\nA=1\r\n");
        // The three calls cover three cases: a key that exists and is replaced, a new key in an
        // existing section, and a section that has to be made first.
        ini.setValue("IBSERWER", "ARCH_PATH", "/new/");
        ini.setValue("IBSERWER", "SERVER", "db1");
        ini.setValue("NOWA", "K", "v");
        const IniFile back = IniFile::fromText(ini.toText());
        QCOMPARE(back.value("IBSERWER", "ARCH_PATH"), QString("/new/"));
        QCOMPARE(back.value("IBSERWER", "SERVER"), QString("db1"));
        QCOMPARE(back.value("IBSERWER", "PATH"), QString("c:\\x\\y.ib"));
        QCOMPARE(back.value("INNA", "A"), QString("1"));
        QCOMPARE(back.value("NOWA", "K"), QString("v"));
        // The comment line at the top survives, and lines read with CRLF are written with a plain
        // "\n".
        QVERIFY(ini.toText().startsWith("; note\n[IBSERWER]\n"));
        // The new key stays inside its own section, not after [INNA].
        QVERIFY(ini.toText().indexOf("SERVER=db1") < ini.toText().indexOf("[INNA]"));
    }

    void windowsCodePageFile()
    {
        // konfig.ini carried over from a Windows workstation: Polish letters in Windows-1250.
        QTemporaryDir dir;
        QFile f(dir.filePath("konfig.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The literal is split after \xf3 because the letter d is a hex digit and would be taken
        // into the escape. 0xb3 cannot begin a UTF-8 character, so the bytes are not valid UTF-8.
        f.write("[IBSERWER]\r\nARCH_PATH=/srv/kopie/\xb3\xf3"
                "d\x9f/\r\n"); // "łódź" in CP1250
        f.close();
        QCOMPARE(Konfig::load(KonfigReader::BackupProgram, dir.path()).archPath, QString("/srv/kopie/łódź/"));
        // WriteOnly empties the file, and the same path written in UTF-8 must load to the same
        // text.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString("[IBSERWER]\nARCH_PATH=/srv/kopie/łódź/\n").toUtf8());
        f.close();
        QCOMPARE(Konfig::load(KonfigReader::BackupProgram, dir.path()).archPath, QString("/srv/kopie/łódź/"));
    }

    void defaultsPerReader_data()
    {
        // The reader travels through the data table as an int and is cast back to KonfigReader in
        // the test.
        QTest::addColumn<int>("reader");
        QTest::addColumn<QString>("pathFile");
        QTest::addColumn<QString>("server");
        QTest::newRow("main program") << int(KonfigReader::MainProgram) << "STELMAR.IB"
                                      << "";
        // The automatic backup is the one reader here whose default server is the loopback
        // address; the other two start with no server.
        QTest::newRow("automatic backup") << int(KonfigReader::AutomaticBackup) << "firmafk.ib"
                                          << "127.0.0.1";
        QTest::newRow("backup program") << int(KonfigReader::BackupProgram) << "firmafk.ib"
                                        << "";
    }

    void defaultsPerReader()
    {
        QFETCH(int, reader);
        QFETCH(QString, pathFile);
        QFETCH(QString, server);
        QTemporaryDir workdir;
        bool existed = true;
        // The folder is empty, so each value comes from the defaults. existed starts as true to
        // prove that load clears it.
        const Konfig k = Konfig::load(KonfigReader(reader), workdir.path(), &existed);
        QVERIFY(!existed);
        QCOMPARE(k.path, m_home.path() + "/stelmar/" + pathFile);
        QCOMPARE(k.server, server);
        QCOMPARE(k.pathFk, QString());
        QCOMPARE(k.serverFk, QString());
        // The default archive folder ends with a slash, unlike the database path above.
        QCOMPARE(k.archPath, m_home.path() + "/stelmar/Archiwum/");
        QCOMPARE(k.archiwizer, QString("gbak"));
        QCOMPARE(k.user, QString("SYSDBA"));
    }

    void konfigFileWins()
    {
        QTemporaryDir workdir;
        QFile f(workdir.filePath("konfig.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[IBSERWER]\r\nPATH=/srv/crib/STELMAR.IB\r\nSERVER=magazyn\r\nPATH_FK=/srv/"
                "fk.ib\r\nSERVER_FK=ks\r\n");
        f.close();
        bool existed = false;
        // The four values in the file all differ from the main program's defaults, so none of the
        // checks below can pass by falling back to them.
        const Konfig k = Konfig::load(KonfigReader::MainProgram, workdir.path(), &existed);
        QVERIFY(existed);
        QCOMPARE(k.path, QString("/srv/crib/STELMAR.IB"));
        QCOMPARE(k.server, QString("magazyn"));
        QCOMPARE(k.pathFk, QString("/srv/fk.ib"));
        QCOMPARE(k.serverFk, QString("ks"));
    }

    void protocolChoice_data()
    {
        QTest::addColumn<QString>("server");
        // msg means that firebird.msg is in the working directory, ndfetw that the marker
        // ndfetw.dll is in the system directory; protocolProbeReadsTheFiles checks how the two are
        // found.
        QTest::addColumn<bool>("msg");
        QTest::addColumn<bool>("ndfetw");
        QTest::addColumn<QString>("expectedServer");
        QTest::addColumn<bool>("tcp");
        QTest::newRow("no server, no msg: local") << "" << false << false << "" << false;
        // Without msg the server setting decides: a name means TCP to that machine, an empty one a
        // local connection.
        QTest::newRow("server set, no msg: tcp to it") << "magazyn" << false << false << "magazyn" << true;
        // With msg the server setting no longer counts, and the marker alone chooses between local
        // and loopback.
        QTest::newRow("msg without marker: local, server dropped")
            << "magazyn" << true << false << "" << false;
        QTest::newRow("msg and marker: loopback whatever SERVER says")
            << "magazyn" << true << true << "127.0.0.1" << true;
        QTest::newRow("marker alone changes nothing") << "" << false << true << "" << false;
    }

    void protocolChoice()
    {
        QFETCH(QString, server);
        QFETCH(bool, msg);
        QFETCH(bool, ndfetw);
        QFETCH(QString, expectedServer);
        QFETCH(bool, tcp);
        Konfig k;
        k.server = server;
        k.path = "/srv/x.ib";
        const ConnectionTarget t = chooseMainTarget(k, ProtocolEnvironment{msg, ndfetw});
        QCOMPARE(t.server, expectedServer);
        QCOMPARE(t.tcp, tcp);
        // The choice of protocol does not touch the database path.
        QCOMPARE(t.path, QString("/srv/x.ib"));
    }

    void protocolProbeReadsTheFiles()
    {
        QTemporaryDir workdir, sysdir;
        // The variable moves the system directory to a temporary folder, so the result does not
        // depend on the machine.
        qputenv("STELMAR_SYSTEM_DIR", sysdir.path().toLocal8Bit());
        QCOMPARE(ProtocolEnvironment::probe(workdir.path()).firebirdMsgInWorkingDirectory, false);
        // Each unnamed QFile creates an empty file and closes it when the statement ends; the
        // probe asks for presence, not for content.
        QFile(workdir.filePath("firebird.msg")).open(QIODevice::WriteOnly);
        QFile(sysdir.filePath("ndfetw.dll")).open(QIODevice::WriteOnly);
        const auto env = ProtocolEnvironment::probe(workdir.path());
        QVERIFY(env.firebirdMsgInWorkingDirectory);
        QVERIFY(env.ndfetwInSystemDirectory);
        qunsetenv("STELMAR_SYSTEM_DIR");
    }

    void fkTarget()
    {
        Konfig k;
        k.pathFk = "/srv/fk.ib";
        // The FK connection depends on its own server setting alone: empty is local, a name is
        // TCP. No protocol environment is passed in, unlike for the main database.
        QCOMPARE(chooseFkTarget(k).tcp, false);
        k.serverFk = "ks";
        QCOMPARE(chooseFkTarget(k).tcp, true);
        QCOMPARE(chooseFkTarget(k).server, QString("ks"));
    }

    void readerPort_data()
    {
        QTest::addColumn<QString>("file"); // null: no workstation file
        QTest::addColumn<QString>("expected");
        QTest::newRow("no workstation file: company port") << QString() << "/dev/ttyS0";
        QTest::newRow("file with COM") << "[CZYTNIK]\nCOM=/dev/ttyUSB0\n"
                                       << "/dev/ttyUSB0";
        // Once the workstation file exists its word counts, even when it names no port: the
        // company port is used only when there is no file.
        QTest::newRow("file without COM: empty port") << "[CZYTNIK]\nINNE=1\n"
                                                      << "";
        QTest::newRow("empty file: empty port") << ""
                                                << "";
    }

    void readerPort()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("stanowisko.ini");
        // isNull and not isEmpty: the row "empty file" has text that is empty but not null, and it
        // must create a file of no bytes.
        if (!file.isNull()) {
            // f is closed at the end of this block, so its text is on disk before readerPort reads
            // it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.toUtf8());
        }
        // The namespace is spelled out because the test slot of the same name hides the function
        // inside the class.
        QCOMPARE(stelmar::readerPort("/dev/ttyS0", path), expected);
    }

    void workstationFileOverride()
    {
        qputenv("STELMAR_STANOWISKO_INI", "/tmp/x/stanowisko.ini");
        QCOMPARE(workstationFilePath(), QString("/tmp/x/stanowisko.ini"));
        qunsetenv("STELMAR_STANOWISKO_INI");
        QCOMPARE(workstationFilePath(), QString("/etc/stelmar/stanowisko.ini"));
    }

    void databasePasswordSources()
    {
        QTemporaryDir dir;
        Konfig k;
        // A variable left in the environment of the test run would otherwise supply the password
        // and spoil the first checks.
        qunsetenv("STELMAR_DB_PASSWORD");
        QCOMPARE(databasePassword(k), QString());
        k.passwordFile = dir.filePath("haslo");
        QString error;
        // A password file that is named but missing gives an empty password and a message with the
        // file's name.
        QCOMPARE(databasePassword(k, &error), QString());
        QVERIFY(error.contains("haslo"));
        QFile f(k.passwordFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("tajne hasło\nignored\n");
        f.close();
        // The message of the failed call is cleared, so that the check below speaks for this call
        // alone.
        error.clear();
        QCOMPARE(databasePassword(k, &error), QString("tajne hasło"));
        QVERIFY(error.isEmpty());
        qputenv("STELMAR_DB_PASSWORD", "z-env");
        // Here the variable wins over k.passwordFile, which still names a good file.
        // commandLinePassword has the opposite order for a file given to it.
        QCOMPARE(databasePassword(k), QString("z-env"));
        qunsetenv("STELMAR_DB_PASSWORD");
    }

    // The example in the README is what an administrator copies: every value must come out as
    // meant (values are verbatim, so a comment after a value would become part of it).
    void readmeExampleReadsAsMeant()
    {
        // STELMAR_SOURCE_DIR must lead to the source folder; without it the path is "/README.md"
        // and the test most likely stops at the open.
        QFile readme(qEnvironmentVariable("STELMAR_SOURCE_DIR") + "/README.md");
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll());
        QString block;
        // The two headings are searched for with the four blanks that indent code in the README.
        // [POCZTA] is not listed, because it is read along with the block it stands in.
        for (const char* section : {"    [IBSERWER]", "    [PROGRAM]"}) {
            const qsizetype start = text.indexOf(section);
            QVERIFY(start >= 0);
            for (const QString& line : text.mid(start).split('\n')) {
                // A block ends at the first line that is neither empty nor indented by four
                // blanks, which is where the prose goes on. Empty lines inside the example do not
                // end it.
                if (!line.startsWith("    ") && !line.isEmpty())
                    break;
                block += line.mid(4) + '\n';
            }
        }
        const IniFile ini = IniFile::fromText(block);
        QCOMPARE(ini.value("IBSERWER", "PATH"), QString("/srv/stelmar/STELMAR.IB"));
        QCOMPARE(ini.value("IBSERWER", "SERVER"), QString("magazyn-srv"));
        // An empty result fits both a missing key and one without a value; either way the example
        // sets no FK path.
        QCOMPARE(ini.value("IBSERWER", "PATH_FK"), QString());
        QCOMPARE(ini.value("IBSERWER", "USER"), QString("SYSDBA"));
        QCOMPARE(ini.value("IBSERWER", "HASLO_PLIK"), QString("/etc/stelmar/haslo-bazy"));
        QCOMPARE(ini.value("POCZTA", "SERWER"), QString("poczta.firma.pl"));
        QCOMPARE(ini.value("POCZTA", "PORT"), QString("25"));
        QCOMPARE(ini.value("POCZTA", "ADRES"), QString("pomoc@producent.pl"));
        QCOMPARE(ini.value("PROGRAM", "PODSTAWY"), QString("Podstawy_pracy_z_programem.pdf"));
        QCOMPARE(ini.value("PROGRAM", "STRONA_WWW"), QString("https://pomoc.example.pl"));
        // A value keeps a ';' that belongs to it.
        QCOMPARE(IniFile::fromText("[IBSERWER]\nPATH=/srv/a;b/STELMAR.IB\n").value("IBSERWER", "PATH"),
                 QString("/srv/a;b/STELMAR.IB"));
    }

    // konfig.ini saved by Notepad as "Unicode" (UTF-16 with a byte-order mark) or as UTF-8 with a
    // mark is read like any other.
    void unicodeFilesWithByteOrderMark_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = "[IBSERWER]\r\nPATH=/srv/łódź/STELMAR.IB\r\nSERVER=magazyn-srv\r\n";
        QByteArray le("\xFF\xFE");
        QByteArray be("\xFE\xFF");
        for (const QChar c : text) {
            // UTF-16 LE stores the low byte first, BE the high byte: 'ł' is U+0142, so le gets 42
            // 01 and be gets 01 42.
            le += char(c.unicode() & 0xFF);
            le += char(c.unicode() >> 8);
            be += char(c.unicode() >> 8);
            be += char(c.unicode() & 0xFF);
        }
        QTest::newRow("utf-16 le") << le;
        QTest::newRow("utf-16 be") << be;
        // The mark has to be dropped before parsing, or the first line would not start with '['
        // and the section would be lost.
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }

    void unicodeFilesWithByteOrderMark()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QFile f(dir.filePath("konfig.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        bool existed = false;
        QString error;
        const Konfig k = Konfig::load(KonfigReader::MainProgram, dir.path(), &existed, &error);
        QVERIFY(existed);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(k.path, QString("/srv/łódź/STELMAR.IB"));
        QCOMPARE(k.server, QString("magazyn-srv"));
    }

    // Files that cannot be a real konfig.ini are refused with a message, never read silently as
    // defaults, never read without end.
    void unusableFilesRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected"); // part of the message
        // The message counts lines from 1, and the NUL stands in the PATH line, the second one.
        QTest::newRow("nul in a value") << "nul"
                                        << "NUL w wierszu 2";
        // In UTF-16 each ASCII character carries a zero byte, so without a mark to announce the
        // encoding the text is refused for its NULs.
        QTest::newRow("utf-16 without a mark") << "utf16-nomark"
                                               << "NUL";
        // The file is 2 MB of ';', which would be one harmless comment line, so its size is the
        // only reason to refuse it.
        QTest::newRow("larger than 1 MB") << "large"
                                          << "za duży";
        // /dev/zero has no end, so it has to be refused by its type and not after reading it all.
        QTest::newRow("link to /dev/zero") << "devzero"
                                           << "nie jest zwykłym plikiem";
        // A plain open of a fifo for reading waits until someone writes to it. Nobody does here,
        // so the type has to be checked without such a wait.
        QTest::newRow("fifo") << "fifo"
                              << "nie jest zwykłym plikiem";
        QTest::newRow("folder") << "folder"
                                << "nie jest zwykłym plikiem";
    }

    void unusableFilesRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("konfig.ini");
        QFile f(path);
        if (kind == "nul" || kind == "utf16-nomark" || kind == "large") {
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The byte counts are given because a NUL would end a plain C string. The first part
            // is 22 bytes: 10 for the heading, 1 for the newline, 11 for "PATH=/srv/a". The UTF-16
            // text is five characters of two bytes each, so 10.
            if (kind == "nul")
                f.write(QByteArray("[IBSERWER]\nPATH=/srv/a", 22) + QByteArray(1, '\0') +
                        "/b.fdb\nSERVER=x\n");
            else if (kind == "utf16-nomark")
                f.write(QByteArray("[\0I\0B\0]\0\n\0", 10));
            else
                f.write(QByteArray(2 * 1024 * 1024, ';'));
            f.close();
        } else if (kind == "devzero") {
            QVERIFY(QFile::link("/dev/zero", path));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QVERIFY(QDir(dir.path()).mkdir("konfig.ini"));
        }
        bool existed = false;
        QString error;
        const Konfig k = Konfig::load(KonfigReader::MainProgram, dir.path(), &existed, &error);
        // Something is there under that name, so existed is true even for a folder. A caller can
        // thus tell a refused file, which sets error, from a missing one, which simply means
        // defaults.
        QVERIFY(existed);
        QVERIFY2(error.contains(expected), qPrintable(error));
        QVERIFY(error.contains("konfig.ini"));
        QCOMPARE(k.server, QString()); // the defaults, which the program does not use then
    }

    // The first line of the password file, never more: a device or an endless pipe is an error, not
    // a hang; a NUL is bad input; a file others may read gets a warning.
    void passwordFileReading_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("warning");
        // A kind that starts with 0 is the octal mode of the file, one that starts with '/' is a
        // path used as it is, and the others name a special content or case.
        QTest::newRow("private file") << "0600"
                                      << "tajne hasło"
                                      << "" << false;
        QTest::newRow("readable by others") << "0644"
                                            << "tajne hasło"
                                            << "" << true;
        // Read access for the group is enough for the warning. The password is still returned, as
        // a warning is not an error.
        QTest::newRow("readable by the group") << "0640"
                                               << "tajne hasło"
                                               << "" << true;
        QTest::newRow("crlf") << "crlf"
                              << "tajne"
                              << "" << false;
        // The device never delivers a line end, so the limit of 1024 is what stops the reading.
        QTest::newRow("/dev/zero") << "/dev/zero"
                                   << ""
                                   << "dłuższy niż 1024" << false;
        // The result is empty and not "taj": a password is not cut at the NUL and then used.
        QTest::newRow("nul in the line") << "nul"
                                         << ""
                                         << "NUL" << false;
        QTest::newRow("missing") << "missing"
                                 << ""
                                 << "haslo" << false;
    }

    void passwordFileReading()
    {
        QFETCH(QString, kind);
        QFETCH(QString, password);
        QFETCH(QString, error);
        QFETCH(bool, warning);
        QTemporaryDir dir;
        QString path = dir.filePath("haslo");
        if (kind.startsWith('/')) {
            path = kind;
        } else if (kind != "missing") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // "taj\0ne\n" is written with its length of 7 bytes, as the NUL would otherwise end it
            // after three.
            if (kind == "crlf")
                f.write("tajne\r\nnext\r\n");
            else if (kind == "nul")
                f.write(QByteArray("taj\0ne\n", 7));
            else
                f.write("tajne hasło\nignored\n");
            f.close();
            // "0640" read in base 8 is the mode 0640. The kinds without a mode get 0600, so no
            // warning is expected for them. The mode is set by chmod because the one a new file
            // gets depends on the umask.
            const int mode = kind.startsWith('0') ? kind.toInt(nullptr, 8) : 0600;
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        }
        QString gotError;
        QString gotWarning;
        QCOMPARE(readPasswordFile(path, &gotError, &gotWarning), password);
        // An empty expected text means that there must be no error at all. It needs its own
        // branch, since contains("") is true for any message.
        QVERIFY2(error.isEmpty() ? gotError.isEmpty() : gotError.contains(error), qPrintable(gotError));
        QCOMPARE(!gotWarning.isEmpty(), warning);
        if (warning)
            QVERIFY(gotWarning.contains("chmod 600"));
    }

    // An explicit password file wins over $STELMAR_DB_PASSWORD; without one the variable is used.
    void explicitPasswordFileWins()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("haslo");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("z-pliku\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // Both sources are set at the same time, so the first result shows which one wins.
        qputenv("STELMAR_DB_PASSWORD", "z-env");
        QString error;
        QCOMPARE(commandLinePassword(path, &error), QString("z-pliku"));
        QVERIFY(error.isEmpty());
        // An empty path means that no file was given, and the variable from above is used. Once it
        // is unset as well, the password is empty.
        QCOMPARE(commandLinePassword(QString(), &error), QString("z-env"));
        qunsetenv("STELMAR_DB_PASSWORD");
        QCOMPARE(commandLinePassword(QString(), &error), QString());
    }

private:
    // Lives as long as the test object, so the path in XDG_DATA_HOME stays valid through all
    // tests; the folder is removed with the object.
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestKonfig)
#include "tst_konfig.moc"
