// The serial badge reader TCom against a pseudo-terminal pair: the test writes what a reader sends.

#include "devices/tcom.h"
#include "support/devicefixtures.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace stelmar;
using devices::TCom;

class TestSerialReader : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::PtyPair> m_pty;
    QStringList m_codes;
    QList<Qt::HANDLE> m_threads;

    void collect(TCom& reader)
    {
        reader.setOnCardRead([this](TCom*, const QString& code) {
            m_codes.append(code);
            m_threads.append(QThread::currentThreadId());
        });
    }

private slots:
    void init()
    {
        m_codes.clear();
        m_threads.clear();
        m_pty = std::make_unique<test::PtyPair>();
        QVERIFY2(m_pty->start(), "socat could not make a pseudo-terminal pair (is socat installed?)");
    }

    void cleanup() { m_pty.reset(); }

    void constructedInactive()
    {
        TCom reader(m_pty->readerPath());
        QVERIFY(!reader.isActive());
        QVERIFY(reader.receivedText().isEmpty());
        QVERIFY(!reader.onCardRead());
        QCOMPARE(reader.portName(), m_pty->readerPath());
    }

    // Each read is one code; nothing of a read is left over for the next one. Codes arrive on the
    // reader's own thread (the test's main thread), one by one.
    void separateReads()
    {
        TCom reader(m_pty->readerPath());
        collect(reader);
        QVERIFY(reader.setActive(true));
        QVERIFY(m_pty->send("12345678"));
        QTRY_COMPARE(m_codes.size(), 1);
        QVERIFY(m_pty->send("AB"));
        QTRY_COMPARE(m_codes, (QStringList{"12345678", "AB"}));
        QCOMPARE(reader.receivedText(), QString("AB"));
        for (Qt::HANDLE t : m_threads)
            QCOMPARE(t, QThread::currentThreadId());
    }

    // A code arrives whole, with the byte timing of a real reader at 9600 baud (a byte every
    // 1.04 ms): "12345678\r\n" used to arrive as 1|23456|78. With CR, LF or both; without either
    // the code is complete after a pause of 100 ms.
    void codesArriveWhole()
    {
        TCom reader(m_pty->readerPath());
        collect(reader);
        QVERIFY(reader.setActive(true));
        QVERIFY(m_pty->sendAtBaud("12345678\r\n"));
        QTRY_COMPARE(m_codes, QStringList{"12345678"});
        QVERIFY(m_pty->sendAtBaud("ABCDEFGHIJ\r"));
        QTRY_COMPARE(m_codes, (QStringList{"12345678", "ABCDEFGHIJ"}));
        QVERIFY(m_pty->sendAtBaud("0000987654\n"));
        QTRY_COMPARE(m_codes.size(), 3);
        QVERIFY(m_pty->sendAtBaud("87654321")); // a reader that ends its codes with nothing
        QTRY_COMPARE(m_codes, (QStringList{"12345678", "ABCDEFGHIJ", "0000987654", "87654321"}));
        QCOMPARE(reader.receivedText(), QString("87654321"));
    }

    // A code over 64 bytes is noise: dropped whole, and the next code is read as it came.
    void overLongCodeDropped()
    {
        TCom reader(m_pty->readerPath());
        collect(reader);
        QVERIFY(reader.setActive(true));
        QVERIFY(m_pty->sendAtBaud(QByteArray(65, '7') + "\r\n" + QByteArray(64, '8') + "\r\n"));
        QTRY_COMPARE(m_codes, QStringList{QString(64, '8')});
    }

    void lineEndsAndBlanksRemoved()
    {
        TCom reader(m_pty->readerPath());
        collect(reader);
        QVERIFY(reader.setActive(true));
        QVERIFY(m_pty->send("  0042\r\n"));
        QTRY_COMPARE(m_codes, QStringList{"0042"});
        // A line of blanks or line ends only is no code.
        QVERIFY(m_pty->send("\r\n  \r\nNEXT\r"));
        QTRY_COMPARE(m_codes, (QStringList{"0042", "NEXT"}));
    }

    // The reading thread waits for the handler: a slow handler does not see codes overlap.
    void deliveryIsSynchronous()
    {
        TCom reader(m_pty->readerPath());
        int inside = 0;
        int maxInside = 0;
        reader.setOnCardRead([&](TCom*, const QString& code) {
            ++inside;
            maxInside = std::max(maxInside, inside);
            QTest::qWait(50); // events keep coming while the handler runs
            m_codes.append(code);
            --inside;
        });
        QVERIFY(reader.setActive(true));
        QVERIFY(m_pty->send("AAAAAAAA\rBBBBBBBB\rCC\r"));
        QTRY_COMPARE(m_codes, (QStringList{"AAAAAAAA", "BBBBBBBB", "CC"}));
        QCOMPARE(maxInside, 1);
    }

    void noHandlerDropsCodes()
    {
        TCom reader(m_pty->readerPath());
        QVERIFY(reader.setActive(true));
        QVERIFY(m_pty->send("LOST"));
        QTRY_COMPARE(reader.receivedText(), QString("LOST"));
        collect(reader);
        QVERIFY(m_pty->send("KEPT"));
        QTRY_COMPARE(m_codes, QStringList{"KEPT"});
    }

    void deactivatedReadsNothing()
    {
        TCom reader(m_pty->readerPath());
        collect(reader);
        QVERIFY(reader.setActive(true));
        QVERIFY(m_pty->send("ONE"));
        QTRY_COMPARE(m_codes, QStringList{"ONE"});
        QVERIFY(reader.setActive(false));
        QVERIFY(!reader.isActive());
        QVERIFY(reader.receivedText().isEmpty());
        QVERIFY(m_pty->send("TWO"));
        QTest::qWait(200);
        QCOMPARE(m_codes, QStringList{"ONE"});
        // Active again: the port is open once more and reads the next code; the code sent while it
        // was off is never delivered.
        QVERIFY(reader.setActive(true));
        QVERIFY(m_pty->send("THREE"));
        QTRY_VERIFY(m_codes.size() > 1);
        QTest::qWait(100);
        QCOMPARE(m_codes, (QStringList{"ONE", "THREE"}));
    }

    void portInUseOrMissing()
    {
        TCom first(m_pty->readerPath());
        QVERIFY(first.setActive(true));
        TCom second(m_pty->readerPath());
        QVERIFY(!second.setActive(true));
        QVERIFY(!second.isActive());
        QCOMPARE(TCom::portErrorText(m_pty->readerPath()),
                 QString("Niewłaściwa nazwa portu %1 lub jest on aktywny ").arg(m_pty->readerPath()));
        // The first one reads on.
        collect(first);
        QVERIFY(m_pty->send("STILL"));
        QTRY_COMPARE(m_codes, QStringList{"STILL"});

        TCom missing(QStringLiteral("/dev/ttyNoSuchPort9"));
        QVERIFY(!missing.setActive(true));
    }

    // A long burst of noise is thrown away, never blocks, and the next badge is read.
    void garbageAndBursts()
    {
        TCom reader(m_pty->readerPath());
        collect(reader);
        QVERIFY(reader.setActive(true));
        QByteArray noise;
        for (int i = 0; i < 4000; ++i)
            noise.append(char(i * 37 % 256));
        QVERIFY(m_pty->send(noise));
        QTRY_VERIFY(reader.discardedBytes() > 0);
        // Whatever of the noise came in short reads is delivered; then the line is quiet.
        for (qsizetype before = -1; before != m_codes.size();) {
            before = m_codes.size();
            QTest::qWait(300);
        }
        m_codes.clear();
        QVERIFY(m_pty->send("GOOD0001"));
        QTRY_COMPARE(m_codes, QStringList{"GOOD0001"});
        // Binary garbage in a short read: the controls dropped, the high bytes written %XX, so it
        // is a code nobody holds (it never reaches the database as text it cannot hold).
        m_codes.clear();
        QVERIFY(m_pty->send(QByteArray("\x01\xff\x80", 3)));
        QTRY_COMPARE(m_codes.size(), 1);
        QCOMPARE(m_codes.first(), QString("%FF%80"));
    }

    // The adapter pulled out and put back: nothing hangs, the next code is read.
    void unpluggedAndBack()
    {
        TCom reader(m_pty->readerPath());
        collect(reader);
        QVERIFY(reader.setActive(true));
        QVERIFY(m_pty->send("BEFORE"));
        QTRY_COMPARE(m_codes, QStringList{"BEFORE"});
        m_pty->stop();
        QTest::qWait(300);
        QVERIFY(reader.isActive());
        QVERIFY(m_pty->start());
        QTest::qWait(600); // the reader opens the port again
        QTRY_VERIFY_WITH_TIMEOUT(m_pty->send("AFTER\r") && m_codes.contains("AFTER"), 5000);

        // Deactivating while the port is gone returns at once.
        m_pty->stop();
        QElapsedTimer t;
        t.start();
        QVERIFY(reader.setActive(false));
        QVERIFY(t.elapsed() < 2000);
    }

    // A handler that deactivates the reader (a screen closing on a code) does not dead-lock.
    void handlerStopsTheReader()
    {
        auto* reader = new TCom(m_pty->readerPath());
        reader->setOnCardRead([&](TCom* sender, const QString& code) {
            m_codes.append(code);
            sender->setActive(false);
        });
        QVERIFY(reader->setActive(true));
        QVERIFY(m_pty->send("CLOSE1"));
        QTRY_COMPARE(m_codes, QStringList{"CLOSE1"});
        QTRY_VERIFY(!reader->isActive());
        delete reader;
    }
};

QTEST_GUILESS_MAIN(TestSerialReader)
#include "tst_serialreader.moc"
