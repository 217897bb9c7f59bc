/*
 * Turns one mail into a queue of send and expect steps and works it off against a socket without
 * blocking. start() checks the message, fills the queue and connects; from then on the socket's
 * signals add bytes to a buffer and advance() moves through the queue until a full reply line is
 * lacking. A single-shot timer limits the connection and each wait for a reply. Whatever ends the
 * dialogue goes through finish(), which clears the running flag first, so socket or timer events
 * that come late are ignored by the handlers.
 */
#include "db/mail/smtpclient.h"

#include <QEventLoop>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QTimer>

namespace stelmar::db {

namespace {

QByteArray encode(const QString& text)
{
    // isValid() is false when this Qt build does not know the code page; Latin-1 then keeps the
    // dialogue working, though Polish letters outside it are lost.
    QStringEncoder cp1250("windows-1250");
    return cp1250.isValid() ? QByteArray(cp1250.encode(text)) : text.toLatin1();
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder cp1250("windows-1250");
    return cp1250.isValid() ? QString(cp1250.decode(bytes)) : QString::fromLatin1(bytes);
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

SmtpClient::SmtpClient(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SmtpClient::onTimeout);
}

SmtpClient::~SmtpClient()
{
    if (m_socket) {
        // Disconnected first, because abort() can emit signals that must not reach an object under
        // destruction.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

bool SmtpClient::isConnectionOpen() const
{
    return m_socket && m_socket->state() != QAbstractSocket::UnconnectedState;
}

QString SmtpClient::dotStuffed(const QString& body)
{
    // CR LF is reduced to LF so that one split handles both line ends. "a\n.b" leaves as
    // "a\r\n..b", and a body line holding only "." becomes "..", so it cannot end DATA early.
    QStringList lines = QString(body).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (QString& line : lines) {
        if (line.startsWith(u'.'))
            line.prepend(u'.');
    }
    return lines.join(QStringLiteral("\r\n"));
}

void SmtpClient::start(const MailMessage& message)
{
    // A call during a running dialogue is ignored; the queue and buffer in use stay untouched.
    if (m_running)
        return;
    m_running = true;
    m_result = Result::None;
    m_error.clear();
    m_steps.clear();
    m_next = 0;
    m_buffer.clear();
    m_connected = false;
    m_host = message.host;
    m_port = message.port;

    QString invalid;
    if (message.host.trimmed().isEmpty())
        invalid = QStringLiteral("Nie podano serwera poczty.");
    else if (message.sender.isEmpty() || message.recipient.isEmpty())
        invalid = QStringLiteral("Nie podano adresu nadawcy lub odbiorcy.");
    else if (hasLineBreak(message.host) || hasLineBreak(message.sender) || hasLineBreak(message.recipient) ||
             hasLineBreak(message.copy) || hasLineBreak(message.subject))
        invalid = QStringLiteral("Adres lub temat wiadomości zawiera znak końca wiersza.");
    // A line break inside an address or the subject would add a command or header line of its own,
    // so such a message never reaches the socket.
    if (!invalid.isEmpty()) {
        // Reported from the event loop like every other ending.
        QMetaObject::invokeMethod(
            this, [this, invalid] { fail(Result::InvalidMessage, invalid); }, Qt::QueuedConnection);
        return;
    }

    auto send = [this](const QString& text) { m_steps.append({Step::Send, text, {}}); };
    auto expect = [this](char digit) { m_steps.append({Step::Expect, {}, QChar::fromLatin1(digit)}); };
    // The server speaks first: its greeting must be read before HELO goes out.
    expect('2');
    send(QStringLiteral("HELO ") + message.host);
    expect('2');
    send(QStringLiteral("MAIL From:<%1>").arg(message.sender));
    expect('2');
    send(QStringLiteral("RCPT To:<%1>").arg(message.recipient));
    expect('2');
    if (!message.copy.isEmpty()) {
        send(QStringLiteral("RCPT To:<%1>").arg(message.copy));
        expect('2');
    }
    send(QStringLiteral("DATA"));
    expect('3');
    send(QStringLiteral("From: ") + message.sender);
    send(QStringLiteral("To: ") + message.recipient);
    if (!message.copy.isEmpty())
        send(QStringLiteral("Cc: ") + message.copy);
    // advance() adds one more CR LF to each text, so the CR LF here yields the empty line.
    send(QStringLiteral("Subject: ") + message.subject +
         QStringLiteral("\r\n")); // the empty line ends the header
    send(dotStuffed(message.body));
    send(QStringLiteral("."));
    expect('2');
    send(QStringLiteral("QUIT"));
    expect('2');

    // The previous dialogue's socket may still be delivering a signal if start() is called from a
    // finished() slot, hence deleteLater() instead of delete.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->deleteLater();
    }
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &SmtpClient::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &SmtpClient::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &SmtpClient::onSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &SmtpClient::onDisconnected);
    // Started before connecting, so the host lookup counts towards the limit too.
    m_timer->start(m_timeoutMs);
    m_socket->connectToHost(message.host, message.port);
}

SmtpClient::Result SmtpClient::send(const MailMessage& message)
{
    QEventLoop loop;
    connect(this, &SmtpClient::finished, &loop, &QEventLoop::quit);
    start(message);
    // If the dialogue had already ended inside start(), finished() would be past and the loop
    // would never quit. When another dialogue was running already, this waits for that one and
    // returns its result.
    if (m_running)
        loop.exec();
    return m_result;
}

void SmtpClient::onConnected()
{
    if (!m_running)
        return;
    m_connected = true;
    m_timer->start(m_timeoutMs);
    advance();
}

void SmtpClient::onReadyRead()
{
    if (!m_running)
        return;
    m_buffer += m_socket->readAll();
    // Bytes that arrive before onConnected() has run stay buffered; its advance() picks them up.
    if (m_connected)
        advance();
}

void SmtpClient::onSocketError()
{
    if (!m_running)
        return;
    if (!m_connected) {
        fail(Result::ConnectFailed,
             QStringLiteral("Nie można połączyć się z serwerem poczty %1 (port %2): %3")
                 .arg(m_host)
                 .arg(m_port)
                 .arg(m_socket->errorString()));
        return;
    }
    // A close by the server is reported as a socket error as well as a disconnect. Whichever comes
    // first ends the dialogue, the other finds m_running false.
    onDisconnected();
}

void SmtpClient::onDisconnected()
{
    if (!m_running)
        return;
    // A reply that came with the close still counts.
    m_buffer += m_socket->readAll();
    // A server may send its reply to QUIT and close at once; with that line complete, advance()
    // can still end in Sent.
    if (m_next < m_steps.size() && m_steps[m_next].kind == Step::Expect && m_buffer.contains('\n'))
        advance();
    if (m_running)
        fail(Result::ConnectionLost, QStringLiteral("Serwer poczty zakończył połączenie przed odpowiedzią."));
}

void SmtpClient::onTimeout()
{
    if (!m_running)
        return;
    // Rounded up to whole seconds: 1500 ms is shown as 2, 30000 ms as 30.
    const int seconds = (m_timeoutMs + 999) / 1000;
    if (!m_connected)
        fail(Result::TimedOut,
             QStringLiteral("Nie można połączyć się z serwerem poczty %1 (port %2) w ciągu %3 s.")
                 .arg(m_host)
                 .arg(m_port)
                 .arg(seconds));
    else
        fail(Result::TimedOut, QStringLiteral("Serwer poczty nie odpowiedział w ciągu %1 s.").arg(seconds));
}

bool SmtpClient::takeLine(QString* line)
{
    // An incomplete line stays in the buffer for the next read. From "250 OK\r\n354" this takes
    // "250 OK" and leaves "354".
    const qsizetype end = m_buffer.indexOf('\n');
    if (end < 0)
        return false;
    QByteArray bytes = m_buffer.left(end);
    m_buffer.remove(0, end + 1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    *line = decode(bytes);
    return true;
}

void SmtpClient::advance()
{
    // Send steps follow each other without waiting: after the 3xx reply to DATA, the header, the
    // body and the final "." are all written in one pass.
    while (m_running && m_next < m_steps.size()) {
        const Step& step = m_steps[m_next];
        if (step.kind == Step::Send) {
            m_socket->write(encode(step.text) + "\r\n");
            ++m_next;
            emit lineSent(step.text);
            continue;
        }
        QString reply;
        if (!takeLine(&reply))
            return; // the timer runs on
        // The digit is copied and m_next moved on before the signal, since a slot may run an event
        // loop that re-enters advance() or ends the dialogue.
        const QChar digit = step.digit;
        ++m_next;
        emit lineReceived(reply);
        if (!m_running)
            return;
        // With '2' expected, "250 OK" passes, while "550 No such user" or an empty line ends the
        // dialogue.
        if (!reply.startsWith(digit)) {
            fail(Result::Rejected, QStringLiteral("Serwer poczty odrzucił polecenie: %1").arg(reply));
            return;
        }
        m_timer->start(m_timeoutMs);
    }
    if (m_running)
        finish(Result::Sent);
}

void SmtpClient::fail(Result result, const QString& text)
{
    if (!m_running)
        return;
    m_error = text;
    finish(result);
}

void SmtpClient::finish(Result result)
{
    m_timer->stop();
    // Must be cleared before the socket is closed below; otherwise onDisconnected() would report a
    // lost connection.
    m_running = false;
    m_result = result;
    if (m_socket) {
        // After the reply to QUIT everything written has arrived: the close is immediate. After a
        // failure nothing more is sent and the connection is dropped at once.
        if (result == Result::Sent)
            m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->abort();
    }
    // Emitted last, when the state is settled, so a slot can read result() or call start() again.
    emit finished(result == Result::Sent);
}

} // namespace stelmar::db
