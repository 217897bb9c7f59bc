#pragma once

#include "ui/base/basescreen.h"

#include <QStringList>
#include <memory>
#include <optional>

class QPushButton;
class QStatusBar;
class QWidget;

namespace stelmar::db {
class Attachment;
class Dataset;
class Transaction;
class TransactionLink;
} // namespace stelmar::db

namespace stelmar::ui {

// The data-aware screen base. A screen works on one transaction: the one it is given (usually the
// session's trMain), or a default transaction of its own on the given connection (the session's
// cnMain when none is given). Datasets of the screen are its children built on transaction().
//
// OK (btOK), Cancel (btCancel) and Apply (btApply) act on the transaction only when the screen owns
// it (its default transaction, or a shared one the screen declared its own work with
// setOwnsTransactionWork): OK posts the datasets and commits, Cancel asks before throwing pending
// work away and rolls back, Apply commits and keeps the transaction open, and closing the window
// with pending work asks "Zapisać zmiany?". Screens on a transaction they do not own leave
// committing to the screen that owns the work.
//
// The window is fitted on the desktop when shown; with a storage key its placement is kept per
// operator. Enter moves to the next control except in the places listed in leavesEnterToControl.
class TfrmMoja : public BaseScreen
{
    Q_OBJECT

public:
    struct Binding
    {
        db::TransactionLink* transaction = nullptr; // null: a default transaction of the screen's own
        db::Attachment* connection = nullptr;       // null: the session's cnMain
        // Where the placement is kept. Without a key nothing is stored. An empty key or one that begins
        // with "\" is joined to the key of an owning TfrmMoja (its key and this text, or its key, "\"
        // and the class name).
        std::optional<QString> storageKey;
    };

    explicit TfrmMoja(db::Session& session, QWidget* parent = nullptr);
    TfrmMoja(db::Session& session, QWidget* parent, Binding binding);
    ~TfrmMoja() override;

    db::Attachment& connection() const { return *m_connection; }
    db::Transaction& transaction() const;
    db::TransactionLink& transactionLink() const { return *m_link; }
    // True for the default transaction, or when setOwnsTransactionWork(true) was called.
    bool ownsTransaction() const;
    bool hasDefaultTransaction() const { return m_ownTransaction != nullptr; }
    // A screen that does its work on a shared transaction (trMain) and commits it on OK.
    void setOwnsTransactionWork(bool owns);

    // Unposted edits of the screen's datasets, or rows written by the transaction since its last
    // commit. When the check cannot be made the answer is true, so that nothing is thrown away
    // without asking.
    bool hasPendingChanges() const;

    QWidget* mainPanel() const { return m_pnlMain; } // the screen's fields go here
    QPushButton* okButton() const { return m_btOK; }
    QPushButton* cancelButton() const { return m_btCancel; }
    QPushButton* applyButton() const { return m_btApply; }
    QStatusBar* statusBar() const { return m_sbMain; }

    // The desktop area the window is fitted into; an empty rectangle means the screen's own
    // available geometry.
    void setDesktopGeometry(const QRect& available) { m_desktop = available; }
    QRect desktopGeometry() const;

    // Placement (only with a storage key): the resolved key, the layout name and the known names.
    std::optional<QString> storageKey() const;
    QString currentLayout() const { return m_layoutName; }
    void setCurrentLayout(const QString& name);
    QStringList layoutNames() const { return m_layoutNames; }
    // Whether placement and layout are stored when the screen closes: set when created and by OK
    // and Apply, set back to storesOnCancel() by Cancel.
    bool storesPlacementOnClose() const { return m_storePlacement; }
    void setStoresOnCancel(bool on) { m_storeOnCancel = on; }
    bool storesOnCancel() const { return m_storeOnCancel; }
    QString placementPath() const; // "<login>_okna.ini" in the working directory
    void storePlacement();
    void restorePlacement();

    bool leavesEnterToControl(QWidget* control) const override;

public slots:
    virtual void ok();
    virtual void cancel();
    virtual void apply();
    void reject() override; // Esc: as Cancel

protected:
    void closeEvent(QCloseEvent* event) override;
    void aboutToClose(int result) override;
    void firstShown() override;

    // The screen's datasets that work on its transaction.
    QList<db::Dataset*> screenDatasets() const;
    // Posts every dataset in edit or insert; false (error shown, nothing committed) when one fails.
    bool postDatasets();
    void cancelDatasets();
    // Posts and commits; false when a post or the commit failed (shown to the operator).
    bool commitWork();
    void rollbackWork();

private:
    void build();
    QString resolvedStorageKey() const;

    db::Attachment* m_connection = nullptr;
    std::unique_ptr<db::Transaction> m_ownTransaction;
    std::unique_ptr<db::TransactionLink> m_ownLink;
    db::TransactionLink* m_link = nullptr;
    bool m_ownsWork = false;
    QRect m_desktop;

    std::optional<QString> m_storageKey;
    QString m_layoutName;
    QStringList m_layoutNames;
    bool m_storePlacement = true;
    bool m_storeLayout = true;
    bool m_storeOnCancel = true;

    QWidget* m_pnlMain = nullptr;
    QPushButton* m_btOK = nullptr;
    QPushButton* m_btCancel = nullptr;
    QPushButton* m_btApply = nullptr;
    QStatusBar* m_sbMain = nullptr;
};

} // namespace stelmar::ui
