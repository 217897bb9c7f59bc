#include "dbffixtures.h"

#include <QProcess>

namespace stelmar::test {

QString makeDbfFixtures(const QString& folder)
{
    const QString script =
        qEnvironmentVariable("STELMAR_SOURCE_DIR") + QStringLiteral("/tests/data/exchange/make_dbf.py");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {script, folder});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1 %2: %3")
            .arg(script, p.errorString(), QString::fromLocal8Bit(p.readAllStandardError()));
    return {};
}

} // namespace stelmar::test
