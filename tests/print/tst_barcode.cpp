/*
 * Encodes texts into barcodes, draws them to PNG files and has the external programs zbarimg and
 * dmtxread read them back, so the encoder is judged by independent readers and not by its own
 * output. Other tests check that unsuitable data is refused with a fitting message, that symbology
 * names are recognised, and that modules are drawn in whole pixels. The table tests follow the Qt
 * Test pattern: a slot ending in _data fills rows that the slot of the same name fetches by column
 * name, so both must agree on names and types. Both readers must be installed, since a missing one
 * aborts the run.
 */
#include "print/barcode.h"
#include "print/printerror.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar::print;

// Lets a Symbology travel inside a QVariant, which addColumn and QFETCH need. It must stand
// outside any namespace and before the first table that uses the type.
Q_DECLARE_METATYPE(stelmar::print::Symbology)

namespace {

// Runs a reader on an image file and returns what it printed (empty when it read nothing).
QString read(const QString& program, const QStringList& arguments)
{
    // Looks the program up in PATH. An empty result ends the whole run through qFatal, so a
    // machine without the readers can't pass by reading nothing.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        qFatal("%s is missing (scripts/install-deps.sh installs it)", qPrintable(program));
    QProcess process;
    process.start(path, arguments);
    // Returns false after 60 seconds and also when the process never started, so both cases end in
    // qFatal.
    if (!process.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(program));
    // Cuts the line end printed after the code. Blanks at the ends of the data go with it, so no
    // expected text may start or end with one.
    const QByteArray out = process.readAllStandardOutput().trimmed();
    // The two readers differ in encoding: the ø of the DataMatrix row comes from dmtxread as a
    // single byte, which is not valid UTF-8.
    return program == u"dmtxread" ? QString::fromLatin1(out) : QString::fromUtf8(out);
}

} // namespace

class TestBarcode : public QObject
{
    Q_OBJECT

private slots:
    void readsBack_data();
    void readsBack();
    void refuses_data();
    void refuses();
    void names_data();
    void names();
    void sharpBars();

private:
    // Holds the PNG files of readsBack and is deleted with the test object. The files are named
    // after the row tags, so two rows with the same tag would share a file.
    QTemporaryDir m_dir;
};

void TestBarcode::readsBack_data()
{
    QTest::addColumn<Symbology>("symbology");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("reader");    // what zbarimg or dmtxread prints
    QTest::addColumn<QString>("humanText"); // under the code
    QTest::newRow("Code128A tool barcode") << Symbology::Code128A << "0000012345"
                                           << "CODE-128:0000012345"
                                           << "0000012345";
    QTest::newRow("Code128A letters") << Symbology::Code128A << "NARZ-07/A"
                                      << "CODE-128:NARZ-07/A"
                                      << "NARZ-07/A";
    QTest::newRow("Code128B") << Symbology::Code128B << "Frez x10-ab"
                              << "CODE-128:Frez x10-ab"
                              << "Frez x10-ab";
    QTest::newRow("Code128B digits") << Symbology::Code128B << "0000067890"
                                     << "CODE-128:0000067890"
                                     << "0000067890";
    QTest::newRow("Code128C") << Symbology::Code128C << "1234567890"
                              << "CODE-128:1234567890"
                              << "1234567890";
    // Set C packs digits in pairs, so five digits leave one over. The expected text shows that no
    // zero is added to make the count even.
    QTest::newRow("Code128C odd length") << Symbology::Code128C << "12345"
                                         << "CODE-128:12345"
                                         << "12345";
    // Short data is filled with zeros on the left to 12 digits, then the check digit is added. For
    // 001234567890 the weights 1 and 3 give 25 + 3 × 20 = 85, and 5 more reaches 90, hence the
    // final 5.
    QTest::newRow("EAN13 ten digits") << Symbology::Ean13 << "1234567890"
                                      << "EAN-13:0012345678905"
                                      << "0012345678905";
    QTest::newRow("EAN13 twelve digits") << Symbology::Ean13 << "590123412345"
                                         << "EAN-13:5901234123457"
                                         << "5901234123457";
    // With 13 digits the last one is taken as the check digit and nothing is added, so the result
    // equals that of the twelve-digit row.
    QTest::newRow("EAN13 with check digit") << Symbology::Ean13 << "5901234123457"
                                            << "EAN-13:5901234123457"
                                            << "5901234123457";
    // The parentheses only mark the application identifier: they stay in the text under the code
    // but are not in the bars.
    QTest::newRow("EAN128 parentheses") << Symbology::Ean128 << "(10)ABC123"
                                        << "CODE-128:10ABC123"
                                        << "(10)ABC123";
    // Square brackets are accepted as well and come out as parentheses in the text under the code.
    QTest::newRow("EAN128 two AIs") << Symbology::Ean128 << "[01]05901234123457[10]L1"
                                    << "CODE-128:010590123412345710L1"
                                    << "(01)05901234123457(10)L1";
    // A DataMatrix has no text under it, so humanText is empty.
    QTest::newRow("DataMatrix") << Symbology::DataMatrix << "0000012345"
                                << "0000012345"
                                << "";
    QTest::newRow("DataMatrix text") << Symbology::DataMatrix << "NARZ 12/A; Frez ø10"
                                     << "NARZ 12/A; Frez ø10"
                                     << "";
}

