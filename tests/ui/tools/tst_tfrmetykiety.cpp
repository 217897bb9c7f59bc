/*
 * Opens the label dialog on a fresh database for each test, fills it in by simulated keys, prints
 * by mouse click and checks the report it hands out. The dialog passes its report to a handler
 * that keeps the last one and counts them, so a test can tell a refused print from a finished one.
 * Contents are checked from the output itself: indexes from the text of the written PDF, barcodes
 * by decoding the rendered report. Each test with data starts from init(), so its rows share
 * neither database changes nor reports.
 */
#include "labelsfixture.h"
#include "print/reportrenderer.h"
#include "ui/tools/tfrmetykiety.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace stelmar;

class TestTfrmEtykiety : public QObject
{
    Q_OBJECT

private:
    test::ToolsFixture f;
    // Keys of the kinds and groups added in init(), compared with the item data of the drop-down
    // lists.
    test::LabelTools labels;
    // Shared ownership keeps the report usable after the dialog that made it has closed.
    std::shared_ptr<const print::RenderedReport> m_report;
    int m_reports = 0;

    // Returns a guarded pointer because the dialog may be deleted once it closes; callers test it
    // for null before asking whether it is visible.
    QPointer<ui::TfrmEtykiety> openScreen(bool barcodes)
    {
        QPointer<ui::TfrmEtykiety> screen = new ui::TfrmEtykiety(*f.session);
        if (barcodes)
            screen->setMode(ui::TfrmEtykiety::kBarcodeMode);
        screen->setReportHandler([this](std::shared_ptr<const print::RenderedReport> report) {
            m_report = std::move(report);
            ++m_reports;
        });
        screen->show();
        return screen;
    }

    // Clears the field with Delete before typing, so an empty text leaves the field really empty
    // instead of keeping a default such as the margin's 32.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Picks an item of a drop-down list by typing its name, as the keyboard does.
    static void choose(QComboBox* combo, const QString& name)
    {
        combo->setFocus();
        QTest::keyClicks(combo, name);
        // A failed QCOMPARE returns only from this helper: the failure is recorded, but the
        // calling test runs on.
        QCOMPARE(combo->currentText(), name);
    }

    // The indexes on the printed labels, in the order printed (rows left to right, top to bottom).
    QStringList printedIndexes()
    {
        const QString pdf = f.dir->filePath(QStringLiteral("etykiety.pdf"));
        m_report->writePdf(pdf);
        const QString text = test::pdfText(pdf);
        QStringList found;
        // Matches only the index shapes of the test tools, such as O'K-01 or I-300; a tool with an
        // index of another shape would go unnoticed here.
        static const QRegularExpression index(QStringLiteral("(O'K-0\\d|OK-03|O%K-05|I-\\d00)"));
        for (auto it = index.globalMatch(text); it.hasNext();)
            found << it.next().captured(1);
        return found;
    }

private slots:
    void init()
    {
        f.setUp();
        // Must follow setUp(), since it uses the fixture's transaction and tools.
        labels = test::addLabelTools(f.db->transaction(), f.tools);
        // Qt Test runs all functions and data rows on one object, so a report left by the previous
        // row would otherwise pass for this one's.
        m_report.reset();
        m_reports = 0;
    }
    void cleanup() { f.tearDown(); }

