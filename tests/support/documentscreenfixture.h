#pragma once

#include "core/app/documentaccess.h"
#include "db/app/session.h"
#include "support/fakemessages.h"
#include "support/testdatabase.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

namespace stelmar::ui {
class DocumentScreenContext;
}

namespace stelmar::test {

// The crib of the document screen's tests and a host for its parts: warehouse 1 with a drill (10
// pieces at 5,00), a mill (2 at 8,00) and a unique gauge (4 at 100,00), received 30 days ago; the
// employee "KOWALSKI JAN" with the badge "CARD01"; an operator with every document right; value
// records on, issuing below stock forbidden, no confirmation. A part is built into `page()` of a
// shown window on a context of the kind opened as the screen opens it.
class DocumentScreenFixture
{
public:
    DocumentScreenFixture();
    ~DocumentScreenFixture();

    db::Transaction& tr() { return m_db->transaction(); }
    TestDatabase& database() { return *m_db; }
    db::Session& session() { return *m_session; }
    FakeMessages& messages() { return m_messages; }
    void setParameter(const char* name, const char* value);

    // The context of a kind on the session's trMain with the lists and headers open.
    ui::DocumentScreenContext& context(const char* kindName, const DocumentAccess& access = full());
    ui::DocumentScreenContext& ctx() { return *m_ctx; }
    // The window the parts are built into and its page widget.
    QWidget* window() { return m_window; }
    QWidget* page() { return m_page; }
    // Shows the window and waits for it to be active (focus tests).
    void show();

    // What another workstation sees: committed work only.
    int committed(const QString& sql);

    static DocumentAccess full() { return DocumentAccess{true, true, false, {}}; }

    int person = 0;
    int drill = 0;
    int mill = 0;
    int gauge = 0;

private:
    std::unique_ptr<TestDatabase> m_db;
    FakeMessages m_messages;
    std::unique_ptr<db::Session> m_session;
    QTemporaryDir m_dir;
    QPointer<QWidget> m_window;
    QWidget* m_page = nullptr;
    std::unique_ptr<ui::DocumentScreenContext> m_ctx;
};

} // namespace stelmar::test