void TestBarcode::readsBack()
{
    QFETCH(Symbology, symbology);
    QFETCH(QString, data);
    QFETCH(QString, reader);
    QFETCH(QString, humanText);
    const Barcode barcode = Barcode::encode(symbology, data);
    QCOMPARE(barcode.text(), humanText);
    const QImage image = barcode.toImage(4);
    QVERIFY(!image.isNull());
    // The tag becomes the file name with underscores for blanks: "EAN13 ten digits" gives
    // EAN13_ten_digits.png.
    const QString file =
        m_dir.filePath(QStringLiteral("%1.png").arg(QTest::currentDataTag()).replace(u' ', u'_'));
    QVERIFY(image.save(file));
    // zbarimg puts the kind of code before the data, so the expected strings start with CODE-128:
    // or EAN-13:, while dmtxread prints the data alone. The option -q keeps zbarimg's summary out
    // of the output.
    if (symbology == Symbology::DataMatrix) {
        // dmtxread prints the bytes of the symbol: ISO 8859-1 for a text without an ECI.
        QCOMPARE(read(QStringLiteral("dmtxread"), {file}), reader);
    } else {
        // zbar reports the FNC1 between GS1 fields as a group separator; compare without it.
        QCOMPARE(read(QStringLiteral("zbarimg"), {QStringLiteral("-q"), file}).remove(QChar(0x1D)), reader);
    }
}

void TestBarcode::refuses_data()
{
    QTest::addColumn<Symbology>("symbology");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << Symbology::Code128B << ""
                           << "brak danych";
    // The message names the first character that doesn't fit: in "Abc" the A is valid, so it is b
    // and not c.
    QTest::newRow("Code128A lower case") << Symbology::Code128A << "Abc"
                                         << "zestaw A nie zawiera znaku „b”";
    QTest::newRow("Code128C letters") << Symbology::Code128C << "12AB"
                                      << "tylko cyfry";
    QTest::newRow("Code128B Polish letter") << Symbology::Code128B << "Łuk"
                                            << "Code 128B";
    QTest::newRow("EAN13 letters") << Symbology::Ean13 << "12345A"
                                   << "do 12 cyfr";
    QTest::newRow("EAN13 too long") << Symbology::Ean13 << "12345678901234"
                                    << "do 12 cyfr";
    // The right check digit for 590123412345 is 7, as in readsBack_data, so the 8 must be refused
    // and not silently corrected.
    QTest::newRow("EAN13 wrong check digit") << Symbology::Ean13 << "5901234123458"
                                             << "EAN-13";
    QTest::newRow("EAN128 without AI") << Symbology::Ean128 << "0000012345"
                                       << "identyfikatorem zastosowania";
    QTest::newRow("EAN128 unknown AI") << Symbology::Ean128 << "(99999)X"
                                       << "EAN-128";
}

void TestBarcode::refuses()
{
    QFETCH(Symbology, symbology);
    QFETCH(QString, data);
    QFETCH(QString, message);
    try {
        Barcode::encode(symbology, data);
        // Reached only when encode threw nothing. An exception of another type than PrintError
        // isn't caught here, so it fails the test too.
        QFAIL("the data was encoded");
    } catch (const PrintError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY2(e.message().startsWith(QStringLiteral("Nie można utworzyć kodu")), qPrintable(e.message()));
    }
}

void TestBarcode::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("symbology"); // -1: unknown
    QTest::newRow("Code128A") << "Code128A" << int(Symbology::Code128A);
    // This row and the next show that letter case and a blank inside the name don't matter.
    QTest::newRow("code128b") << "code128b" << int(Symbology::Code128B);
    QTest::newRow("Code 128C") << "Code 128C" << int(Symbology::Code128C);
    QTest::newRow("EAN13") << "EAN13" << int(Symbology::Ean13);
    QTest::newRow("EAN128B") << "EAN128B" << int(Symbology::Ean128);
    QTest::newRow("GS1-128") << "GS1-128" << int(Symbology::Ean128);
    QTest::newRow("DataMatrix") << "DataMatrix" << int(Symbology::DataMatrix);
    QTest::newRow("QR") << "QR" << -1;
}

void TestBarcode::names()
{
    QFETCH(QString, name);
    QFETCH(int, symbology);
    const std::optional<Symbology> found = symbologyFromName(name);
    // Both sides are compared as int, so that "not found" fits into the same column as -1.
    QCOMPARE(found ? int(*found) : -1, symbology);
}

// Whole pixels per module: every pixel of a bar row is pure black or white, and a module is exactly
// that many pixels wide.
void TestBarcode::sharpBars()
{
    const Barcode barcode = Barcode::encode(Symbology::Code128B, QStringLiteral("0000012345"));
    const int ppm = 3;
    const QImage image = barcode.toImage(ppm);
    // A quarter of the way down, so the row crosses the bars and not the text under them.
    const int y = image.height() / 4;
    int run = 0;
    // Starts at the full width, so the first finished run of equal pixels already lowers it.
    int narrowest = image.width();
    QRgb previous = image.pixel(0, y);
    for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        QVERIFY2(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255), qPrintable(QString::number(x)));
        // A run is measured only when the colour changes. The last one, the white margin on the
        // right, is therefore never counted, which does no harm as the narrowest run is sought.
        if (pixel != previous) {
            narrowest = qMin(narrowest, run);
            run = 0;
            previous = pixel;
        }
        ++run;
    }
    QCOMPARE(narrowest, ppm);
    // The quiet zone: white at both ends of the bar row.
    QCOMPARE(image.pixel(ppm * 5, y), qRgb(255, 255, 255));
    // With 3 pixels per module both probes lie 15 pixels in from an edge, at x = 15 and at width -
    // 15.
    QCOMPARE(image.pixel(image.width() - ppm * 5, y), qRgb(255, 255, 255));
}

QTEST_MAIN(TestBarcode)
#include "tst_barcode.moc"
