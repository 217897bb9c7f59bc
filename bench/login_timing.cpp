// How long the login takes to answer, per kind of answer: an unknown login, an inactive operator,
// a known one with a wrong password, the right password. They should not differ by more than the
// noise, or the time tells which logins exist.
//
//   build/bin/login_timing [REPEATS]      (default 20; a new database in a temporary folder)

#include "core/app/passworddigest.h"
#include "db/app/login.h"
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/schema/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

using namespace stelmar;
using namespace stelmar::db;

int main(int argc, char** argv)
{
    ensureFirebirdEnvironment();
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    QTemporaryDir dir;
    ConnectionParams params;
    params.path = dir.filePath(QStringLiteral("login.fdb"));
    Attachment att = createDatabase(params);
    Transaction tr(att);
    auto add = [&](const QString& login, bool active) {
        Statement st(tr, QStringLiteral("insert into oper (oper_pk, login, haslo, nazwisko, aktywny, poziom) "
                                        "values (gen_id(gen_oper_pk, 1), :login, :haslo, 'X', :a, 1)"));
        st.bind(QStringLiteral("login"), login)
            .bind(QStringLiteral("haslo"), passwordDigest(QStringLiteral("Tajne-1")))
            .bind(QStringLiteral("a"), active ? QStringLiteral("T") : QStringLiteral("N"));
        st.execute();
    };
    add(QStringLiteral("ADAM"), true);
    add(QStringLiteral("EWA"), false);
    tr.commit();

    struct Case
    {
        const char* name;
        QString login;
        QString password;
    };
    const std::vector<Case> cases{{"unknown login", QStringLiteral("NIKT"), QStringLiteral("Tajne-1")},
                                  {"inactive operator", QStringLiteral("EWA"), QStringLiteral("Tajne-1")},
                                  {"wrong password", QStringLiteral("ADAM"), QStringLiteral("zle")},
                                  {"right password", QStringLiteral("ADAM"), QStringLiteral("Tajne-1")}};
    QTextStream out(stdout);
    for (const Case& c : cases) {
        std::vector<double> ms;
        for (int i = 0; i < repeats; ++i) {
            QElapsedTimer timer;
            timer.start();
            authenticate(tr, c.login, c.password);
            tr.commit();
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        out << qSetFieldWidth(20) << Qt::left << c.name << qSetFieldWidth(0) << " median "
            << QString::number(ms[ms.size() / 2], 'f', 1) << " ms, min "
            << QString::number(ms.front(), 'f', 1) << " ms, max " << QString::number(ms.back(), 'f', 1)
            << " ms" << Qt::endl;
    }
    return 0;
}
