/*
 * Prints labels for one tool and checks what comes out, along two routes. The 50 x 30 and 45 x 18
 * labels hand a rendered report to the handler from keep(), and the tests then read its page size,
 * text and decoded barcode. The data matrix label is written to dmkod.prn in the fixture's
 * directory and, if konfig.ini names a command, passed on to it. That command may still be running
 * when the print function returns, so its results are waited for. Failures reach the operator as
 * messages, which the fixture records.
 */
#include "labelsfixture.h"
#include "print/reportrenderer.h"
#include "print/tools/datamatrixlabel.h"
#include "ui/tools/toollabelprinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace stelmar;

namespace {

// A file that cannot be opened gives the same empty result as an empty one, so a missing file
// shows up as a mismatch against the expected bytes.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Replaces the whole file and writes the bytes unchanged. The file is closed on return, so the
// code under test can read it at once. The function has to return void, because a failing QVERIFY
// does a plain return.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestToolLabelPrinting : public QObject
{
    Q_OBJECT

private:
    test::ToolsFixture f;
    // Looked up anew in init(), since the row is added afresh for each test.
    int m_tool = 0; // O'K-01: 0000000100, minimum 2, maximum 40
    // Shared ownership keeps the report alive for the checks after the print function has
    // returned.
    std::shared_ptr<const print::RenderedReport> m_report;
    int m_reports = 0;

    // The handler captures this and is called before the print function returns, so a test can
    // look at m_report right after the call. The count tells one report from none or several.
    ui::ReportHandler keep()
    {
        return [this](std::shared_ptr<const print::RenderedReport> report) {
            m_report = std::move(report);
            ++m_reports;
        };
    }

    // Needs a report kept by an earlier print call. Each call writes etykieta.pdf again and reads
    // the text back from it.
    QString pdfText()
    {
        const QString pdf = f.dir->filePath(QStringLiteral("etykieta.pdf"));
        m_report->writePdf(pdf);
        return test::pdfText(pdf);
    }

    QString labelFile() const { return f.dir->filePath(QStringLiteral("dmkod.prn")); }

    // Must come before printing, which takes the command from this file. konfig.ini is written
    // whole, so after the call it holds this one setting.
    void setPrinterCommand(const QString& command)
    {
        writeFile(f.dir->filePath(QStringLiteral("konfig.ini")),
                  QStringLiteral("[PROGRAM]\nETYKIETY_DATAMATRIX=%1\n").arg(command).toUtf8());
    }

    // Binding the index lets O'K-01 through with its apostrophe unescaped. The query runs in the
    // fixture's transaction, where the label tools were added, and 0 means no such tool.
    int toolKey(const QString& index)
    {
        db::Statement st(f.db->transaction(), QStringLiteral("SELECT NARZ_PK FROM NARZ WHERE INDEKS = :i"));
        st.bind(QStringLiteral("i"), index);
        st.execute();
        return st.next() ? st.value(0).toInt() : 0;
    }

private slots:
    void init()
    {
        // The order matters: setUp() provides the transaction, addLabelTools() puts the rows in
        // it, and only then can toolKey() find one.
        f.setUp();
        test::addLabelTools(f.db->transaction(), f.tools);
        m_tool = toolKey(QStringLiteral("O'K-01"));
        // Qt Test uses one object for all tests, so a report and count left by the previous test
        // must be cleared here.
        m_report.reset();
        m_reports = 0;
    }
    void cleanup()
    {
        // A command still running would report into the fixture's messages after they are gone.
        QTest::qWait(20);
        f.tearDown();
    }

    // The 50 x 30 button's layout follows the company's first name line; the first word tested wins.
    void label50x30_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QSize>("pageMm");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("standard") << "Zakłady Mechaniczne Łódź" << QSize(50, 30)
                                  << QStringList{"NARZĘDZIE opis", "O'K-01"};
        QTest::newRow("Velbrix") << "Velbrix Sp. z o.o." << QSize(62, 40)
                                 << QStringList{"Velbrix SHOWROOM", "NARZĘDZIE opis", "O'K-01"};
        // The name contains two of the tested words, and the second one in the text wins: the page
        // is 62 x 40 as in the row above, not 60 x 40 as in the row below.
        QTest::newRow("Olkam and Velbrix")
            << "Olkam Velbrix" << QSize(62, 40) << QStringList{"Velbrix SHOWROOM", "O'K-01"};
        QTest::newRow("Olkam") << "Olkam S.A." << QSize(60, 40)
                               << QStringList{"NARZĘDZIE opis", "O'K-01", "MIN: 2   MAX: 40"};
        // Again the later word wins, this time giving a full A4 page in place of 60 x 40. This
        // layout prints captions beside the values and today's date.
        QTest::newRow("Hobrin Trade and Olkam")
            << "Olkam Hobrin Trade" << QSize(210, 297)
            << QStringList{"Odbiorca",    "NARZĘDZIE",
                           "Rozmiar",     "opis",
                           "Symbol",      "O'K-01",
                           "Ilość palet", QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"))};
    }

    void label50x30()
    {
        QFETCH(QString, company);
        QFETCH(QSize, pageMm);
        QFETCH(QStringList, texts);
        // The layout is chosen from the session's company data, so the name must be set before the
        // print call.
        f.session->company[QStringLiteral("NAZWA")] = company;
        QVERIFY(ui::printCardLabel50x30(nullptr, *f.session, f.db->transaction(), m_tool, keep()));
        QCOMPARE(m_reports, 1);
        QCOMPARE(f.messages.count(), 0);
        QCOMPARE(test::pageSizeMm(*m_report), pageMm);
        QCOMPARE(m_report->pageCount(), 1);
        const QString text = pdfText().simplified();
        for (const QString& t : texts)
            QVERIFY2(text.contains(t.simplified()), qPrintable(t + QStringLiteral(" | ") + text));
        // The counterpart of the loop above: the heading of one layout must not turn up in the
        // others.
        if (!company.contains(QStringLiteral("Velbrix")))
            QVERIFY(!text.contains(QStringLiteral("Velbrix SHOWROOM")));
        // The barcode is read back from the rendered label, so this checks that it can be decoded
        // and not merely that something was drawn.
        QCOMPARE(test::decodedBarcodes(*m_report, f.dir->path()), QStringList{"CODE-128:0000000100"});
    }

    void label45x18()
    {
        QVERIFY(ui::printCardLabel45x18(nullptr, *f.session, f.db->transaction(), m_tool, keep()));
        // The page is 50 mm wide, although the function's name says 45.
        QCOMPARE(test::pageSizeMm(*m_report), QSize(50, 18));
        QCOMPARE(m_report->pageCount(), 1);
        // Left unsimplified, because the line breaks are needed to count at least three lines of
        // text.
        const QString text = pdfText();
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 3, qPrintable(text));
        // The extracted text may have a line break or a blank after the name, and both are
        // accepted.
        QVERIFY(text.contains(QStringLiteral("NARZĘDZIE\n")) || text.contains(QStringLiteral("NARZĘDZIE ")));
        QVERIFY(text.contains(QStringLiteral("opis")));
        QVERIFY(text.contains(QStringLiteral("O'K-01")));
        QCOMPARE(test::decodedBarcodes(*m_report, f.dir->path()), QStringList{"CODE-128:0000000100"});
    }

