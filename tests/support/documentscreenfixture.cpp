#include "support/documentscreenfixture.h"

#include "db/firebird/statement.h"
#include "support/documentfixture.h"
#include "support/testoperators.h"
#include "ui/documents/documentscreencontext.h"

#include <QDate>
#include <QTest>
#include <QVBoxLayout>

namespace stelmar::test {

DocumentScreenFixture::DocumentScreenFixture() : m_db(std::make_unique<TestDatabase>())
{
    DocumentFixture f(tr());
    drill = f.tool(1, QStringLiteral("WIERTŁO FI 5"), false, "5");
    mill = f.tool(1, QStringLiteral("FREZ PALCOWY"), false, "8");
    gauge = f.tool(1, QStringLiteral("SPRAWDZIAN"), true, "100");
    const QDate past = QDate::currentDate().addDays(-30);
    f.receipt(1, drill, "10", "5", past);
    f.receipt(1, mill, "2", "8", past);
    f.receipt(1, gauge, "4", "100", past);
    person = f.person(QStringLiteral("KOWALSKI JAN"));
    db::Statement(tr(),
                  QStringLiteral("UPDATE KONT SET KARTA_MAGN = 'CARD01' WHERE KONT_PK = %1").arg(person))
        .execute();
    TestOperator op;
    op.login = QStringLiteral("ADAM");
    op.password = QStringLiteral("x");
    const int key = addOperator(tr(), op);
    grantRights(tr(), key, {7, 8, 9, 14, 15, 16, 19, 20, 21, 22, 23, 24});
    tr().commit();
    m_session = std::make_unique<db::Session>(m_db->attachment(), tr(), m_messages);
    m_session->workingDirectory = m_dir.path();
    m_session->warehouseKey = 1;
    m_session->year = QDate::currentDate().year();
    m_session->oper.key = key;
    m_session->oper.login = op.login;
    setParameter("EWIDENCAJA_WARTOSCIOWA", "T");
    setParameter("WYDAJ_PONIZEJ_STANOW", "N");
    setParameter("AUTORYZACJA", "N");
}

DocumentScreenFixture::~DocumentScreenFixture()
{
    m_ctx.reset();
    delete m_window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DocumentScreenFixture::setParameter(const char* name, const char* value)
{
    m_session->parameters.insert(QString::fromLatin1(name), QString::fromLatin1(value));
}

ui::DocumentScreenContext& DocumentScreenFixture::context(const char* kindName, const DocumentAccess& access)
{
    m_ctx.reset();
    delete m_window;
    m_window = new QWidget;
    m_window->resize(1000, 600);
    m_page = new QWidget(m_window);
    (new QVBoxLayout(m_window))->addWidget(m_page);
    m_ctx = std::make_unique<ui::DocumentScreenContext>(
        *m_session, m_session->trMain(), *documents::findDocumentKind(QString::fromLatin1(kindName)), access,
        m_window.data());
    m_ctx->openLists();
    return *m_ctx;
}

void DocumentScreenFixture::show()
{
    m_window->show();
    m_window->activateWindow();
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(m_window);
}

int DocumentScreenFixture::committed(const QString& sql)
{
    const auto v = m_db->committedValue(sql);
    return v ? v->toInt() : -1;
}

} // namespace stelmar::test
