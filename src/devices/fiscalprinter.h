#pragma once

#include "core/rental/fiscalreceipt.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <memory>

namespace stelmar::devices {

// The fiscal printer's link (it takes the place of WinSeria.dll): one sequence at a time, each
// framed as STX 0x02, SEQ, MODE, LEN (2 bytes, least significant first), DATA, BCC (XOR of SEQ,
// MODE, both LEN bytes and every DATA byte), ETX 0x03, and answered within the time-out after the
// frame's last byte by ACK 0x06 + status (0: accepted, anything else refused) or NAK 0x15 + an
// error byte. Silence, a short answer, any other first byte, a write error or a line that hung up
// is a refusal. Nothing is ever repeated: a position sent twice could be printed twice.
class FiscalPrinterLink
{
public:
    virtual ~FiscalPrinterLink();

    // Opens the port; empty on success, else the system's reason in Polish.
    virtual QString open() = 0;
    struct Answer
    {
        bool accepted = false;
        QString reason; // why not (for logs and the administrator's command)
    };
    virtual Answer sequence(quint8 number, quint8 mode, const QByteArray& data) = 0;
    // Releases the port (nothing happens when it is not open).
    virtual void close() = 0;
};

// The frame of one sequence.
QByteArray fiscalFrame(quint8 number, quint8 mode, const QByteArray& data);

// The link on a serial port: opened with O_NOCTTY, exclusively (TIOCEXCL against other programs and
// an flock against other Stelmar processes and windows), raw, 9600 baud 8N1, no flow control. The
// input is flushed when the port opens and before each sequence, so stale bytes are never taken for
// an answer. Writing and waiting for the answer each give up after the time-out (2 s), also when the
// adapter is pulled out or the line stalls. The port is released when the link is closed or
// destroyed.
class SerialFiscalPrinterLink : public FiscalPrinterLink
{
public:
    explicit SerialFiscalPrinterLink(QString portPath,
                                     std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    ~SerialFiscalPrinterLink() override;
    SerialFiscalPrinterLink(const SerialFiscalPrinterLink&) = delete;
    SerialFiscalPrinterLink& operator=(const SerialFiscalPrinterLink&) = delete;

    QString open() override;
    Answer sequence(quint8 number, quint8 mode, const QByteArray& data) override;
    void close() override;
    bool isOpen() const { return m_fd >= 0; }
    QString portPath() const { return m_path; }

private:
    QString m_path;
    std::chrono::milliseconds m_timeout;
    int m_fd = -1;
};

// What sending a receipt came to: the boxes to show the operator, in order, and how it ended.
struct ReceiptOutcome
{
    enum class Result {
        Printed,            // every sequence accepted
        Refused,            // a check failed: the port was never opened
        PortNotOpened,      // "Nie zainicjowany port"
        OpeningRefused,     // sequence 32 refused: nothing was printed
        PositionRefused,    // a position refused: the receipt is left open on the printer
        ClosingUnconfirmed, // 7 or 36 not confirmed
        Busy,               // another receipt is being sent by this program
    };
    struct Message
    {
        enum class Kind { Plain, Information, Warning };
        Kind kind = Kind::Plain;
        QString text;
    };
    Result result = Result::Refused;
    QList<Message> messages;
    QStringList details; // the link's reasons, for logs and the administrator's command
    bool printed() const { return result == Result::Printed; }
};

// Sends the receipt (WyslijParagon): the checks first (the first failing one ends it without
// touching the port), then the port is opened, sequence 32 opens the receipt, one sequence 6 per
// position, 7 and 36 close it, and the port is released on every end after it was opened. A
// refused 32 or position stops everything (closing would fiscalise a partial sale); 7 and 36 are
// always both sent, and their answers are checked. One receipt at a time per program: a second call
// while one runs is refused (Result::Busy) and sends nothing.
ReceiptOutcome sendFiscalReceipt(const rental::Receipt* receipt, FiscalPrinterLink& link);
// The same on the serial port given.
ReceiptOutcome sendFiscalReceipt(const rental::Receipt* receipt, const QString& portPath);
// "Paragon jest właśnie drukowany. Poczekaj, aż drukarka skończy."
QString receiptBusyText();

} // namespace stelmar::devices