    void captionsAndDefaults()
    {
        auto plain = openScreen(false);
        QCOMPARE(plain->windowTitle(), QString("Wydruk etykiet do opisu narzędzi/półek"));
        QCOMPARE(plain->marginEdit()->text(), QString("32"));
        QCOMPARE(plain->indexEdit()->text(), QString());
        for (QComboBox* combo : {plain->kindCombo(), plain->groupCombo()}) {
            QCOMPARE(combo->currentText(), QString("Wszystko"));
            // The first item carries null data, which sets "no restriction" apart from the real
            // keys checked below.
            QVERIFY(combo->currentData().isNull());
        }
        QCOMPARE(plain->kindCombo()->count(), 3);
        QCOMPARE(plain->kindCombo()->itemText(1), QString("WIERTLA"));
        QCOMPARE(plain->kindCombo()->itemData(1).toInt(), labels.kindDrills);
        QCOMPARE(plain->groupCombo()->itemText(2), QString("POMIAROWE"));
        QCOMPARE(plain->groupCombo()->itemData(2).toInt(), labels.groupB);
        plain->reject();
        auto coded = openScreen(true);
        QCOMPARE(coded->windowTitle(), QString("Wydruk etykiet z kodem kreskowym"));
        coded->cancelButton()->click();
        QVERIFY(!coded || !coded->isVisible());
        QCOMPARE(m_reports, 0);
    }

    // What is printed for the typed prefix, the chosen kind and group, in either mode.
    void selection_data()
    {
        QTest::addColumn<bool>("barcodes");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("printed");
        // The order is by character code: % sorts before the apostrophe, and both before K, so
        // O%K-05 comes first and OK-03 last among the O indexes.
        QTest::newRow("every tool by index")
            << false << ""
            << "Wszystko"
            << "Wszystko" << QStringList{"I-100",  "I-200",  "I-300",  "I-400", "O%K-05",
                                         "O'K-01", "O'K-02", "O'K-04", "OK-03"};
        // O'K-02 before O'K-01 shows that the order no longer follows the index; only five of the
        // nine tools appear in this mode.
        QTest::newRow("barcodes by barcode")
            << true << ""
            << "Wszystko"
            << "Wszystko" << QStringList{"I-300", "O'K-02", "O%K-05", "OK-03", "O'K-01"};
        QTest::newRow("apostrophe with blanks around")
            << false << "  O'K "
            << "Wszystko"
            << "Wszystko" << QStringList{"O'K-01", "O'K-02", "O'K-04"};
        QTest::newRow("apostrophe, barcodes") << true << " O'K"
                                              << "Wszystko"
                                              << "Wszystko" << QStringList{"O'K-02", "O'K-01"};
        // As a wildcard, O% would also bring the O'K tools and OK-03.
        QTest::newRow("percent is no wildcard") << false << "O%"
                                                << "Wszystko"
                                                << "Wszystko" << QStringList{"O%K-05"};
        // As a wildcard, the underscore would match the third character of O'K-01 and O%K-05, so
        // the empty result proves it is taken literally.
        QTest::newRow("underscore is no wildcard") << false << "O_K"
                                                   << "Wszystko"
                                                   << "Wszystko" << QStringList{};
        // The whole text counts as one prefix, and no index begins with it. If its quote ended the
        // SQL string, the OR condition would be true for every row and labels would appear.
        QTest::newRow("quote that ends nothing") << false << "O'K-01' OR '1'='1"
                                                 << "Wszystko"
                                                 << "Wszystko" << QStringList{};
        QTest::newRow("kind") << false << ""
                              << "WIERTLA"
                              << "Wszystko" << QStringList{"O'K-01", "O'K-04", "OK-03"};
        // The kind alone gives three tools that all begin with O; the group then leaves only
        // OK-03, so the conditions are joined by AND.
        QTest::newRow("kind and group") << false << "O"
                                        << "WIERTLA"
                                        << "POMIAROWE" << QStringList{"OK-03"};
        QTest::newRow("group, barcodes") << true << ""
                                         << "Wszystko"
                                         << "SKRAWAJACE" << QStringList{"O%K-05", "O'K-01"};
        // An empty selection is no error: selection() still expects one report of one page,
        // without a message.
        QTest::newRow("nothing matches") << true << "ZZZ"
                                         << "FREZY"
                                         << "POMIAROWE" << QStringList{};
    }

