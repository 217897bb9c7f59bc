#pragma once

#include "db/app/transactionlink.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace stelmar {
class Messages;
}

namespace stelmar::db {

class Attachment;
class Transaction;
class TdmMain;

// The operator logged in.
struct SessionOperator
{
    int key = 0; // OPER_PK
    QString login;
    QString fullName;
    int level = -1;        // 0: administrator
    QString qualification; // NR_UPRAWNIEN, printed on inspection records

    // Somebody is logged in (or the developer identity of test mode is in force).
    bool isSet() const { return key != 0; }
};

// What the main window holds for the whole run and every screen reads: the connection cnMain and the
// shared transaction trMain, the message boxes, the operator, the warehouse, the working year, the
// company data and program parameters, the badge reader. The program creates one and hands it to
// each screen it opens; tests build their own. Nothing here is reached through a global.
class Session
{
public:
    Session(Attachment& cnMain, Transaction& trMain, Messages& messages);
    Session(TdmMain& dm, Messages& messages);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Attachment& cnMain() const { return *m_cnMain; }
    // trMain with its prompts ("Czy na pewno chcesz anulować wprowadzone zmiany ???", ...).
    TransactionLink& trMain() { return m_trMain; }
    Messages& messages() const { return *m_messages; }
    TdmMain* dataModule() const { return m_dm; }
    // After the data module connected again (the schema upgrade does): cnMain and trMain are taken
    // from it anew, as the old trMain no longer exists. Nothing happens without a data module.
    void reconnected();

    SessionOperator oper;
    int warehouseKey = 0; // MAG_PK; 0 when the operator has no warehouse
    int year = QDate::currentDate().year();
    static constexpr int companyKey = 1;
    QVariantMap company;    // the FIRMY row
    QVariantMap parameters; // program parameters (FIRMY, KONFIG), upper-case column names
    // A flag parameter: on exactly when it holds "T" (missing or empty counts as "N").
    bool parameterOn(const QString& name) const;
    // A parameter's value (name compared ignoring case); an invalid QVariant when it is missing.
    QVariant parameter(const QString& name) const;
    // Test mode: the login is skipped and the developer identity is used. Only a developer build
    // honours it (db/app/login.h, isTestMode).
    bool testMode = false;
    // Failed logins in this run; not reset by a new login window (operator change). The third one
    // ends the program.
    int failedLogins = 0;
    QString readerKind;
    QString readerPort;
    // Where the operator's files (grid layouts "<login>_okna", window placement) are kept: the
    // working directory of the program unless set.
    QString workingDirectory;

    QString workingPath(const QString& fileName) const;

private:
    TdmMain* m_dm = nullptr;
    Attachment* m_cnMain;
    TransactionLink m_trMain;
    Messages* m_messages;
};

} // namespace stelmar::db
