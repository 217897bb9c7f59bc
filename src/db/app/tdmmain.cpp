/*
 * Opens and closes the program's database connections with the transaction over them, and creates
 * the default embedded database. connect() drops what is open, attaches the main database, then
 * the optional second one, and starts the transaction last because it refers to both. disconnect()
 * goes the opposite way. runVersion4Step() works in that transaction and so needs a successful
 * connect() first. ensureDefaultDatabase() uses none of this state and works from the
 * configuration alone.
 */
#include "db/app/tdmmain.h"

#include "db/firebird/dberror.h"
#include "db/schema/schema.h"
#include "db/schema/scriptrunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace stelmar::db {

namespace {

// Firebird's "Your user name and password are not defined" (isc_login).
constexpr int kIscLogin = 335544472;

// Both databases are opened with the same user and password. An empty server marks a target that
// is not reached over TCP.
ConnectionParams paramsFor(const ConnectionTarget& target, const TdmMain::Settings& s)
{
    ConnectionParams p;
    p.server = target.tcp ? target.server : QString();
    p.path = target.path;
    p.user = s.konfig.user;
    p.password = s.password;
    return p;
}

} // namespace

TdmMain::TdmMain(Settings settings) : m_settings(std::move(settings)) {}

TdmMain::~TdmMain()
{
    disconnect();
}

void TdmMain::disconnect() noexcept
{
    m_trMain.reset(); // an open transaction is rolled back, never committed
    // A connection lost with the server cannot be detached cleanly; dropping it is all that is
    // left to do, and it must not end the program on its way out.
    for (Attachment* att : {m_cnFK ? &*m_cnFK : nullptr, &m_cnMain}) {
        // Each attachment has its own try, so a failure to close the second database does not keep
        // the main one from being closed.
        try {
            if (att && att->isConnected())
                att->disconnect();
        } catch (const std::exception& e) {
            qWarning("closing a database connection: %s", e.what());
            *att = Attachment();
        }
    }
    m_cnFK.reset();
}

bool TdmMain::isConnected() const
{
    return m_cnMain.isConnected();
}

// Gives an empty text for Connected and LoginRejected, where nothing is to be shown.
QString TdmMain::messageFor(ConnectResult result)
{
    switch (result) {
    case ConnectResult::MainFailed:
        return QStringLiteral("Nie mogę połączyć się z serwerem baz danych.");
    case ConnectResult::FkFailed:
        return QStringLiteral("Nie mogę połączyć się z serwerem baz danych FK.");
    case ConnectResult::Connected:
    case ConnectResult::LoginRejected:
        break;
    }
    return {};
}

TdmMain::ConnectResult TdmMain::connect(QString* detail)
{
    disconnect();
    // Stored before the attempt, so mainParams() names the chosen target even when connecting
    // fails.
    m_mainParams = paramsFor(chooseMainTarget(m_settings.konfig, m_settings.environment), m_settings);
    try {
        m_cnMain = Attachment::connect(m_mainParams);
    } catch (const DbError& e) {
        if (detail)
            *detail = e.message();
        return e.gdsCode() == kIscLogin ? ConnectResult::LoginRejected : ConnectResult::MainFailed;
    }
    if (!m_settings.konfig.pathFk.isEmpty()) {
        try {
            m_cnFK = Attachment::connect(paramsFor(chooseFkTarget(m_settings.konfig), m_settings));
        } catch (const DbError& e) {
            if (detail)
                *detail = e.message();
            // The main connection is already open here and is closed again, so a failed connect()
            // leaves isConnected() false. m_trMain is still null then, and trMain() must not be
            // used.
            m_cnMain.disconnect();
            return e.gdsCode() == kIscLogin ? ConnectResult::LoginRejected : ConnectResult::FkFailed;
        }
        m_trMain = std::make_unique<Transaction>(m_cnMain, *m_cnFK);
    } else {
        m_trMain = std::make_unique<Transaction>(m_cnMain);
    }
    return ConnectResult::Connected;
}

int TdmMain::runVersion4Step()
{
    int version = schemaVersion(*m_trMain);
    // Only version 3 is altered; a database at 2 or at 4 is returned with its version and left
    // untouched.
    if (version != 3)
        return version;
    QFile file(QStringLiteral(":/sql/startup/version4.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing resource version4.sql");
    ScriptRunner runner(m_cnMain, *m_trMain);
    runner.stopOnError = true;
    // The handler only keeps the error; it is acted on after run() has returned, when the
    // transaction can be rolled back.
    std::optional<DbError> failure;
    runner.onError = [&](const ScriptStatement&, const DbError& e) { failure = e; };
    runner.run(QString::fromUtf8(file.readAll()));
    if (failure) {
        // Rolled back before throwing, so the statements that succeeded before the failing one are
        // not left pending in the shared transaction.
        m_trMain->rollback();
        throw *failure;
    }
    m_trMain->commit();
    // Read from the database again, so the caller gets the version the script really stored.
    return schemaVersion(*m_trMain);
}

} // namespace stelmar::db

namespace stelmar::db {

bool ensureDefaultDatabase(bool konfigExisted, const Konfig& konfig, const ProtocolEnvironment& env,
                           const std::function<void(int, int)>& progress)
{
    if (konfigExisted)
        return false;
    const ConnectionTarget target = chooseMainTarget(konfig, env);
    // A database on a server is never created here, and an existing file is left as it is.
    if (target.tcp || QFileInfo::exists(target.path))
        return false;
    // mkpath() also succeeds when the folder already exists, so false means it could not be made.
    if (!QDir().mkpath(QFileInfo(target.path).absolutePath()))
        throw std::runtime_error(QStringLiteral("Nie mogę utworzyć katalogu %1")
                                     .arg(QFileInfo(target.path).absolutePath())
                                     .toStdString());
    ConnectionParams params;
    // The server stays unset, since TCP targets have already returned above.
    params.path = target.path;
    params.user = konfig.user;
    SchemaOptions options;
    options.progress = progress;
    try {
        createDatabase(params, options);
    } catch (const DbError&) {
        // Another workstation process started at the same moment and renamed its complete file
        // into place first: use that one.
        if (QFileInfo::exists(target.path))
            return false;
        // No file appeared, so the failure is genuine and the original error goes on to the
        // caller.
        throw;
    }
    return true;
}

} // namespace stelmar::db
