#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;

namespace stelmar::db {

// One mail as the upgrade report sends it: plain text, no MIME header.
struct MailMessage
{
    QString host; // the mail server; also the name given in HELO
    quint16 port = 25;
    QString sender;
    QString recipient;
    QString copy; // empty: no copy address
    QString subject;
    QString body; // lines separated by CR LF or LF
};

// A minimal SMTP client over one TCP connection, driven line by line in the fixed order
//   greeting 2xx, HELO 2xx, MAIL From 2xx, RCPT To 2xx, [RCPT To copy 2xx], DATA 3xx,
//   From:, To:, [Cc:], Subject: + empty line, the body (dot-stuffed), "." 2xx, QUIT 2xx.
// Each step reads exactly one line of reply and looks at its first digit only. Every line written
// and read is announced through lineSent / lineReceived as it happens. The text goes out in code
// page 1250, in clear (no TLS, no authentication).
//
// A failure ends the dialogue at once: nothing more is sent, the socket is aborted (no half-open
// connection is left), finished(false) is emitted and result() / errorText() tell why in Polish.
// A successful dialogue closes the connection after the reply to QUIT and emits finished(true).
class SmtpClient : public QObject
{
    Q_OBJECT

public:
    enum class Result {
        None,           // not run yet, or running
        Sent,           // the server accepted the mail and the QUIT
        InvalidMessage, // an address or the subject holds a line break, or the host is empty
        ConnectFailed,  // the host does not resolve, or the connection was refused
        Rejected,       // a reply did not start with the expected digit
        TimedOut,       // no connection or no reply within timeout()
        ConnectionLost, // the server closed the connection before its reply
    };
    Q_ENUM(Result)

    explicit SmtpClient(QObject* parent = nullptr);
    ~SmtpClient() override;

    // How long the connection and each reply may take (30 s by default).
    int timeout() const { return m_timeoutMs; }
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // Starts the dialogue; finished() follows from the event loop, also for a failure.
    void start(const MailMessage& message);
    // Runs the dialogue to its end in a local event loop and returns how it ended.
    Result send(const MailMessage& message);

    bool isRunning() const { return m_running; }
    Result result() const { return m_result; }
    QString errorText() const { return m_error; }
    // True while a TCP connection is open (false again once the dialogue has ended).
    bool isConnectionOpen() const;

    // The body as it goes out after the header: LF or CR LF line ends become CR LF, and a line that
    // begins with "." gets one more "." in front of it.
    static QString dotStuffed(const QString& body);

signals:
    void lineSent(const QString& line);
    void lineReceived(const QString& line);
    void finished(bool ok);

private:
    struct Step
    {
        enum Kind { Send, Expect } kind;
        QString text; // Send: the text without its final CR LF
        QChar digit;  // Expect: the first character the reply must have
    };

    void onConnected();
    void onReadyRead();
    void onSocketError();
    void onDisconnected();
    void onTimeout();
    void advance();
    bool takeLine(QString* line);
    void fail(Result result, const QString& text);
    void finish(Result result);

    QTcpSocket* m_socket = nullptr;
    QTimer* m_timer = nullptr;
    int m_timeoutMs = 30000;
    QString m_host;
    quint16 m_port = 25;
    QList<Step> m_steps;
    qsizetype m_next = 0;
    bool m_connected = false;
    QByteArray m_buffer;
    bool m_running = false;
    Result m_result = Result::None;
    QString m_error;
};

} // namespace stelmar::db
