#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace stelmar::test {

// A free TCP port of 127.0.0.1 at the moment of the call.
quint16 freeLocalPort();

// A real mail server for the tests: Debian's aiosmtpd (python3-aiosmtpd) started on a free port of
// 127.0.0.1, accepting every mail (tests/db/mail/smtpsink.py). Stopped with the object.
class MailServer
{
public:
    MailServer();
    ~MailServer();

    quint16 port() const { return m_port; }
    // The n-th mail received (1 = first): "helo", "from", "to" (array), "data" (the text after the
    // end-of-data handling); empty when there is none.
    QJsonObject mail(int n) const;

private:
    quint16 m_port = 0;
    QTemporaryDir m_dir;
    QProcess m_process;
};

} // namespace stelmar::test
