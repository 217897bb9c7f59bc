#include "serverworkers.h"

#include "db/firebird/dberror.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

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

int printSaves(const QString& path, int count,
               const std::function<std::pair<int, int>(db::Attachment&)>& saveOne)
{
    try {
        db::Attachment att = db::Attachment::connect(serverParams(path));
        for (int i = 0; count == 0 || i < count; ++i) {
            const auto [key, number] = saveOne(att);
            std::printf("saved %d %d\n", key, number);
            std::fflush(stdout);
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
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
