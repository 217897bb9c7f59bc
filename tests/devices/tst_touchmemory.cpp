// The touch-memory reader: one read attempt against an adapter the test scripts, and the owfs
// adapter and the poller against owserver's simulated devices.

#include "devices/touchmemory.h"
#include "support/devicefixtures.h"

#include <QElapsedTimer>
#include <QTest>
#include <cstdlib>
#include <owcapi.h>

using namespace stelmar;
using namespace stelmar::devices;

namespace {

// An adapter whose set-up results and devices the test decides; it counts the calls.
class ScriptedAdapter : public OneWireAdapter
{
public:
    QList<bool> setUpResults; // taken one per attempt; the last one repeats
    QList<TouchMemoryRom> onProbe;
    int setUps = 0;
    int closes = 0;

    bool setUp(const QString&) override
    {
        const bool r = setUpResults.isEmpty()
                           ? true
                           : setUpResults.value(std::min<int>(setUps, setUpResults.size() - 1));
        ++setUps;
        return r;
    }
    QList<TouchMemoryRom> devices() override { return onProbe; }
    void close() override { ++closes; }
};

const TouchMemoryRom kButton{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

QByteArray owRead(const QByteArray& path)
{
    char* buffer = nullptr;
    size_t length = 0;
    const ssize_t got = OW_get(path.constData(), &buffer, &length);
    const QByteArray r = got > 0 ? QByteArray(buffer, qsizetype(got)) : QByteArray();
    std::free(buffer);
    return r;
}

} // namespace

class TestTouchMemory : public QObject
{
    Q_OBJECT

private slots:
    void initNeedsADefaultPort()
    {
        DallasState state;
        state.setUp = true;
        QVERIFY(!dallasInit(state, QString()));
        QVERIFY(!dallasInit(state, "   "));
        QVERIFY(dallasInit(state, "localhost:4304"));
        QCOMPARE(state.port, QString("localhost:4304"));
        QVERIFY(!state.setUp); // cleared by every init
    }

    void readAttempts()
    {
        DallasState state;
        QVERIFY(dallasInit(state, "fake"));
        ScriptedAdapter adapter;
        adapter.onProbe = {kButton};
        // Before the first successful set-up nothing is read, even with a button on the probe.
        adapter.setUpResults = {false, false, true, false};
        QCOMPARE(dallasRead(state, adapter), QString());
        QCOMPARE(dallasRead(state, adapter), QString());
        QVERIFY(!state.setUp);
        QCOMPARE(dallasRead(state, adapter), QString("EFCDAB8967452301"));
        QVERIFY(state.setUp);
        // A later failed set-up leaves the flag as it was.
        QCOMPARE(dallasRead(state, adapter), QString("EFCDAB8967452301"));
        QCOMPARE(adapter.closes, 4); // every attempt ends its session
        // No button, a button of another family: nothing.
        adapter.onProbe = {};
        QCOMPARE(dallasRead(state, adapter), QString());
        adapter.onProbe = {TouchMemoryRom{0x28, 1, 2, 3, 4, 5, 6, 7}};
        QCOMPARE(dallasRead(state, adapter), QString());
        // Another family first, then a badge: the badge. Family 81 passes.
        adapter.onProbe = {TouchMemoryRom{0x28, 1, 2, 3, 4, 5, 6, 7},
                           TouchMemoryRom{0x81, 0, 0, 0, 0, 0, 0x0A, 0xB9}};
        QCOMPARE(dallasRead(state, adapter), QString("B90A000000000081"));
        // A new init clears the set-up flag.
        QVERIFY(dallasInit(state, "fake"));
        adapter.setUpResults = {false};
        adapter.onProbe = {kButton};
        QCOMPARE(dallasRead(state, adapter), QString());
    }

    void withoutPortNothingIsTried()
    {
        DallasState state;
        ScriptedAdapter adapter;
        adapter.onProbe = {kButton};
        QCOMPARE(dallasRead(state, adapter), QString());
        QCOMPARE(adapter.setUps, 0);
    }

    // owserver simulating one family-01 key: the code is the registration number from the last byte
    // to the first, which owfs calls r_address.
    void owfsAdapter()
    {
        test::FakeOwServer server;
        QVERIFY2(server.start("01.0000DEADBEEF"), "owserver did not start (is owserver installed?)");
        DallasState state;
        QVERIFY(dallasInit(state, server.address()));
        OwfsAdapter adapter;
        QCOMPARE(dallasRead(state, adapter), QString("B9EFBEADDE000001"));
        QVERIFY(adapter.setUp(server.address()));
        const QByteArray reversed = owRead("/uncached/01.0000DEADBEEF/r_address");
        adapter.close();
        QCOMPARE(QString::fromLatin1(reversed), QString("B9EFBEADDE000001"));

        // A key of another family only: nothing; family 81 passes.
        QVERIFY(server.start("10.0000000000AA"));
        QTRY_COMPARE_WITH_TIMEOUT(dallasRead(state, adapter), QString(), 5000);
        QVERIFY(server.start("81.00000000000A"));
        QTRY_VERIFY_WITH_TIMEOUT(dallasRead(state, adapter).endsWith("0A000000000081"), 5000);
    }

    // The poller keeps the latest attempt's code, follows the button on and off the probe, and an
    // adapter that cannot be reached never holds up the caller.
    void poller()
    {
        test::FakeOwServer server;
        DallasState state;
        QVERIFY(dallasInit(state, server.address()));
        TouchMemoryPoller poller(state, std::make_unique<OwfsAdapter>());
        QElapsedTimer t;
        t.start();
        poller.start(); // nothing listens on the port yet
        QVERIFY(t.elapsed() < 200);
        QTRY_VERIFY(poller.attempts() >= 2);
        QCOMPARE(poller.latestCode(), QString());

        QVERIFY(server.start("01.0000DEADBEEF"));
        QTRY_COMPARE_WITH_TIMEOUT(poller.latestCode(), QString("B9EFBEADDE000001"), 10000);
        poller.clearLatestCode();
        QTRY_COMPARE_WITH_TIMEOUT(poller.latestCode(), QString("B9EFBEADDE000001"),
                                  5000); // still on the probe
        server.stop();                   // taken away
        QTRY_COMPARE_WITH_TIMEOUT(poller.latestCode(), QString(), 10000);
        t.restart();
        poller.stop();
        QVERIFY(t.elapsed() < 2000);
        QVERIFY(!poller.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestTouchMemory)
#include "tst_touchmemory.moc"
