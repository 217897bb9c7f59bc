#pragma once

// Shared by the tool list and demand screen tests: a crib with a few tool records, a session with the
// own company and the operator, the picker answered by the test, printouts read back from PDF.

#include "core/decimal.h"
#include "db/app/session.h"
#include "db/firebird/statement.h"
#include "support/fakemessages.h"
#include "support/pdftext.h"
#include "support/testdatabase.h"
#include "ui/base/tdictionary.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

namespace stelmar::test {

// Tool records: an ordinary one in stock, one with zero stock, one of another warehouse, and an
// assembled one the pickers never offer.
struct CribTools
{
    int drill = 0;     // "WIERTŁO FI 5", I-100, stock 12
    int mill = 0;      // "FREZ PALCOWY", I-200, stock 0
    int gauge = 0;     // "SPRAWDZIAN <b>&", I-300, warehouse 2, stock 1234
    int assembled = 0; // "ZESTAW", assembled
};

inline CribTools addCribTools(db::Transaction& tr)
{
    db::Statement(tr, "INSERT INTO MAG (MAG_PK, NAZWA, AKTYWNY, NR) VALUES (2, 'NARZĘDZIOWNIA', 'T', 2)")
        .execute();
    const auto add = [&tr](const QString& name, const QString& index, const QString& description, int stock,
                           int warehouse, const QString& assembled) {
        db::Statement st(tr, "INSERT INTO NARZ (NAZWA, INDEKS, OPIS, JM, STAN_AKT, MAG_PK, SKLADANE) "
                             "VALUES (:n, :i, :o, 'szt', :s, :m, :a) RETURNING NARZ_PK");
        st.bind("n", name).bind("i", index).bind("o", description).bind("s", stock).bind("m", warehouse);
        st.bind("a", assembled);
        st.execute();
        st.next();
        return st.value(0).toInt();
    };
    CribTools t;
    t.drill = add(QStringLiteral("WIERTŁO FI 5"), "I-100", QStringLiteral("HSS, chwyt walcowy"), 12, 1, "N");
    t.mill = add(QStringLiteral("FREZ PALCOWY"), "I-200", QStringLiteral("fi 10"), 0, 1, "N");
    t.gauge = add(QStringLiteral("SPRAWDZIAN <b>&"), "I-300", QStringLiteral("tłoczek"), 1234, 2, "N");
    t.assembled = add(QStringLiteral("ZESTAW"), "I-400", QString(), 3, 1, "T");
    tr.commit();
    return t;
}

// A test database with the crib's tools, and a session on it.
struct ToolsFixture
{
    std::unique_ptr<TestDatabase> db;
    FakeMessages messages;
    std::unique_ptr<db::Session> session;
    std::unique_ptr<QTemporaryDir> dir;
    CribTools tools;

    void setUp()
    {
        db = std::make_unique<TestDatabase>();
        tools = addCribTools(db->transaction());
        messages.clear();
        session = std::make_unique<db::Session>(db->attachment(), db->transaction(), messages);
        dir = std::make_unique<QTemporaryDir>();
        session->workingDirectory = dir->path();
        session->oper.login = QStringLiteral("ADAM");
        session->oper.fullName = QStringLiteral("Nowak  Adam");
        session->company = QVariantMap{{QStringLiteral("NAZWA"), QStringLiteral("Zakłady Mechaniczne Łódź")},
                                       {QStringLiteral("NAZWA2"), QStringLiteral("Wydział Narzędziowni")},
                                       {QStringLiteral("MIASTO"), QStringLiteral("Łódź")},
                                       {QStringLiteral("KOD_POCZT"), QStringLiteral("90-001")},
                                       {QStringLiteral("ULICA"), QStringLiteral("Źródłowa 5")},
                                       {QStringLiteral("NIP"), QStringLiteral("725-000-00-00")}};
    }

    void tearDown()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        session.reset();
        db.reset();
    }

    // Rows of a query, committed work only (another workstation's view).
    int committedCount(const QString& sql) { return db->committedValue(sql).value_or(QVariant()).toInt(); }

    int count(const QString& sql)
    {
        db::Statement st(db->transaction(), sql);
        st.execute();
        st.next();
        return st.value(0).toInt();
    }
};

// Answers the picker of `dictionary` once it is shown: picks the tool of that key, or cancels (key 0).
// Records the names the picker offered.
inline void answerPicker(ui::TDictionary* dictionary, int key, QStringList* offered = nullptr)
{
    dictionary->aboutToShow = [key, offered](ui::TfrmMoja* dialog) {
        QTimer::singleShot(0, dialog, [dialog, key, offered] {
            auto* picker = static_cast<ui::TfrmDictonary*>(dialog);
            db::Dataset* ds = picker->list()->dataset();
            if (offered) {
                ds->fetchAll();
                for (int row = 0; row < ds->rowCount(); ++row)
                    *offered << ds->value(row, QStringLiteral("NAZWA")).toString();
            }
            if (key != 0 && ds->locateKey(key))
                picker->ok();
            else
                picker->cancel();
        });
    };
}

} // namespace stelmar::test
