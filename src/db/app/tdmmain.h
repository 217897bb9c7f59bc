#pragma once

#include "core/app/konfig.h"
#include "db/firebird/attachment.h"
#include "db/firebird/transaction.h"

#include <functional>
#include <memory>
#include <optional>

namespace stelmar::db {

// The data module: owns the connection to the main database (cnMain), the optional connection to
// the accounting database (cnFK) and the one transaction every screen works through (trMain),
// which spans both databases when the second one is configured.
class TdmMain
{
public:
    enum class ConnectResult {
        Connected,
        MainFailed,    // "Nie mogę połączyć się z serwerem baz danych."
        FkFailed,      // "Nie mogę połączyć się z serwerem baz danych FK."
        LoginRejected, // wrong user or password: the program ends without a further message
    };

    struct Settings
    {
        Konfig konfig;
        ProtocolEnvironment environment;
        QString password;
    };

    explicit TdmMain(Settings settings);
    ~TdmMain();

    // Connection set-up: chooses the protocols, connects cnMain and (when PATH_FK is set) cnFK and
    // starts trMain over them. `detail` receives the server's text of a failure. Calling it again
    // drops the connections first (the reconnect after an upgrade).
    ConnectResult connect(QString* detail = nullptr);
    static QString messageFor(ConnectResult result);

    // The built-in step from version 3 to 4. Older databases are left to the upgrade runner, which
    // must first create the tables this step alters. Returns the schema version afterwards.
    int runVersion4Step();

    bool isConnected() const;
    bool hasFk() const { return m_cnFK.has_value(); }
    Attachment& cnMain() { return m_cnMain; }
    Attachment* cnFK() { return m_cnFK ? &*m_cnFK : nullptr; }
    Transaction& trMain() { return *m_trMain; }
    const ConnectionParams& mainParams() const { return m_mainParams; }
    const Settings& settings() const { return m_settings; }

private:
    void disconnect() noexcept;

    Settings m_settings;
    ConnectionParams m_mainParams;
    Attachment m_cnMain;
    std::optional<Attachment> m_cnFK;
    std::unique_ptr<Transaction> m_trMain;
};

} // namespace stelmar::db

namespace stelmar::db {

// A workstation without konfig.ini works on the embedded database at the default location
// (~/.local/share/stelmar/STELMAR.IB); the file and its folder are made from the schema when they
// do not exist yet. Returns true when a new database was created.
bool ensureDefaultDatabase(bool konfigExisted, const Konfig& konfig, const ProtocolEnvironment& env,
                           const std::function<void(int, int)>& progress = {});

} // namespace stelmar::db
