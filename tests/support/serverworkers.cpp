#include "serverworkers.h"

#include <QCoreApplication>
#include <QProcess>

namespace stelmar::test {

bool testServerGiven()
{
    return !qEnvironmentVariable("STELMAR_TEST_SERVER").isEmpty() &&
           !qEnvironmentVariable("STELMAR_TEST_SERVER_DIR").isEmpty();
}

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

QList<QPair<int, int>> savedLines(const QByteArray& output)
{
    QList<QPair<int, int>> saved;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && parts[0] == "saved")
            saved << QPair<int, int>(parts[1].toInt(), parts[2].toInt());
    }
    return saved;
}

} // namespace stelmar::test