    // A card not yet stored prints nothing and says so.
    void cardNotStored()
    {
        // Two ways of not being stored, a key that no row has and a null key, must lead to the
        // same message. Three calls therefore give a list of three equal texts.
        QVERIFY(!ui::printCardLabel50x30(nullptr, *f.session, f.db->transaction(), 999999, keep()));
        QVERIFY(!ui::printCardLabel45x18(nullptr, *f.session, f.db->transaction(), QVariant(), keep()));
        QVERIFY(ui::printCardDataMatrix(nullptr, *f.session, f.db->transaction(), 999999).isEmpty());
        QCOMPARE(m_reports, 0);
        QCOMPARE(f.messages.texts(),
                 QStringList(3, QStringLiteral("Rekord jeszcze nie został zapisany do bazy!")));
        QVERIFY(!QFile::exists(labelFile()));
    }

    // A 12-character barcode and a 40-character text: the file byte for byte; without a printer
    // command the operator learns where it is.
    void dataMatrixFile()
    {
        db::Statement up(f.db->transaction(),
                         "UPDATE NARZ SET NAZWA = :n, OPIS = :o, BARCODE = '123456789012' "
                         "WHERE NARZ_PK = :k");
        up.bind("n", QStringLiteral("WIERTŁO KRĘTE FI 8,5")).bind("o", QStringLiteral("HSS-E DIN 338 TYP N"));
        up.bind("k", m_tool).execute(); // posted in the card's transaction, not committed
        const QString written = ui::printCardDataMatrix(nullptr, *f.session, f.db->transaction(), m_tool);
        QCOMPARE(written, labelFile());
        // Of the barcode 123456789012 only the first ten characters, 1234567890, go into the
        // label. Name and description are joined by a blank into 40 characters and cut into pieces
        // of 16, 16 and 8, without regard to words: "338" is split into "3" and "38". Polish
        // letters take one byte each, so the text is not UTF-8, and each line ends in CR LF.
        QCOMPARE(fileBytes(labelFile()), QByteArray("\x02m\r\n\x02L\r\nD11\r\n\x02m\r\n"
                                                    "1W1c660000000002020000000001234567890\r\n"
                                                    "1911S9900400100P007P007WIERT\xA3O KR\xCATE FI\r\n"
                                                    "1911S9900200100P007P007 8,5 HSS-E DIN 3\r\n"
                                                    "1911S9900000100P007P00738 TYP N\r\n"
                                                    "E\r\n"));
        QCOMPARE(f.messages.count(), 1);
        QCOMPARE(f.messages.last().kind, Messages::Kind::Information);
        QVERIFY2(f.messages.last().text.contains(labelFile()), qPrintable(f.messages.last().text));
        QVERIFY(f.messages.last().text.contains(QStringLiteral("ETYKIETY_DATAMATRIX")));
    }

