#include "devices/fiscalprinter.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace stelmar::devices {

namespace {

using Clock = std::chrono::steady_clock;
using Message = ReceiptOutcome::Message;

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr unsigned char kAck = 0x06;
constexpr unsigned char kNak = 0x15;

// One receipt at a time in this program, whichever window or thread sends it.
std::mutex& sendingMutex()
{
    static std::mutex m;
    return m;
}

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString openFailure(const QString& path, int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Brak uprawnień do portu %1: użytkownik musi należeć do grupy dialout.")
            .arg(path);
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("Port %1 nie istnieje.").arg(path);
    case EBUSY:
    case EWOULDBLOCK:
        return QStringLiteral("Port %1 jest zajęty przez inny program.").arg(path);
    default:
        return QStringLiteral("Port %1: %2.").arg(path, systemError(error));
    }
}

// Raw, 9600 baud, 8 data bits, no parity, one stop bit, no flow control, the modem lines ignored.
bool configure(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    t.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | PARENB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

QString hex(unsigned char byte)
{
    return QStringLiteral("0x%1").arg(byte, 2, 16, QLatin1Char('0'));
}

} // namespace

FiscalPrinterLink::~FiscalPrinterLink() = default;

QByteArray fiscalFrame(quint8 number, quint8 mode, const QByteArray& data)
{
    const quint16 length = quint16(data.size());
    QByteArray frame;
    frame.reserve(data.size() + 7);
    frame.append(kStx);
    frame.append(char(number));
    frame.append(char(mode));
    frame.append(char(length & 0xFF));
    frame.append(char(length >> 8));
    frame.append(data);
    unsigned char bcc = 0;
    for (qsizetype i = 1; i < frame.size(); ++i)
        bcc ^= static_cast<unsigned char>(frame.at(i));
    frame.append(char(bcc));
    frame.append(kEtx);
    return frame;
}

SerialFiscalPrinterLink::SerialFiscalPrinterLink(QString portPath, std::chrono::milliseconds timeout)
    : m_path(std::move(portPath)), m_timeout(timeout)
{}

SerialFiscalPrinterLink::~SerialFiscalPrinterLink()
{
    close();
}

QString SerialFiscalPrinterLink::open()
{
    close();
    if (m_path.isEmpty())
        return QStringLiteral("Nie podano portu drukarki fiskalnej.");
    // O_NONBLOCK: the open never waits for a carrier, and every read and write below is bounded
    // by poll() instead of blocking.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return openFailure(m_path, errno);
    QString failure;
    if (!::isatty(fd))
        failure = QStringLiteral("%1 nie jest portem szeregowym.").arg(m_path);
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0)
        failure = openFailure(m_path, errno);
    else if (!configure(fd))
        failure =
            QStringLiteral("Nie można ustawić parametrów portu %1: %2.").arg(m_path, systemError(errno));
    if (!failure.isEmpty()) {
        ::close(fd);
        return failure;
    }
    ::tcflush(fd, TCIOFLUSH);
    m_fd = fd;
    return {};
}

