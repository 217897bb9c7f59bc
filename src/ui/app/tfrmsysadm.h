#pragma once

#include "ui/base/tfrmmoja.h"

class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;

namespace stelmar::ui {

// "System Administrator": the developer's window on the shared trMain, not modal, opened only for
// the developer login (an administrator, level 0). Page "Użytkownicy" lists who is attached to the
// database; page "SQL" runs one statement on trMain and shows its rows (at most 1000) or the number
// of rows it changed, with "Zatwierdź" (commit) and "Wycofaj" (rollback). Below them the two comment
// copies "Podm.komenrarz umowy" and "Podmiana komentarz kontrah" (KOMENTARZ into TMP, committed).
// OK commits what the statements left in trMain, Anuluj asks and rolls it back.
class TfrmSysAdm : public TfrmMoja
{
    Q_OBJECT

public:
    explicit TfrmSysAdm(db::Session& session, QWidget* parent = nullptr);

    // Whether the operator of the session may open the window: the developer login at level 0.
    static bool isAllowed(const db::Session& session);

    QTabWidget* pages() const { return m_pages; }
    QTableWidget* usersGrid() const { return m_twUzytkownicy; }
    QPlainTextEdit* sqlEdit() const { return m_ebSql; }
    QTableWidget* resultGrid() const { return m_twWynik; }
    QLabel* resultLabel() const { return m_lblWynik; }

public slots:
    void refreshUsers();
    bool runSql();
    void commitSql();
    void rollbackSql();
    void copyContractComments();
    void copyContractorComments();

private:
    QTabWidget* m_pages;
    QTableWidget* m_twUzytkownicy;
    QPlainTextEdit* m_ebSql;
    QTableWidget* m_twWynik;
    QLabel* m_lblWynik;
};

} // namespace stelmar::ui
