// The SMTP client against a real mail server on loopback (aiosmtpd) and against scripted stubs.

#include "db/mail/smtpclient.h"
#include "support/mailserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace stelmar::db;
using stelmar::test::freeLocalPort;
using stelmar::test::MailServer;

namespace {

// A server answering each command from a script: the first reply is the greeting, then one reply
// per command line; the lines between DATA and "." get none. It records what it received and
// whether the client closed the connection.
class StubServer : public QObject
{
public:
    // Sets up the listener, but nothing is answered until events are processed. The stub has no
    // thread of its own, so its lambdas run in the test's thread, and SmtpClient::send() has to
    // let events through while it waits or no reply would reach it.
    explicit StubServer(QStringList replies) : m_replies(std::move(replies))
    {
        // Port 0 makes the system pick a free port, which port() reads back for the message under
        // test.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            ++connections;
            m_socket = m_server.nextPendingConnection();
            QObject::connect(m_socket, &QTcpSocket::readyRead, this, [this] { onRead(); });
            QObject::connect(m_socket, &QTcpSocket::disconnected, this, [this] { closed = true; });
            // The server speaks first in SMTP, so the first scripted reply goes out on connect,
            // before any command has come in.
            reply();
        });
    }
    quint16 port() const { return m_server.serverPort(); }

    // Lines without their CRLF, in order of arrival. Body lines and the closing "." are recorded
    // as well as the commands.
    QStringList received;
    int connections = 0;
    // Set from a signal, so it can lag behind the client's own close; tests poll it with
    // QTRY_VERIFY.
    bool closed = false;

private:
    void reply()
    {
        // An exhausted or empty script means silence, not an error: the connection stays open and
        // the client is left waiting. Each reply is taken off the list, so the front of m_replies
        // is always the next one to send.
        if (!m_replies.isEmpty())
            m_socket->write(m_replies.takeFirst().toLatin1() + "\r\n");
    }
    void onRead()
    {
        // TCP keeps no line boundaries. A read may bring half a line or several at once, so bytes
        // are collected here and only complete lines are cut off; an unfinished tail waits for the
        // next call.
        m_buffer += m_socket->readAll();
        qsizetype end;
        while ((end = m_buffer.indexOf("\r\n")) >= 0) {
            const QString line = QString::fromLatin1(m_buffer.left(end));
            m_buffer.remove(0, end + 2);
            received << line;
            if (m_inData) {
                if (line == u".") {
                    m_inData = false;
                    reply();
                }
                // Inside the message text no line is a command. Only a line of exactly "." leaves
                // this mode and uses up a reply, so a stuffed ".." stays part of the text.
                continue;
            }
            // Looks at the coming reply before reply() removes it. With "354 go" next, the
            // following lines are taken as message text; with "250 ok" next, the stub stays in
            // command mode, and anything the client went on to send would be treated as commands.
            if (line == u"DATA" && !m_replies.isEmpty() && m_replies.first().startsWith(u'3'))
                m_inData = true;
            reply();
        }
    }

    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    QStringList m_replies;
    QByteArray m_buffer;
    bool m_inData = false;
};

// Records both directions of the dialogue as the client reports them. The lambdas hold this
// object's address without a context object, so it must stay in place for as long as the client
// may emit.
struct Transcript
{
    explicit Transcript(SmtpClient& client)
    {
        QObject::connect(&client, &SmtpClient::lineSent, [this](const QString& l) { sent << l; });
        QObject::connect(&client, &SmtpClient::lineReceived, [this](const QString& l) { replies << l; });
    }
    QStringList sent;
    QStringList replies;
};

// Builds a message that sends without errors when a server listens on the port. The copy address
// is left untouched, and each test changes just the field it is about.
MailMessage report(quint16 port, const QString& body = QStringLiteral("Raport"))
{
    MailMessage m;
    m.host = QStringLiteral("127.0.0.1");
    m.port = port;
    m.sender = QStringLiteral("pomoc@stelmar.example");
    m.recipient = QStringLiteral("pomoc@stelmar.example");
    m.subject = QStringLiteral("Raport z aktualizacji bazy.");
    m.body = body;
    return m;
}

} // namespace

class TestSmtpClient : public QObject
{
    Q_OBJECT

private slots:
    void dotStuffed_data();
    void dotStuffed();
    void realServer_data();
    void realServer();
    void refusedReply_data();
    void refusedReply();
    void unreachableHost_data();
    void unreachableHost();
    void silentServerTimesOut();
    void lineBreakInAddressRefused();
};

// Two rules are combined here: a bare "\n" becomes "\r\n" while an existing "\r\n" is not doubled,
// and a dot is doubled only as the first character of a line. So ".a\n..b" gives "..a\r\n...b",
// but " a." keeps its dot because a space comes first. The last row covers a final line with no
// line break after it.
void TestSmtpClient::dotStuffed_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("sent");
    QTest::newRow("plain") << "a\nb"
                           << "a\r\nb";
    QTest::newRow("crlf kept") << "a\r\nb\r\n"
                               << "a\r\nb\r\n";
    QTest::newRow("single dot") << "a\n.\nb"
                                << "a\r\n..\r\nb";
    QTest::newRow("leading dots") << ".a\n..b"
                                  << "..a\r\n...b";
    QTest::newRow("dot inside") << "a.b\n a."
                                << "a.b\r\n a.";
    QTest::newRow("last line dot") << "a\n."
                                   << "a\r\n..";
}