FiscalPrinterLink::Answer SerialFiscalPrinterLink::sequence(quint8 number, quint8 mode,
                                                            const QByteArray& data)
{
    if (m_fd < 0)
        return {false, QStringLiteral("port nie jest otwarty")};
    // Whatever came before (noise, a late answer to an earlier sequence) is no answer to this one.
    ::tcflush(m_fd, TCIFLUSH);
    const QByteArray frame = fiscalFrame(number, mode, data);

    const auto writeDeadline = Clock::now() + m_timeout;
    qsizetype written = 0;
    while (written < frame.size()) {
        const ssize_t n = ::write(m_fd, frame.constData() + written, size_t(frame.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return {false, QStringLiteral("błąd zapisu do portu: %1").arg(systemError(errno))};
        pollfd p{m_fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, remainingMs(writeDeadline));
        if (ready == 0)
            return {false, QStringLiteral("port nie przyjmuje danych (przekroczony czas)")};
        if (ready < 0 && errno != EINTR)
            return {false, QStringLiteral("błąd portu: %1").arg(systemError(errno))};
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return {false, QStringLiteral("łącze z drukarką zostało przerwane")};
    }
    // The answer is awaited from the frame's last byte on the line, not from the moment the bytes
    // went into the driver's queue.
    for (;;) {
        int queued = 0;
        if (::ioctl(m_fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
            break;
        if (remainingMs(writeDeadline) == 0)
            return {false, QStringLiteral("port nie wysyła danych (przekroczony czas)")};
        ::poll(nullptr, 0, 2);
    }

    const auto answerDeadline = Clock::now() + m_timeout;
    QByteArray answer;
    while (answer.size() < 2) {
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(answerDeadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return {false, QStringLiteral("błąd portu: %1").arg(systemError(errno))};
        if (ready == 0)
            return {false, answer.isEmpty() ? QStringLiteral("brak odpowiedzi drukarki")
                                            : QStringLiteral("niepełna odpowiedź drukarki")};
        if (!(p.revents & POLLIN))
            return {false, QStringLiteral("łącze z drukarką zostało przerwane")};
        char buffer[2];
        const ssize_t n = ::read(m_fd, buffer, size_t(2 - answer.size()));
        if (n > 0)
            answer.append(buffer, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return {false, QStringLiteral("łącze z drukarką zostało przerwane")};
    }
    const auto first = static_cast<unsigned char>(answer.at(0));
    const auto second = static_cast<unsigned char>(answer.at(1));
    if (first == kAck)
        return second == 0
                   ? Answer{true, {}}
                   : Answer{false, QStringLiteral("drukarka odrzuciła sekwencję (status %1)").arg(second)};
    if (first == kNak)
        return {false, QStringLiteral("drukarka odpowiedziała NAK (błąd %1)").arg(second)};
    return {false, QStringLiteral("nieznana odpowiedź drukarki %1").arg(hex(first))};
}

void SerialFiscalPrinterLink::close()
{
    if (m_fd < 0)
        return;
    ::ioctl(m_fd, TIOCNXCL);
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

QString receiptBusyText()
{
    return QStringLiteral("Paragon jest właśnie drukowany. Poczekaj, aż drukarka skończy.");
}

ReceiptOutcome sendFiscalReceipt(const rental::Receipt* receipt, FiscalPrinterLink& link)
{
    using namespace rental::receipttext;
    using Result = ReceiptOutcome::Result;
    ReceiptOutcome out;
    const auto end = [&out](Result result, Message::Kind kind, const char* text) {
        out.result = result;
        out.messages.append({kind, QString::fromUtf8(text)});
    };
    std::unique_lock lock(sendingMutex(), std::try_to_lock);
    if (!lock.owns_lock()) {
        out.result = Result::Busy;
        out.messages.append({Message::Kind::Information, receiptBusyText()});
        return out;
    }
    if (const QString refusal = rental::receiptRefusal(receipt); !refusal.isEmpty()) {
        out.result = Result::Refused;
        out.messages.append({Message::Kind::Plain, refusal});
        return out;
    }
    if (const QString reason = link.open(); !reason.isEmpty()) {
        out.result = Result::PortNotOpened;
        out.messages.append({Message::Kind::Plain, QString::fromUtf8(kPortNotOpened) + u'\n' + reason});
        out.details << reason;
        return out;
    }
    // From here on the port is released on every way out.
    struct Release
    {
        FiscalPrinterLink& link;
        ~Release() { link.close(); }
    } release{link};

    const auto send = [&](quint8 number, const QByteArray& data) {
        const FiscalPrinterLink::Answer answer = link.sequence(number, rental::sequenceMode(number), data);
        if (!answer.accepted)
            out.details << QStringLiteral("sekwencja %1: %2").arg(number).arg(answer.reason);
        return answer.accepted;
    };
    if (!send(rental::kOpenReceipt, rental::openingData(*receipt))) {
        end(Result::OpeningRefused, Message::Kind::Information, kOpeningRefused);
        return out;
    }
    for (const rental::ReceiptPosition& position : receipt->positions) {
        if (!send(rental::kPosition, rental::positionData(position))) {
            end(Result::PositionRefused, Message::Kind::Information, kPositionRefused);
            out.messages.append({Message::Kind::Warning, QString::fromUtf8(kLeftOpen)});
            return out;
        }
    }
    const bool closed = send(rental::kCloseReceipt, {});
    const bool finished = send(rental::kFinishReceipt, {});
    if (!closed || !finished) {
        end(Result::ClosingUnconfirmed, Message::Kind::Warning, kClosingUnconfirmed);
        return out;
    }
    out.result = Result::Printed;
    return out;
}

ReceiptOutcome sendFiscalReceipt(const rental::Receipt* receipt, const QString& portPath)
{
    SerialFiscalPrinterLink link(portPath);
    return sendFiscalReceipt(receipt, link);
}

} // namespace stelmar::devices
