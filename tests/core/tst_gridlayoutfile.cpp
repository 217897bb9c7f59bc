/*
 * Checks a text format that keeps grid column layouts in sections, and the file names under which
 * each login's layouts are stored. A section opens with "screen/grid", closes with
 * "end/screen/grid", and holds three lines per column: field, position, width. The first tests
 * stay in memory and go through setSection, toText, fromText and section; the later ones turn
 * logins into file names and run save and load in temporary folders. Slots ending in _data feed
 * rows to the slot of the same name, which Qt Test runs once per row. The tests share no state, so
 * their order does not matter.
 */
#include "core/app/gridlayoutfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;

class TestGridLayoutFile : public QObject
{
    Q_OBJECT

private slots:
    void writesTheSectionFormat()
    {
        GridLayoutFile file;
        file.setSection("frmWyd", "grWyd", {{"NR", 0, 60}, {"DATA", 1, 80}});
        // Columns are written in the order given, and the closing line ends with a newline too.
        QCOMPARE(file.toText(), QString("frmWyd/grWyd\nNR\n0\n60\nDATA\n1\n80\nend/frmWyd/grWyd\n"));
    }

    void readsSections_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("fields"); // field:position:width

        QTest::newRow("one section") << "frmWyd/grWyd\nNR\n0\n60\nDATA\n1\n80\nend/frmWyd/grWyd\n"
                                     << true << QStringList{"NR:0:60", "DATA:1:80"};
        // The wanted section comes second, so the lookup has to pass over a whole other section.
        // Its lines end in CRLF: a "\r" left in place would spoil both the heading and the number
        // in "60\r".
        QTest::newRow("crlf, among others")
            << "frmX/grX\nA\n0\n10\nend/frmX/grX\r\nfrmWyd/grWyd\r\nNR\r\n0\r\n60\r\nend/frmWyd/grWyd\r\n"
            << true << QStringList{"NR:0:60"};
        // An empty section is found and has no columns, which is a different answer from a section
        // that is not there.
        QTest::newRow("empty section") << "frmWyd/grWyd\nend/frmWyd/grWyd\n" << true << QStringList{};
        // Without its end line a section counts as missing, even though the column in it is
        // complete.
        QTest::newRow("no end line") << "frmWyd/grWyd\nNR\n0\n60\n" << false << QStringList{};
        // An end line closes a section when it comes after the heading; here it stands before, so
        // the section stays open and is not found.
        QTest::newRow("end only before start") << "end/frmWyd/grWyd\nfrmWyd/grWyd\nNR\n0\n60\n"
                                               << false << QStringList{};
        // grWydp begins with grWyd, so headings must be compared as whole lines, not by prefix.
        QTest::newRow("other grid of the screen") << "frmWyd/grWydp\nNR\n0\n60\nend/frmWyd/grWydp\n"
                                                  << false << QStringList{};
        // Lines are taken in threes: NR, x, 60 is dropped as a group because x is no number, and
        // reading goes on in step with DATA, 1, 80.
        QTest::newRow("bad numbers skipped") << "frmWyd/grWyd\nNR\nx\n60\nDATA\n1\n80\nend/frmWyd/grWyd\n"
                                             << true << QStringList{"DATA:1:80"};
        // DATA has a position but no width. The end line must not be taken for the missing third
        // line, so the two leftover lines are dropped and NR stays.
        QTest::newRow("a trailing incomplete column")
            << "frmWyd/grWyd\nNR\n0\n60\nDATA\n1\nend/frmWyd/grWyd\n"
            << true << QStringList{"NR:0:60"};
    }

    void readsSections()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        QFETCH(QStringList, fields);
        const auto section = GridLayoutFile::fromText(text).section("frmWyd", "grWyd");
        QCOMPARE(section.has_value(), found);
        // A row that expects no section is already decided by the comparison above, and
        // dereferencing the empty optional below would be undefined.
        if (!section)
            return;
        QStringList got;
        // Each column becomes one string such as "NR:0:60", so a single list comparison covers the
        // three values and the order of the columns.
        for (const GridColumnLayout& c : *section)
            got << QString("%1:%2:%3").arg(c.field).arg(c.position).arg(c.width);
        QCOMPARE(got, fields);
    }

    // Saving a grid again replaces its section (moved to the end) and keeps every other section.
    void sectionSavedTwiceLeavesOne()
    {
        GridLayoutFile file;
        file.setSection("frmWyd", "grWyd", {{"NR", 0, 60}});
        file.setSection("frmToolCard", "grNarz", {{"INDEKS", 0, 90}});
        file.setSection("frmWyd", "grWyd", {{"DATA", 0, 70}, {"NR", 1, 65}});
        // count compares whole lines, so the end line, which contains the same text, does not add
        // to the heading's count.
        QCOMPARE(file.lines().count("frmWyd/grWyd"), 1);
        QCOMPARE(file.lines().count("end/frmWyd/grWyd"), 1);
        QCOMPARE(file.toText(), QString("frmToolCard/grNarz\nINDEKS\n0\n90\nend/frmToolCard/grNarz\n"
                                        "frmWyd/grWyd\nDATA\n0\n70\nNR\n1\n65\nend/frmWyd/grWyd\n"));
        const auto wyd = file.section("frmWyd", "grWyd");
        QVERIFY(wyd);
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into several macro arguments.
        QCOMPARE(*wyd, (QList<GridColumnLayout>{{"DATA", 0, 70}, {"NR", 1, 65}}));
    }

    // A stray end line left by a damaged file is not taken for the end of a section: the section
    // written after it is replaced and read back as usual.
    void strayEndLineIsLeftAlone()
    {
        GridLayoutFile file = GridLayoutFile::fromText("end/frmWyd/grWyd\nzzz\n");
        file.setSection("frmWyd", "grWyd", {{"NR", 0, 60}});
        // The second call has to pair the heading with the end line that follows it. Pairing it
        // with the stray line at the top would leave the old section with width 60 in place or cut
        // the wrong lines.
        file.setSection("frmWyd", "grWyd", {{"NR", 0, 61}});
        QCOMPARE(file.lines().first(), QString("end/frmWyd/grWyd"));
        QCOMPARE(file.lines().count("frmWyd/grWyd"), 1);
        const auto section = file.section("frmWyd", "grWyd");
        QVERIFY(section);
        QCOMPARE(*section, (QList<GridColumnLayout>{{"NR", 0, 61}}));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("name");
        // Ordinary logins keep the names their files always had.
        QTest::newRow("plain") << "KOWALSKI"
                               << "KOWALSKI_okna";
        QTest::newRow("underscore, digits") << "JAN_K2"
                                            << "JAN_K2_okna";
        // Letters outside ASCII, a dot and a blank pass unchanged as long as the dot or blank is
        // not at an end of the login.
        QTest::newRow("polish letters, dot, inner blank") << "ŁUKASZ.Ż A"
                                                          << "ŁUKASZ.Ż A_okna";
        // Blanks at the end are cut before the name is built, so "NOWAK  " and "NOWAK" share one
        // file.
        QTest::newRow("trailing blanks") << "NOWAK  "
                                         << "NOWAK_okna";
        // Anything else is encoded, so the file stays in its folder and never meets another's.
        QTest::newRow("leading blank") << " NOWAK"
                                       << "%20NOWAK_okna";
        // Of the two dots only the first is encoded, which is enough to keep the name from
        // starting with a dot. Both slashes become %2F, so the result is one file name and not a
        // path.
        QTest::newRow("slash stays in the folder") << "../x/y"
                                                   << "%2E.%2Fx%2Fy_okna";
        QTest::newRow("slash") << "a/b"
                               << "a%2Fb_okna";
        QTest::newRow("backslash") << "a\\b"
                                   << "a%5Cb_okna";
        // The percent sign itself becomes %25. Left as it is, this login would get a%2Fb_okna, the
        // name that belongs to "a/b" above.
        QTest::newRow("percent") << "a%2Fb"
                                 << "a%252Fb_okna";
        // The NUL is added as a QChar because a string literal converted to QString would end at
        // it.
        QTest::newRow("nul") << QString("a") + QChar(0) + "b"
                             << "a%00b_okna";
    }

    void fileNames()
    {
        QFETCH(QString, login);
        QFETCH(QString, name);
        QCOMPARE(GridLayoutFile::fileNameFor(login), name);
        // Decoding gives back the login without its trailing blanks, and only those:
        // QString::trimmed would also take the blank in front of " NOWAK", which the name keeps as
        // %20.
        QString trimmed = login;
        while (trimmed.endsWith(' '))
            trimmed.chop(1);
        QCOMPARE(GridLayoutFile::decodeLogin(GridLayoutFile::encodeLogin(login)), trimmed);
    }

    // Logins that differ never share a file.
    void differentLoginsDifferentFiles()
    {
        // The list holds pairs that a careless encoding would merge: "a/b" with "a%2Fb", ".a" with
        // "%2Ea", and "a_b" with "A_B", which differ in case alone.
        const QStringList logins{"a/b", "a\\b", "a_b", "a%2Fb", "a%5Cb", "a b", "a:b", "A_B", ".a", "%2Ea"};
        QSet<QString> names;
        for (const QString& login : logins)
            names.insert(GridLayoutFile::fileNameFor(login));
        QCOMPARE(names.size(), logins.size());
        for (const QString& name : names)
            QVERIFY2(!name.contains('/') && !name.contains('\\') && !name.startsWith('.'), qPrintable(name));
    }

    // A symbolic link planted under the operator's file name is replaced by the file, and the file
    // it pointed at keeps its content; nor is the link read.
    void plantedLinkIsNotFollowed()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString victim = dir.filePath("victim.txt");
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("frmX/grX\nSECRET\n0\n10\nend/frmX/grX\n");
        v.close();
        const QString path = dir.filePath(GridLayoutFile::fileNameFor("KOWAL"));
        QVERIFY(QFile::link(victim, path));

        // The flag starts as true, so load has to clear it: a link counts as no file, although its
        // target exists and can be read.
        bool existed = true;
        QVERIFY(GridLayoutFile::load(path, &existed).isEmpty());
        QVERIFY(!existed);

        GridLayoutFile file;
        file.setSection("frmWyd", "grWyd", {{"NR", 0, 60}});
        QString error;
        QVERIFY2(file.save(path, &error), qPrintable(error));
        QVERIFY(!QFileInfo(path).isSymLink());
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("frmX/grX\nSECRET\n0\n10\nend/frmX/grX\n"));
        v.close();
        const auto section = GridLayoutFile::load(path).section("frmWyd", "grWyd");
        QVERIFY(section);
        QCOMPARE(*section, (QList<GridColumnLayout>{{"NR", 0, 60}}));
        // The two entries are victim.txt and the operator's file. QDir::Hidden and QDir::System
        // make a leftover count even if its name starts with a dot or it is a special file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(),
                 2); // no temporary left
    }

    // Two operators on one workstation keep separate files; a missing file reads as empty.
    void twoOperatorsSaveAndLoad()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString a = QDir(dir.path()).filePath(GridLayoutFile::fileNameFor("ADAM"));
        const QString b = QDir(dir.path()).filePath(GridLayoutFile::fileNameFor("BEATA"));
        bool existed = true;
        QVERIFY(GridLayoutFile::load(a, &existed).isEmpty());
        QVERIFY(!existed);

        GridLayoutFile fa;
        fa.setSection("frmWyd", "grWyd", {{"NR", 0, 60}});
        QVERIFY(fa.save(a));
        GridLayoutFile fb;
        // Both operators save the same screen and grid, so a mix-up of the files would show in the
        // columns read back.
        fb.setSection("frmWyd", "grWyd", {{"DATA", 0, 99}});
        QVERIFY(fb.save(b));

        // existed was false after the load before the save, so this call must set it to true.
        const auto ra = GridLayoutFile::load(a, &existed).section("frmWyd", "grWyd");
        QVERIFY(existed);
        const auto rb = GridLayoutFile::load(b).section("frmWyd", "grWyd");
        QVERIFY(ra && rb);
        QCOMPARE(*ra, (QList<GridColumnLayout>{{"NR", 0, 60}}));
        QCOMPARE(*rb, (QList<GridColumnLayout>{{"DATA", 0, 99}}));
    }

    void unwritableFileReportsError()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        GridLayoutFile file;
        file.setSection("a", "b", {});
        QString error;
        // The folder does not exist and save must not create it; the failure is reported by the
        // return value together with a message.
        QVERIFY(!file.save(QDir(dir.path()).filePath("missing-folder/x_okna"), &error));
        QVERIFY(!error.isEmpty());
    }
};

// The class is defined in a .cpp file, so the moc output that Q_OBJECT needs is included after it.
QTEST_MAIN(TestGridLayoutFile)
#include "tst_gridlayoutfile.moc"
