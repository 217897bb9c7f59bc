#pragma once

#include "support/devicefixtures.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace stelmar::test {

// A fiscal printer at the far end of a serial line: a socat pseudo-terminal pair with the program
// fiscal_printer_simulator (tests/devices) on one end. The program under test opens portPath(). The
// simulator answers the n-th frame as the n-th answer says ("ack", "status:N", "nak:N", "silence",
// "short", "garbage", "delay:MS", "hangup"; after the list: ack), checks every frame's LEN, BCC and
// ETX and logs the frames, which frames() reads back.
class FiscalPrinterSimulator
{
public:
    FiscalPrinterSimulator();
    ~FiscalPrinterSimulator();

    // A fresh pair and simulator. `noise`: the simulator sends some junk bytes at once, before any
    // frame (what a printer switched on sends), for the program to throw away.
    bool start(const QStringList& answers = {}, bool noise = false);
    void stop();
    // The line hangs up (socat ends): an adapter pulled out.
    void unplug();
    // Waits until the simulator has ended (after "hangup").
    bool waitForExit(int ms = 5000);

    QString portPath() const { return m_pty.readerPath(); }
    // Every frame received, in order, as its bytes.
    QList<QByteArray> frames() const;
    // The sequence number of every frame received.
    QList<int> sequences() const;
    // Frames that broke the rules (LEN, BCC, ETX) and bytes outside a frame; empty when all were right.
    QStringList faults() const;
    // A workstation file naming the port under [DRUKARKA_FISKALNA] PORT.
    QString workstationFile() const;

private:
    QStringList logLines() const;
    PtyPair m_pty;
    QProcess m_simulator;
    QTemporaryDir m_dir;
};

// The frame of a sequence, written here from the printer's rule (STX, SEQ, MODE, LEN low, LEN high,
// DATA, BCC = XOR of SEQ, MODE, LEN and DATA, ETX), not with the program's code.
QByteArray expectedFiscalFrame(quint8 sequence, quint8 mode, const QByteArray& data);

} // namespace stelmar::test
