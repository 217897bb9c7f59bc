#pragma once

#include "db/dataset/dataset.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QRect>

class QKeyEvent;
class QTableView;

namespace stelmar {
class Messages;
}

namespace stelmar::db {
class Session;
}

namespace stelmar::ui {

// What the four screen bases (TfrmMoja, TfrmDialog, TfrmFormatka, TfrmFormatkaKar) share: the
// session they work in, Enter moving to the next control, the operator's grid layouts, and being
// freed when closed (create screens with new; keep a QPointer when the caller looks at one after
// it closed).
class BaseScreen : public QDialog
{
    Q_OBJECT

public:
    explicit BaseScreen(db::Session& session, QWidget* parent = nullptr);
    ~BaseScreen() override;

    db::Session& session() const { return *m_session; }
    Messages& messages() const;

    // The name under which the screen's settings are kept: its object name, else its class name
    // without the leading "T" (TfrmWyd -> frmWyd).
    QString screenName() const;
    // True when the screen is of the class of that (unqualified) name or derives from it.
    bool isScreen(const char* className) const;

    // Screens that keep the operator's grid layouts restore them when first shown and save them
    // when they close. Every QTableView child with an object name takes part; the dataset of a
    // DataGrid, or the one given here, gets the ordering that follows the first column.
    void setStoresGridLayouts(bool on) { m_storesGridLayouts = on; }
    bool storesGridLayouts() const { return m_storesGridLayouts; }
    void setGridDataset(QTableView* grid, db::Dataset* dataset);
    QString
    gridLayoutPath() const; // "<login>_okna" in the session's working directory; empty without a login
    void saveGridLayouts();
    void restoreGridLayouts();

    // True when Enter is left to the control instead of moving the focus on. Here: memos and
    // grids. A push button with the focus is pressed by Enter.
    virtual bool leavesEnterToControl(QWidget* control) const;

    // The control's component name (an inner edit of a combo or spin box answers for its owner) and
    // the text it holds.
    static QString controlName(const QWidget* control);
    static QString controlText(const QWidget* control);

    void done(int result) override;
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Called once, when the screen is shown the first time (after the grid layouts are restored).
    virtual void firstShown() {}
    // Called once when the screen is about to close, whatever closes it, with the result it returns.
    virtual void aboutToClose(int result);
    bool isClosing() const { return m_closing; }

private:
    bool redirectTypingFromButton(QWidget* control, QKeyEvent* key);
    db::Session* m_session;
    bool m_storesGridLayouts = false;
    bool m_shown = false;
    bool m_closing = false;
    QHash<QTableView*, QPointer<db::Dataset>> m_gridDatasets;
};

// The geometry a window takes to fit on the desktop area `available`: a window wider than it becomes
// its width - 2, and a window whose right edge lies beyond it moves left to end 1 pixel before it;
// the same for height and top. A window left or above the area moves into it.
QRect fitOnDesktop(const QRect& geometry, const QRect& available);

// The places of OK and Cancel on the dialog bases: OK at width / 2 - 100, Cancel at width / 2 + 25.
int okButtonLeft(int formWidth);
int cancelButtonLeft(int formWidth);

} // namespace stelmar::ui
