/*
 * Wraps the raw client library objects so that their lifetime follows C++ scope and their errors
 * become DbError. Everything starts at master(), which prepares the environment before the library
 * is first called; Status and Xpb both obtain their objects through it.
 */
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/fbclient_p.h"

#include <mutex>

namespace stelmar::db::fb {

Firebird::IMaster* master()
{
    static std::once_flag once;
    static Firebird::IMaster* instance = nullptr;
    static QString failure;
    // The lambda returns normally on failure too, so the preparation runs once and every later
    // call throws with the same stored text.
    std::call_once(once, [] {
        QString error;
        if (ensureFirebirdEnvironment(&error).isEmpty()) {
            failure = error;
            return;
        }
        instance = Firebird::fb_get_master_interface();
    });
    if (!instance)
        throw DbError(QStringLiteral("Nie można przygotować środowiska Firebird: %1").arg(failure));
    return instance;
}

Status::Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}

Status::~Status()
{
    m_status->dispose();
}

bool Status::failed() const
{
    return m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS;
}

void Status::check(const QString& context)
{
    if (failed()) {
        // DbError copies the text and codes first, as clearing the status discards them.
        DbError error(m_status, context);
        m_wrapper.clearException();
        throw error;
    }
}

Xpb::Xpb(unsigned kind)
{
    m_builder = master()->getUtilInterface()->getXpbBuilder(&m_status, kind, nullptr, 0);
    m_status.check();
}

Xpb::~Xpb()
{
    if (m_builder)
        m_builder->dispose();
}

void Xpb::tag(unsigned char tag)
{
    m_builder->insertTag(&m_status, tag);
    m_status.check();
}

void Xpb::integer(unsigned char tag, int value)
{
    m_builder->insertInt(&m_status, tag, value);
    m_status.check();
}

void Xpb::string(unsigned char tag, const QByteArray& value)
{
    m_builder->insertBytes(&m_status, tag, value.constData(), unsigned(value.size()));
    m_status.check();
}

unsigned Xpb::length()
{
    const unsigned n = m_builder->getBufferLength(&m_status);
    m_status.check();
    return n;
}

// The bytes belong to the builder: use them before this object is destroyed or another item is
// inserted.
const unsigned char* Xpb::buffer()
{
    const unsigned char* p = m_builder->getBuffer(&m_status);
    m_status.check();
    return p;
}

} // namespace stelmar::db::fb