void TestSmtpClient::dotStuffed()
{
    QFETCH(QString, body);
    QFETCH(QString, sent);
    QCOMPARE(SmtpClient::dotStuffed(body), sent);
}

void TestSmtpClient::realServer_data()
{
    QTest::addColumn<QString>("copy");
    QTest::newRow("no copy address") << QString();
    QTest::newRow("copy address") << QStringLiteral("kopia@stelmar.example");
}

void TestSmtpClient::realServer()
{
    QFETCH(QString, copy);
    MailServer server;
    SmtpClient client;
    Transcript t(client);
    // A lone "." would end the message early if it were not stuffed; what follows it must arrive.
    const QString body =
        QStringLiteral("Dane firmy nadawcy:\r\n\r\n.\r\n..kropki\r\nZażółć gęślą jaźń\r\nkoniec");
    MailMessage m = report(server.port(), body);
    m.copy = copy;

    QCOMPARE(client.send(m), SmtpClient::Result::Sent);
    QCOMPARE(client.errorText(), QString());
    QVERIFY(!client.isConnectionOpen());

    // The list follows lineSent, which reports one entry per write rather than per line on the
    // wire; the whole body is a single entry.
    QStringList expected{QStringLiteral("HELO 127.0.0.1"),
                         QStringLiteral("MAIL From:<pomoc@stelmar.example>"),
                         QStringLiteral("RCPT To:<pomoc@stelmar.example>")};
    if (!copy.isEmpty())
        expected << QStringLiteral("RCPT To:<%1>").arg(copy);
    expected << QStringLiteral("DATA") << QStringLiteral("From: pomoc@stelmar.example")
             << QStringLiteral("To: pomoc@stelmar.example");
    if (!copy.isEmpty())
        expected << QStringLiteral("Cc: %1").arg(copy);
    // The extra CRLF in the subject entry, together with the line's own ending, makes the blank
    // line that separates headers from body. The body appears here already stuffed: "." as ".."
    // and "..kropki" as "...kropki".
    expected << QStringLiteral("Subject: Raport z aktualizacji bazy.\r\n")
             << QStringLiteral("Dane firmy nadawcy:\r\n\r\n..\r\n...kropki\r\nZażółć gęślą jaźń\r\nkoniec")
             << QStringLiteral(".") << QStringLiteral("QUIT");
    QCOMPARE(t.sent, expected);
    // Without a copy: three envelope commands, DATA, three headers, the body, "." and QUIT make
    // 10. A copy adds one RCPT and one Cc line, giving 12.
    QCOMPARE(t.sent.size(), copy.isEmpty() ? 10 : 12);

    QCOMPARE(t.replies.size(), copy.isEmpty() ? 7 : 8);
    QString digits;
    for (const QString& r : t.replies)
        digits += r.left(1);
    // First digits in order: greeting, HELO, MAIL, RCPT, DATA, end of data, QUIT. The single 3 is
    // the go-ahead after DATA; a copy address puts one more 2 before it.
    QCOMPARE(digits, copy.isEmpty() ? QStringLiteral("2222322") : QStringLiteral("22222322"));
    // 221 answers QUIT, so the client must read that last reply before it closes.
    QVERIFY2(t.replies.last().startsWith(u"221"), qPrintable(t.replies.last()));

    const QJsonObject mail = server.mail(1);
    QVERIFY(!mail.isEmpty());
    QCOMPARE(mail.value(u"helo").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(mail.value(u"from").toString(), QStringLiteral("pomoc@stelmar.example"));
    QStringList to;
    for (const QJsonValue& v : mail.value(u"to").toArray())
        to << v.toString();
    // The copy address has to be in the envelope as well: a Cc header alone delivers nothing.
    QCOMPARE(to, copy.isEmpty() ? (QStringList{m.recipient}) : (QStringList{m.recipient, copy}));
    QString header = QStringLiteral("From: pomoc@stelmar.example\r\nTo: pomoc@stelmar.example\r\n");
    if (!copy.isEmpty())
        header += QStringLiteral("Cc: %1\r\n").arg(copy);
    header += QStringLiteral("Subject: Raport z aktualizacji bazy.\r\n\r\n");
    // The server has removed the stuffing, so the original body must come back, Polish letters
    // included. The added CRLF is the one that ends the last body line before the closing ".".
    QCOMPARE(mail.value(u"data").toString(), header + body + QStringLiteral("\r\n"));
    QVERIFY(server.mail(2).isEmpty());
}

// Each script ends with the reply that must stop the dialogue, so its position selects the step
// being refused. The received lists hold no QUIT: after a refusal the client just closes.
void TestSmtpClient::refusedReply_data()
{
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QStringList>("received"); // what the server got before the dialogue ended
    const QString helo = QStringLiteral("HELO 127.0.0.1");
    const QString mail = QStringLiteral("MAIL From:<pomoc@stelmar.example>");
    const QString rcpt = QStringLiteral("RCPT To:<pomoc@stelmar.example>");
    QTest::newRow("greeting") << QStringList{"554 nie obslugujemy"} << QStringList{};
    QTest::newRow("HELO") << QStringList{"220 stub", "501 zla nazwa"} << QStringList{helo};
    QTest::newRow("RCPT 550") << QStringList{"220 stub", "250 ok", "250 ok", "550 no such user"}
                              << QStringList{helo, mail, rcpt};
    // 250 is a success code elsewhere, but after DATA only a 3xx lets the text follow, so the
    // message must not be sent.
    QTest::newRow("DATA not 3xx") << QStringList{"220 stub", "250 ok", "250 ok", "250 ok", "250 ok"}
                                  << QStringList{helo, mail, rcpt, "DATA"};
    QTest::newRow("end of data") << QStringList{"220 stub", "250 ok", "250 ok",
                                                "250 ok",   "354 go", "552 too big"}
                                 << QStringList{helo,
                                                mail,
                                                rcpt,
                                                "DATA",
                                                "From: pomoc@stelmar.example",
                                                "To: pomoc@stelmar.example",
                                                "Subject: Raport z aktualizacji bazy.",
                                                "",
                                                "Raport",
                                                "."};
}

void TestSmtpClient::refusedReply()
{
    QFETCH(QStringList, replies);
    QFETCH(QStringList, received);
    StubServer stub(replies);
    SmtpClient client;
    Transcript t(client);
    // Starts as true so that a finished signal that never came cannot pass for a reported failure.
    bool finishedOk = true;
    int finishedCount = 0;
    connect(&client, &SmtpClient::finished, this, [&](bool ok) {
        finishedOk = ok;
        ++finishedCount;
    });

    QCOMPARE(client.send(report(stub.port())), SmtpClient::Result::Rejected);
    QCOMPARE(finishedCount, 1);
    QVERIFY(!finishedOk);
    QVERIFY(!client.isConnectionOpen());
    QVERIFY2(client.errorText().contains(t.replies.last()), qPrintable(client.errorText()));
    QCOMPARE(t.replies.size(), replies.size()); // one line read per step, the refused one last
    QCOMPARE(t.replies.last(), replies.last());
    // Waiting for the close comes before comparing the received lines, because the stub may still
    // have input to process when send() returns.
    QTRY_VERIFY(stub.closed);          // the client dropped the connection
    QCOMPARE(stub.received, received); // and sent nothing after the refused reply
    QCOMPARE(stub.connections, 1);
}

void TestSmtpClient::unreachableHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("refusedPort");
    QTest::newRow("connection refused") << QStringLiteral("127.0.0.1") << true;
    QTest::newRow("name does not resolve") << QStringLiteral("serwer-poczty.invalid") << false;
}