    // A symbolic link named dmkod.prn is replaced by the file; its target stays untouched.
    void symbolicLinkNotFollowed()
    {
        // The target lies in a directory of its own, apart from the one where the label is
        // written.
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("wazny.txt"));
        writeFile(target, "nie ruszać\n");
        QVERIFY(QFile::link(target, labelFile()));
        QCOMPARE(ui::printCardDataMatrix(nullptr, *f.session, f.db->transaction(), m_tool), labelFile());
        QCOMPARE(fileBytes(target), QByteArray("nie ruszać\n"));
        // Both halves count: the target keeps its text, and the path is now a regular file holding
        // the label, whose barcode line ends in 0000000100.
        QVERIFY(!QFileInfo(labelFile()).isSymLink());
        QVERIFY(fileBytes(labelFile()).contains("1W1c660000000002020000000000000000100\r\n"));
    }

    // The command of konfig.ini gets the file in the working directory.
    void printerCommandSendsTheFile()
    {
        // The relative name dmkod.prn resolves only if the command runs in the label's directory,
        // and the quotes must keep the target's blank within one argument.
        setPrinterCommand(QStringLiteral("cp dmkod.prn 'drukarka etykiet.prn'"));
        QCOMPARE(ui::printCardDataMatrix(nullptr, *f.session, f.db->transaction(), m_tool), labelFile());
        const QString printed = f.dir->filePath(QStringLiteral("drukarka etykiet.prn"));
        QTRY_VERIFY(QFile::exists(printed));
        // The copy can exist before its content is complete, so the bytes are waited for
        // separately.
        QTRY_COMPARE(fileBytes(printed), fileBytes(labelFile()));
        // Gives a late error time to arrive; without the pause an empty message list would prove
        // little. The notice about the file's place must not appear either, since a command is
        // set.
        QTest::qWait(100);
        QCOMPARE(f.messages.texts(), QStringList());
    }

    // A command that cannot start, or that fails, is reported; the file stays written.
    void printerCommandFails_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing program") << "drukuj-etykiete-citizen dmkod.prn"
                                         << "Nie znaleziono programu „drukuj-etykiete-citizen”";
        // The message must name the program alone, without the redirection that follows it.
        QTest::newRow("failing command") << "lp-nie-ma 2>/dev/null"
                                         << "Nie znaleziono programu „lp-nie-ma”";
        // This command does start, prints a line and ends with code 1, so the message carries the
        // exit code and not a missing program.
        QTest::newRow("exit code") << "sh -c 'echo \"lp: The printer or class does not exist.\"; exit 1'"
                                   << "nie wysłało etykiety do drukarki (kod wyjścia 1)";
        QTest::newRow("unclosed quote") << "lp -d 'ETYKIETY dmkod.prn"
                                        << "niezamknięty cudzysłów";
    }

    void printerCommandFails()
    {
        QFETCH(QString, command);
        QFETCH(QString, message);
        setPrinterCommand(command);
        // The path is returned even though the command fails, because a failed command does not
        // undo the written label.
        QCOMPARE(ui::printCardDataMatrix(nullptr, *f.session, f.db->transaction(), m_tool), labelFile());
        // The failure may be reported only after the print function has returned, so the message
        // is waited for.
        QTRY_COMPARE(f.messages.count(), 1);
        QCOMPARE(f.messages.last().kind, Messages::Kind::Error);
        QVERIFY2(f.messages.last().text.contains(message), qPrintable(f.messages.last().text));
        // The message also tells where the file is, so that the operator can still find the label.
        QVERIFY(f.messages.last().text.contains(labelFile()));
        QVERIFY(fileBytes(labelFile()).startsWith("\x02m\r\n"));
    }

    // A card without a barcode gets no label file.
    void dataMatrixWithoutBarcode()
    {
        // The drill is stored but has no barcode, so it gets a message of its own, different from
        // the one for an unsaved card. The empty path tells the caller that nothing was written.
        QVERIFY(ui::printCardDataMatrix(nullptr, *f.session, f.db->transaction(), f.tools.drill).isEmpty());
        QCOMPARE(f.messages.count(), 1);
        QVERIFY(f.messages.last().text.contains(QStringLiteral("nie ma kodu kreskowego")));
        QVERIFY(!QFile::exists(labelFile()));
    }
};

// Supplies a main() with a QApplication, which the waits above need in order to process events
// while a command runs.
QTEST_MAIN(TestToolLabelPrinting)
#include "tst_toollabelprinting.moc"
