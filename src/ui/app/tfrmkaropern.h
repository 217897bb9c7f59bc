#pragma once

#include "ui/base/tfrmsl.h"

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace stelmar::ui {

class BadgeInput;

// "Operatorzy systemu": the operator register (qrOper on trMain, committed by OK). Page "&Dane":
// login (upper case, fixed once stored), names, level, active, qualification number, the badge code
// (read-only) with "wprowadź kod", and "Ustaw hasło..." (the password is kept only as its digest).
// Page "Prawa": the rights available (lsPrawa) and granted (lsNadane); page "Podmagazyny": the
// active warehouses available (lsMag) and granted (lsMagNadane) with the default one
// (cbMagDomyslny). Each list pair has four move buttons and moves an entry on a double click. The
// lists of the operator shown are stored when the page changes, before another operator's lists are
// shown, and on OK, Apply and Cancel (Cancel then asks and rolls back). Operators are never deleted.
class TfrmKarOperN : public TfrmSl
{
    Q_OBJECT

public:
    explicit TfrmKarOperN(db::Session& session, QWidget* parent = nullptr);

    QListWidget* lsPrawa() const { return m_lsPrawa; }
    QListWidget* lsNadane() const { return m_lsNadane; }
    QListWidget* lsMag() const { return m_lsMag; }
    QListWidget* lsMagNadane() const { return m_lsMagNadane; }
    QComboBox* cbMagDomyslny() const { return m_cbMagDomyslny; }
    QPushButton* badgeButton() const { return m_btnKarta; }
    QPushButton* passwordButton() const { return m_btnHaslo; }
    QWidget* rightsPage() const { return m_tsPrawa; }
    QWidget* warehousesPage() const { return m_tsPodmagazyny; }

    // Moves the selected entry (or every entry) from one list to the other of its pair. An entry
    // already in the target list is not added twice: "Prawo już zostało nadane!".
    void moveSelected(QListWidget* from, QListWidget* to);
    void moveAll(QListWidget* from, QListWidget* to);

    // Stores both lists of the operator shown (posting a new operator row first); false when that
    // failed (shown). Nothing is written when the lists were not changed.
    bool storeLists();
    bool listsChanged() const { return m_listsDirty; }

    // Sets the password of the operator shown: both entries equal, at least 6 characters. Stored as
    // its digest on trMain (committed by OK). False (with the reason shown) otherwise.
    bool setPassword(const QString& password, const QString& repeated);

    // "wprowadź kod": an administrator (level 0) reads the badge of the operator shown in the wait
    // dialog "Autoryzacja" and it becomes his KARTA_MAGN. Cancelling the wait keeps the code with
    // the serial reader and empties it with the touch-memory reader. Others get "Operator nie ma
    // uprawnień administratora.". Enabled only when the site confirms with badges.
    void readBadge();
    BadgeInput* badgeReader() const { return m_reader; }

public slots:
    void ok() override;
    void apply() override;
    void cancel() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void firstShown() override;

private:
    void buildDataPage();
    QWidget* buildListPage(const QString& availableTitle, const QString& grantedTitle,
                           QListWidget** available, QListWidget** granted, const char* availableName,
                           const char* grantedName);
    void operatorChanged();
    void fillLists();
    void rebuildDefaultCombo();
    void askPassword();
    int shownOperator() const;

    QWidget* m_tsPrawa = nullptr;
    QWidget* m_tsPodmagazyny = nullptr;
    QListWidget* m_lsPrawa = nullptr;
    QListWidget* m_lsNadane = nullptr;
    QListWidget* m_lsMag = nullptr;
    QListWidget* m_lsMagNadane = nullptr;
    QComboBox* m_cbMagDomyslny = nullptr;
    QPushButton* m_btnKarta = nullptr;
    QPushButton* m_btnHaslo = nullptr;
    BadgeInput* m_reader = nullptr;
    int m_listsOperKey = 0; // whose lists are shown; 0: none
    bool m_listsDirty = false;
    bool m_filling = false;
};

} // namespace stelmar::ui
