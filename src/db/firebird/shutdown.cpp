#include "db/firebird/shutdown.h"

#include "db/firebird/fbclient_p.h"

#include <ibase.h>

namespace stelmar::db {

namespace {

void attachWith(const ConnectionParams& params, unsigned char tag, int mode, const QString& what)
{
    fb::Status status;
    fb::Xpb dpb(Firebird::IXpbBuilder::DPB);
    dpb.tag(isc_dpb_utf8_filename);
    if (!params.user.isEmpty())
        dpb.string(isc_dpb_user_name, params.user.toUtf8());
    if (!params.password.isEmpty())
        dpb.string(isc_dpb_password, params.password.toUtf8());
    dpb.integer(tag, mode);
    if (tag == isc_dpb_shutdown)
        dpb.integer(isc_dpb_shutdown_delay, 0);
    Firebird::IProvider* provider = fb::master()->getDispatcher();
    Firebird::IAttachment* handle = provider->attachDatabase(
        &status, params.databaseString().toUtf8().constData(), dpb.length(), dpb.buffer());
    provider->release();
    status.check(what.arg(params.databaseString()));
    handle->detach(&status);
    if (status.failed())
        handle->release();
}

} // namespace

void shutDownDatabase(const ConnectionParams& params)
{
    // The attachments rule (isc_dpb_shut_attachment) with no delay: refused while anyone is attached.
    attachWith(params, isc_dpb_shutdown, isc_dpb_shut_full | isc_dpb_shut_attachment,
               QStringLiteral("Nie można wyłączyć bazy danych %1"));
}

void bringDatabaseOnline(const ConnectionParams& params)
{
    attachWith(params, isc_dpb_online, isc_dpb_shut_normal,
               QStringLiteral("Nie można przywrócić do pracy bazy danych %1"));
}

} // namespace stelmar::db
