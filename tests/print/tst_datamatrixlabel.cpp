/*
 * Checks the tool label from its printer bytes to the command that sends it, and the choice of
 * card label layout by company name. The command tests follow one path: splitCommandLine cuts the
 * text into words, startLabelPrinterCommand starts the program in a given folder, and trouble is
 * told in one of two ways. What is known at the start is returned as a text, while a failure of
 * the running program arrives later through the callback. Those tests therefore keep the event
 * loop turning with QTRY_VERIFY or qWait before they look at the result.
 */
#include "core/app/terminationsignals.h"
#include "print/tools/datamatrixlabel.h"
#include "print/tools/toollabels.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;
using namespace stelmar::print;

// Needed to keep a CardLabelLayout in the table of layoutByCompanyName_data.
Q_DECLARE_METATYPE(stelmar::print::CardLabelLayout)

class TestDataMatrixLabel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots. A child process inherits the signal mask, so
    // without this call childGetsSignalsBack would pass even if nothing restored the mask.
    void initTestCase()
    {
        // As the program does: every child must get SIGINT and SIGTERM back.
        terminationsignals::block();
    }

    void dplBytes_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        // The barcode as it goes into the label: at most its first ten characters, so 123456789012
        // gives 1234567890.
        QTest::addColumn<QByteArray>("line5");
        // Name, blank and description are joined and cut into pieces of 16 characters. The 40
        // characters of the first row give 16, 16 and 8, and the cuts may fall inside a word or
        // number, as in "DIN 3" and "38".
        QTest::addColumn<QByteArray>("text1");
        QTest::addColumn<QByteArray>("text2");
        QTest::addColumn<QByteArray>("text3");
        // "WIERTŁO KRĘTE FI 8,5" + blank + "HSS-E DIN 338 TYP N": 40 characters, Ł = A3, Ę = CA in WIN1250.
        QTest::newRow("40 characters, 12-digit barcode")
            << "123456789012" << QStringLiteral("WIERTŁO KRĘTE FI 8,5") << "HSS-E DIN 338 TYP N"
            << QByteArray("1234567890") << QByteArray("WIERT\xA3O KR\xCATE FI")
            << QByteArray(" 8,5 HSS-E DIN 3") << QByteArray("38 TYP N");
        QTest::newRow("short text") << "0000012345"
                                    << "FREZ"
                                    << "fi 10" << QByteArray("0000012345") << QByteArray("FREZ fi 10")
                                    << QByteArray() << QByteArray();
        // 30 + 1 + 30 makes 61 characters, but three lines hold 48. The second line takes the last
        // 14 A, the blank and one b, the third takes 16 b, and the remaining 13 are dropped.
        QTest::newRow("48 characters and more")
            << "0000000001" << QString(30, u'A') << QString(30, u'b') << QByteArray("0000000001")
            << QByteArray(16, 'A') << QByteArray(14, 'A') + " b" << QByteArray(16, 'b');
        // A line break typed into the description cannot end the printer's command line.
        QTest::newRow("control characters") << "0000000002"
                                            << "KLUCZ"
                                            << "12\r\nE\x02X" << QByteArray("0000000002")
                                            << QByteArray("KLUCZ 12  E X") << QByteArray() << QByteArray();
        // A character that WIN1250 lacks becomes a question mark. The blank after the name is
        // there even though the description is empty.
        QTest::newRow("outside WIN1250")
            << "0000000003" << QStringLiteral("FREZ ø10") << QString() << QByteArray("0000000003")
            << QByteArray("FREZ ?10 ") << QByteArray() << QByteArray();
    }

    void dplBytes()
    {
        QFETCH(QString, barcode);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QByteArray, line5);
        QFETCH(QByteArray, text1);
        QFETCH(QByteArray, text2);
        QFETCH(QByteArray, text3);
        // The stream is compared whole, byte for byte. All three text records are sent even when
        // they have no text: for "short text" the last two end right after P007P007. Every line
        // ends in CR LF.
        const QByteArray expected = QByteArray("\x02m\r\n"
                                               "\x02L\r\n"
                                               "D11\r\n"
                                               "\x02m\r\n"
                                               "1W1c66000000000202000000000") +
                                    line5 + "\r\n1911S9900400100P007P007" + text1 +
                                    "\r\n1911S9900200100P007P007" + text2 + "\r\n1911S9900000100P007P007" +
                                    text3 + "\r\nE\r\n";
        QCOMPARE(dataMatrixLabel(barcode, name, description), expected);
    }

    void layoutByCompanyName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<CardLabelLayout>("layout");
        // The name is searched for known words in a fixed order: Velbrix first, then Hobrin Trade,
        // then Olkam. Their position in the name doesn't count, so "Olkam - Velbrix" still gives
        // Brother. Without a match the layout is Clp621.
        QTest::newRow("Velbrix") << "Velbrix Sp. z o.o." << CardLabelLayout::Brother;
        QTest::newRow("Hobrin Trade") << "P.H. Hobrin Trade" << CardLabelLayout::HobrinTrade;
        QTest::newRow("Olkam") << "Olkam S.A." << CardLabelLayout::Dxr;
        QTest::newRow("Olkam and Velbrix") << "Olkam - Velbrix" << CardLabelLayout::Brother;
        QTest::newRow("Hobrin Trade and Olkam") << "Olkam Hobrin Trade" << CardLabelLayout::HobrinTrade;
        QTest::newRow("all three") << "Olkam Hobrin Trade Velbrix" << CardLabelLayout::Brother;
        // The search respects letter case, so neither word is found here.
        QTest::newRow("lower case") << "velbrix olkam" << CardLabelLayout::Clp621;
        // Two blanks between the words: the name is not normalised before the search, so this
        // isn't a match.
        QTest::newRow("Hobrin alone") << "Hobrin  Trade" << CardLabelLayout::Clp621;
        QTest::newRow("other") << "Zakłady Mechaniczne" << CardLabelLayout::Clp621;
        QTest::newRow("empty") << "" << CardLabelLayout::Clp621;
    }

    void layoutByCompanyName()
    {
        QFETCH(QString, name);
        QFETCH(CardLabelLayout, layout);
        QCOMPARE(cardLabelLayout(name), layout);
    }

    void splitsLikeAShell_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("words"); // {"<unclosed>"}: refused
        QTest::newRow("plain") << "lp -d ETYKIETY -o raw dmkod.prn"
                               << QStringList{"lp", "-d", "ETYKIETY", "-o", "raw", "dmkod.prn"};
        QTest::newRow("blanks around") << "  lp   dmkod.prn  " << QStringList{"lp", "dmkod.prn"};
        // Inside single quotes nothing is special, so the double quotes, $1 and > reach sh as one
        // untouched word.
        QTest::newRow("single quotes")
            << "sh -c 'cat \"$1\" > /dev/usb/lp0'" << QStringList{"sh", "-c", "cat \"$1\" > /dev/usb/lp0"};
        // Inside double quotes a backslash protects a quote or another backslash and disappears
        // itself.
        QTest::newRow("double quotes") << "lp -d \"Etykiety 2\" -t \"a \\\"b\\\" \\\\\""
                                       << QStringList{"lp", "-d", "Etykiety 2", "-t", "a \"b\" \\"};
        QTest::newRow("backslash") << "lp Etykiety\\ 2 a\\;b" << QStringList{"lp", "Etykiety 2", "a;b"};
        // Quoted and bare pieces that touch form one word, and a pair of quotes with nothing
        // inside still counts as an empty word.
        QTest::newRow("joined quotes") << "x'a b'\"c\"d ''" << QStringList{"xa bcd", ""};
        // No words, yet ok is true: splitting doesn't treat an empty command as an error.
        // startLabelPrinterCommand refuses it, as commandRefused shows.
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("unclosed single") << "lp 'dmkod.prn" << QStringList{"<unclosed>"};
        QTest::newRow("unclosed double") << "lp \"dmkod.prn" << QStringList{"<unclosed>"};
    }

    void splitsLikeAShell()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, words);
        bool ok = false;
        const QStringList split = splitCommandLine(command, &ok);
        if (words == QStringList{"<unclosed>"}) {
            QVERIFY(!ok);
            // A refused command gives no words at all, not even the ones before the open quote.
            QVERIFY(split.isEmpty());
        } else {
            QVERIFY(ok);
            QCOMPARE(split, words);
        }
    }

    // Run in the folder, without a shell: ";", quotes and "$HOME" reach the program as they are.
    void commandWithoutShell()
    {
        QTemporaryDir dir;
        QString failure;
        const QString error =
            startLabelPrinterCommand(QStringLiteral("touch \"a;b c\" $HOME x|y"), dir.path(),
                                     [&failure](const QString& m) { failure = m; });
        QCOMPARE(error, QString());
        // The program runs on after the start returns, so its files must be waited for. touch
        // creates them in the order of its arguments, so once the last one exists the other two do
        // as well.
        QTRY_VERIFY(QFile::exists(dir.filePath("x|y")));
        QVERIFY(QFile::exists(dir.filePath("a;b c")));
        QVERIFY(QFile::exists(dir.filePath("$HOME")));
        // Gives the end of the process time to be reported, so a failure callback that comes late
        // is still noticed.
        QTest::qWait(50);
        QCOMPARE(failure, QString());
    }

    // The child may be stopped by SIGINT and SIGTERM although this process blocks them. (grep itself,
    // not through sh: dash clears the mask it inherits. The missing file makes it fail, so its output
    // comes back in the message.)
    void childGetsSignalsBack()
    {
        QTemporaryDir dir;
        QString failure;
        const QString error =
            startLabelPrinterCommand(QStringLiteral("grep SigBlk /proc/self/status brak-pliku"), dir.path(),
                                     [&failure](const QString& m) { failure = m; });
        QCOMPARE(error, QString());
        // failure is captured by reference, so the test must not return before the callback has
        // run.
        QTRY_VERIFY(!failure.isEmpty());
        const QRegularExpressionMatch m = QRegularExpression("SigBlk:\\s*([0-9a-f]+)").match(failure);
        QVERIFY2(m.hasMatch(), qPrintable(failure));
        const qulonglong mask = m.captured(1).toULongLong(nullptr, 16);
        // Signal n is bit n - 1 of the mask: SIGINT (2) is 0x2 and SIGTERM (15) is 0x4000. Only
        // these two are tested, as the environment may have blocked others.
        QCOMPARE(mask & ((1ull << (2 - 1)) | (1ull << (15 - 1))), 0ull);
    }

    void commandRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "  "
                               << "Nie podano polecenia";
        QTest::newRow("unknown program") << "nie-ma-takiej-drukarki-etykiet dmkod.prn"
                                         << "Nie znaleziono programu „nie-ma-takiej-drukarki-etykiet”";
        QTest::newRow("unclosed quote")
            << "lp 'dmkod.prn"
            << "Polecenie drukarki etykiet „lp 'dmkod.prn” ma niezamknięty cudzysłów";
        // A program given with a path gets a different message from a bare name that isn't found.
        QTest::newRow("path that is not there") << "./brak/wyslij.sh dmkod.prn"
                                                << "Nie można uruchomić polecenia „./brak/wyslij.sh”";
    }

    void commandRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, message);
        QTemporaryDir dir;
        bool called = false;
        const QString error =
            startLabelPrinterCommand(command, dir.path(), [&called](const QString&) { called = true; });
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QTest::qWait(50);
        // A refusal is told once, by the returned text; the callback must stay silent.
        QVERIFY(!called);
    }

    void commandFails()
    {
        QTemporaryDir dir;
        QString failure;
        const QString error =
            startLabelPrinterCommand(QStringLiteral("sh -c 'echo brak drukarki ETYKIETY; exit 3'"),
                                     dir.path(), [&failure](const QString& m) { failure = m; });
        // The start itself succeeded, so nothing is returned, and exit code 3 with the program's
        // output comes through the callback.
        QCOMPARE(error, QString());
        QTRY_VERIFY(!failure.isEmpty());
        QVERIFY2(failure.contains(QStringLiteral("kod wyjścia 3")), qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("brak drukarki ETYKIETY")), qPrintable(failure));
    }
};

// QProcess and the event loop need only a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestDataMatrixLabel)
#include "tst_datamatrixlabel.moc"
