#include "core/app/inifile.h"
#include "core/app/konfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;

class TestKonfig : public QObject
{
    Q_OBJECT

private slots:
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
        QTest::newRow("crlf and blanks") << "[IBSERWER]\r\n  PATH = /srv/a.ib  \r\n"
                                         << "IBSERWER"
                                         << "PATH"
                                         << "/srv/a.ib" << true;
        QTest::newRow("case-insensitive names") << "[ibserwer]\npath=x\n"
                                                << "IBSERWER"
                                                << "PATH"
                                                << "x" << true;
        QTest::newRow("backslashes kept") << "[IBSERWER]\nARCH_PATH=c:\\interbase\\bazy\\Archiwum\\\n"
                                          << "IBSERWER"
                                          << "ARCH_PATH"
                                          << "c:\\interbase\\bazy\\Archiwum\\" << true;
        QTest::newRow("garbage lines ignored")
            << "%%%\n[IBSERWER]\nthis is no key\n=nokey\nSERVER=db1\n\x01\x02\n"
            << "IBSERWER"
            << "SERVER"
            << "db1" << true;
        QTest::newRow("comments") << "[IBSERWER]\n;PATH=old\n#PATH=older\nPATH=new\n"
                                  << "IBSERWER"
                                  << "PATH"
                                  << "new" << true;
        QTest::newRow("other section") << "[INNA]\nPATH=x\n[IBSERWER]\n"
                                       << "IBSERWER"
                                       << "PATH"
                                       << "" << false;
        QTest::newRow("empty value is present") << "[IBSERWER]\nPATH_FK=\n"
                                                << "IBSERWER"
                                                << "PATH_FK"
                                                << "" << true;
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
        ini.setValue("IBSERWER", "ARCH_PATH", "/new/");
        ini.setValue("IBSERWER", "SERVER", "db1");
        ini.setValue("NOWA", "K", "v");
        const IniFile back = IniFile::fromText(ini.toText());
        QCOMPARE(back.value("IBSERWER", "ARCH_PATH"), QString("/new/"));
        QCOMPARE(back.value("IBSERWER", "SERVER"), QString("db1"));
        QCOMPARE(back.value("IBSERWER", "PATH"), QString("c:\\x\\y.ib"));
        QCOMPARE(back.value("INNA", "A"), QString("1"));
        QCOMPARE(back.value("NOWA", "K"), QString("v"));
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
        f.write("[IBSERWER]\r\nARCH_PATH=/srv/kopie/\xb3\xf3"
                "d\x9f/\r\n"); // "łódź" in CP1250
        f.close();
        QCOMPARE(Konfig::load(KonfigReader::BackupProgram, dir.path()).archPath, QString("/srv/kopie/łódź/"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString("[IBSERWER]\nARCH_PATH=/srv/kopie/łódź/\n").toUtf8());
        f.close();
        QCOMPARE(Konfig::load(KonfigReader::BackupProgram, dir.path()).archPath, QString("/srv/kopie/łódź/"));
    }

    void defaultsPerReader_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<QString>("pathFile");
        QTest::addColumn<QString>("server");
        QTest::newRow("main program") << int(KonfigReader::MainProgram) << "STELMAR.IB"
                                      << "";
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
        const Konfig k = Konfig::load(KonfigReader(reader), workdir.path(), &existed);
        QVERIFY(!existed);
        QCOMPARE(k.path, m_home.path() + "/stelmar/" + pathFile);
        QCOMPARE(k.server, server);
        QCOMPARE(k.pathFk, QString());
        QCOMPARE(k.serverFk, QString());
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
        QTest::addColumn<bool>("msg");
        QTest::addColumn<bool>("ndfetw");
        QTest::addColumn<QString>("expectedServer");
        QTest::addColumn<bool>("tcp");
        QTest::newRow("no server, no msg: local") << "" << false << false << "" << false;
        QTest::newRow("server set, no msg: tcp to it") << "magazyn" << false << false << "magazyn" << true;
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
        QCOMPARE(t.path, QString("/srv/x.ib"));
    }

    void protocolProbeReadsTheFiles()
    {
        QTemporaryDir workdir, sysdir;
        qputenv("STELMAR_SYSTEM_DIR", sysdir.path().toLocal8Bit());
        QCOMPARE(ProtocolEnvironment::probe(workdir.path()).firebirdMsgInWorkingDirectory, false);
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
        if (!file.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.toUtf8());
        }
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
        qunsetenv("STELMAR_DB_PASSWORD");
        QCOMPARE(databasePassword(k), QString());
        k.passwordFile = dir.filePath("haslo");
        QString error;
        QCOMPARE(databasePassword(k, &error), QString());
        QVERIFY(error.contains("haslo"));
        QFile f(k.passwordFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("tajne hasło\nignored\n");
        f.close();
        error.clear();
        QCOMPARE(databasePassword(k, &error), QString("tajne hasło"));
        QVERIFY(error.isEmpty());
        qputenv("STELMAR_DB_PASSWORD", "z-env");
        QCOMPARE(databasePassword(k), QString("z-env"));
        qunsetenv("STELMAR_DB_PASSWORD");
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestKonfig)
#include "tst_konfig.moc"
