// From a badge code arriving at the serial reader to the employee found: the code is written into
// a pseudo-terminal pair (socat), read by TCom on its thread, handed to the user-interface thread
// and looked up by KARTA_MAGN among the active employees, as the document editor does. Also the
// lookup alone, for 8-character (serial) and 16-digit (touch-memory) codes.
//
//   build/bin/badge_identification DATABASE [CODES]     (default 200; use a COPY of a crib)
//
// The copy is given employees with 8-character badges until it holds 5 000 people with badges.

#include "db/employees/authorization.h"
#include "db/firebird/attachment.h"
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "devices/tcom.h"
#include "support/devicefixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <vector>

using namespace stelmar;
using namespace stelmar::db;

namespace {

constexpr int kEmployees = 5000;

QString summary(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    return QStringLiteral("median %1 ms, p95 %2 ms, max %3 ms (n=%4)")
        .arg(at(0.5), 0, 'f', 2)
        .arg(at(0.95), 0, 'f', 2)
        .arg(ms.back(), 0, 'f', 2)
        .arg(ms.size());
}

QStringList codes(Transaction& tr, int length)
{
    Statement st(tr, QStringLiteral("SELECT KARTA_MAGN FROM KONT WHERE AKTYWNY = 'T' AND "
                                    "CHAR_LENGTH(KARTA_MAGN) = :n"));
    st.bind(QStringLiteral("n"), length);
    st.execute();
    QStringList all;
    while (st.next())
        all.append(st.value(0).toString());
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    ensureFirebirdEnvironment();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: badge_identification DATABASE [CODES]" << Qt::endl;
        return 2;
    }
    const int count = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 200;
    ConnectionParams params;
    params.path = QString::fromLocal8Bit(argv[1]);
    Attachment att = Attachment::connect(params);
    Transaction tr(att);

    Statement counter(tr, QStringLiteral("SELECT COUNT(*) FROM KONT WHERE KARTA_MAGN IS NOT NULL"));
    counter.execute();
    counter.next();
    const int withBadges = counter.value(0).toInt();
    counter.close();
    for (int i = withBadges; i < kEmployees; ++i) {
        Statement st(tr, QStringLiteral("INSERT INTO KONT (KONT_PK, NAZWA, AKTYWNY, KARTA_MAGN) "
                                        "VALUES (GEN_ID(GEN_KONT_PK, 1), :nazwa, 'T', :karta)"));
        st.bind(QStringLiteral("nazwa"), QStringLiteral("PRACOWNIK %1").arg(i))
            .bind(QStringLiteral("karta"), QStringLiteral("S%1").arg(i, 7, 10, QLatin1Char('0')));
        st.execute();
    }
    tr.commit();
    const QStringList serial = codes(tr, 8);
    const QStringList touch = codes(tr, 16);
    tr.commit();
    out << "employees with badges: " << std::max(withBadges, kEmployees) << " (" << serial.size()
        << " of 8 characters, " << touch.size() << " of 16 digits)" << Qt::endl;
    if (serial.isEmpty()) {
        out << "no 8-character badges" << Qt::endl;
        return 1;
    }

    QRandomGenerator random(42);
    auto pick = [&](const QStringList& from) { return from.at(int(random.bounded(quint32(from.size())))); };

    // The lookup alone.
    for (const auto& [name, list] :
         {std::pair{"lookup, 8 characters", serial}, std::pair{"lookup, 16 digits", touch}}) {
        if (list.isEmpty())
            continue;
        std::vector<double> ms;
        for (int i = 0; i < count; ++i) {
            const QString code = pick(list);
            QElapsedTimer t;
            t.start();
            const auto found = findEmployeeByBadge(tr, code);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            if (!found)
                out << "not found: " << code << Qt::endl;
        }
        tr.commit();
        out << qSetFieldWidth(34) << Qt::left << name << qSetFieldWidth(0) << summary(ms) << Qt::endl;
    }

    // From the bytes written to the reader to the employee found.
    test::PtyPair pty;
    if (!pty.start()) {
        out << "socat could not make a pseudo-terminal pair" << Qt::endl;
        return 1;
    }
    devices::TCom reader(pty.readerPath());
    QElapsedTimer clock;
    clock.start();
    qint64 sentAt = 0;
    std::vector<double> endToEnd;
    QEventLoop loop;
    int missing = 0;
    reader.setOnCardRead([&](devices::TCom*, const QString& code) {
        if (!findEmployeeByBadge(tr, code))
            ++missing;
        endToEnd.push_back(double(clock.nsecsElapsed() - sentAt) / 1e6);
        loop.quit();
    });
    if (!reader.setActive(true)) {
        out << devices::TCom::portErrorText(pty.readerPath()) << Qt::endl;
        return 1;
    }
    // One time-out for each code, stopped when the code arrived.
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (int i = 0; i < count; ++i) {
        const QString code = pick(serial);
        QThread::msleep(20);
        sentAt = clock.nsecsElapsed();
        pty.send(code.toLatin1());
        timeout.start(2000);
        loop.exec();
        timeout.stop();
    }
    tr.commit();
    out << qSetFieldWidth(34) << Qt::left << "code arriving -> employee found" << qSetFieldWidth(0)
        << summary(endToEnd) << (missing ? QStringLiteral(", %1 not found").arg(missing) : QString())
        << Qt::endl;
    reader.setActive(false);
    return 0;
}