    void selection()
    {
        QFETCH(bool, barcodes);
        QFETCH(QString, prefix);
        QFETCH(QString, kind);
        QFETCH(QString, group);
        QFETCH(QStringList, printed);
        auto screen = openScreen(barcodes);
        type(screen->indexEdit(), prefix);
        // "Wszystko" is already current in a newly opened dialog, so only another choice needs
        // typing.
        if (kind != u"Wszystko")
            choose(screen->kindCombo(), kind);
        if (group != u"Wszystko")
            choose(screen->groupCombo(), group);
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        // Compared before the report count, so that an unexpected message shows its text in the
        // failure.
        QCOMPARE(f.messages.texts(), QStringList());
        QCOMPARE(m_reports, 1);
        QVERIFY(!screen || !screen->isVisible()); // OK prints and closes
        QCOMPARE(printedIndexes(), printed);
        QCOMPARE(m_report->pageCount(), 1);
    }

    // The barcode labels read back as the tools' barcodes; the plain labels carry none.
    void barcodesReadBack()
    {
        auto screen = openScreen(true);
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        QVERIFY(m_report);
        QCOMPARE(test::decodedBarcodes(*m_report, f.dir->path()),
                 (QStringList{"CODE-128:0000000010", "CODE-128:0000000050", "CODE-128:0000000060",
                              "CODE-128:0000000075", "CODE-128:0000000100"}));
        auto plain = openScreen(false);
        QTest::mouseClick(plain->okButton(), Qt::LeftButton);
        // Had the second print delivered nothing, m_report would still hold the five barcodes and
        // this would fail.
        QCOMPARE(test::decodedBarcodes(*m_report, f.dir->path()), QStringList());
    }

    // The top margin in millimetres moves the labels on the sheet.
    void topMargin_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("margin");
        QTest::newRow("default") << "32" << 32;
        QTest::newRow("ten with blanks") << " 10 " << 10;
        QTest::newRow("zero") << "0" << 0;
    }

    void topMargin()
    {
        QFETCH(QString, typed);
        QFETCH(int, margin);
        auto screen = openScreen(false);
        type(screen->marginEdit(), typed);
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        QCOMPARE(m_reports, 1);
        QCOMPARE(m_report->pageLayout().margins(QPageLayout::Millimeter).top(), double(margin));
        // The left margin stays at 5 mm whatever is typed for the top.
        QCOMPARE(m_report->pageLayout().margins(QPageLayout::Millimeter).left(), 5.0);
    }

    // A top margin that is not a whole number (or cannot be a margin) prints nothing; the dialog
    // stays with the focus on the margin.
    void topMarginRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString notWhole = QStringLiteral("nie jest liczbą całkowitą");
        QTest::newRow("fraction") << "3,5" << notWhole;
        QTest::newRow("fraction with a dot") << "3.5" << notWhole;
        QTest::newRow("letters") << "32mm" << notWhole;
        QTest::newRow("empty") << "" << notWhole;
        // Digits only, but above 2147483647, so it gets the same message as text that is no
        // number.
        QTest::newRow("too large for an int") << "99999999999" << notWhole;
        // This and the next row are valid whole numbers, refused for their range and therefore
        // with the other message.
        QTest::newRow("negative") << "-5"
                                  << "nie mieści się na stronie";
        QTest::newRow("past the page") << "400"
                                       << "nie mieści się na stronie";
    }

    void topMarginRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto screen = openScreen(true);
        type(screen->marginEdit(), typed);
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        QCOMPARE(m_reports, 0);
        QCOMPARE(f.messages.count(), 1);
        QVERIFY2(f.messages.last().text.contains(message), qPrintable(f.messages.last().text));
        QVERIFY(f.messages.last().text.contains(QStringLiteral("Margines górny")));
        // Unlike after a successful print, the dialog must still exist here; the reject() below
        // closes it.
        QVERIFY(screen && screen->isVisible());
        screen->reject();
    }
};

// QTEST_MAIN creates the QApplication that widgets need; the moc output is included after it
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestTfrmEtykiety)
#include "tst_tfrmetykiety.moc"