// Both rows must fail before any SMTP line passes in either direction, and the error text must
// name the host. Port 25 plays no part in the second row: names under .invalid are reserved never
// to resolve, so no connection is tried.
void TestSmtpClient::unreachableHost()
{
    QFETCH(QString, host);
    QFETCH(bool, refusedPort);
    SmtpClient client;
    Transcript t(client);
    MailMessage m = report(refusedPort ? freeLocalPort() : 25);
    m.host = host;
    QCOMPARE(client.send(m), SmtpClient::Result::ConnectFailed);
    QVERIFY2(client.errorText().contains(host), qPrintable(client.errorText()));
    QVERIFY(t.sent.isEmpty());
    QVERIFY(t.replies.isEmpty());
    QVERIFY(!client.isConnectionOpen());
}

// The TCP connection succeeds, so the result is TimedOut and not ConnectFailed. Nothing may be
// sent, since the client has to wait for the greeting before HELO.
void TestSmtpClient::silentServerTimesOut()
{
    StubServer stub({}); // accepts and never answers
    SmtpClient client;
    client.setTimeout(300);
    Transcript t(client);
    QCOMPARE(client.send(report(stub.port())), SmtpClient::Result::TimedOut);
    QVERIFY(t.sent.isEmpty());
    QVERIFY(!client.isConnectionOpen());
    QTRY_VERIFY(stub.closed);
}

void TestSmtpClient::lineBreakInAddressRefused()
{
    StubServer stub({"220 stub"});
    SmtpClient client;
    MailMessage m = report(stub.port());
    m.recipient = QStringLiteral("a@b.example>\r\nRCPT To:<c@d.example");
    QCOMPARE(client.send(m), SmtpClient::Result::InvalidMessage);
    QVERIFY(!client.errorText().isEmpty());
    // The address must be checked before connecting, so the stub sees no connection at all.
    QCOMPARE(stub.connections, 0);
}

QTEST_GUILESS_MAIN(TestSmtpClient)
#include "tst_smtpclient.moc"
