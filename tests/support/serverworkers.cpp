#include "serverworkers.h"

#include <QCoreApplication>
#include <QProcess>

namespace stelmar::test {

db::ConnectionParams serverParams(const QString& path)
{
    db::ConnectionParams p;
    p.server = qEnvironmentVariable("STELMAR_TEST_SERVER");
    p.path = path;
    p.password = qEnvironmentVariable("STELMAR_TEST_SERVER_PASSWORD");
    return p;
}

QProcess* startWorker(QObject* parent, const char* variable, const QString& value)
{
    auto* p = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), value);
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), {});
    return p;
}

} // namespace stelmar::test
