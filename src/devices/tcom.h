#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace stelmar::devices {

// The serial proximity badge reader ("skinder"). It reads the port on a thread of its own (9600
// baud, 8 data bits, no parity, one stop bit) and hands each code to OnCardRead on the thread the
// reader belongs to (the user-interface thread); the reading thread waits until the handler has
// returned. A code arrives whole or not at all: it is assembled up to its end of line (CR, LF or
// both) or a pause of 100 ms after its last byte, a code over 64 bytes is dropped, control
// characters are dropped, blanks at both ends removed, and a byte of 0x80 or more is written
// "%XX" (serialReaderCode): a line that was noise is a code nobody holds.
//
// A port that disappears while active (a USB adapter pulled out) is closed and opened again as soon
// as it is back, without a message. More bytes queued at once than the receive buffer holds (256)
// are a burst of noise, not badges: they are thrown away unread, so that the next badge is read as
// soon as the line is quiet.
class TCom : public QObject
{
    Q_OBJECT

public:
    using CardReadHandler = std::function<void(TCom* sender, const QString& code)>;

    // The reader on `portName` (a device path such as "/dev/ttyUSB0"): not active, nothing
    // received, no handler.
    explicit TCom(const QString& portName, QObject* parent = nullptr);
    // Ends the reading thread and waits for it.
    ~TCom() override;

    QString portName() const { return m_portName; }

    // Active := true opens the port exclusively and starts reading; false when the port does not
    // exist or is in use (the reader stays inactive: see portErrorText). Active := false stops the
    // reading and closes the port. Either way the received text is emptied first.
    bool setActive(bool active);
    bool isActive() const { return m_active; }

    // The last code read (as delivered); emptied whenever Active is set.
    QString receivedText() const { return m_received; }

    // Called with the reader and the code; an empty handler drops the codes read. Set and called
    // on the reader's own thread only, so a screen may swap it at any time.
    void setOnCardRead(CardReadHandler handler) { m_onCardRead = std::move(handler); }
    const CardReadHandler& onCardRead() const { return m_onCardRead; }

    // "Niewłaściwa nazwa portu <port> lub jest on aktywny ", shown when the port cannot be opened.
    static QString portErrorText(const QString& portName);

    // Bytes thrown away as bursts since the reader was created (for tests and diagnostics).
    quint64 discardedBytes() const { return m_discarded.load(); }

private:
    class ReadingThread;
    void deliver(quint64 generation, const QString& code);

    QString m_portName;
    bool m_active = false;
    QString m_received;
    CardReadHandler m_onCardRead;
    // Codes queued by a reading thread of an earlier activation are dropped.
    quint64 m_generation = 0;
    std::atomic<quint64> m_discarded{0};
    std::unique_ptr<ReadingThread> m_thread;
};

} // namespace stelmar::devices
