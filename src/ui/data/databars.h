#pragma once

// The update, search and navigation bars of the data screens: tool bars whose buttons act on one
// dataset and are enabled by its state and its prevent flags.

#include "db/dataset/dataset.h"

#include <QPointer>
#include <QToolBar>
#include <functional>

class QAction;
#include <QStatusBar>

namespace stelmar::ui {

class DataBar : public QToolBar
{
    Q_OBJECT

public:
    explicit DataBar(QWidget* parent = nullptr);
    void setDataset(db::Dataset* dataset);
    db::Dataset* dataset() const { return m_dataset; }
    // Shows a database error (a failed post or delete); the default is a message box.
    void setErrorHandler(std::function<void(const QString&)> handler) { m_error = std::move(handler); }
    // Enables the buttons for the dataset's state now.
    virtual void updateActions() = 0;

protected:
    QAction* addButton(const QString& objectName, const QString& text, const QString& toolTip,
                       const QIcon& icon);
    void showError(const QString& message);
    QPointer<db::Dataset> m_dataset;

private:
    std::function<void(const QString&)> m_error;
    QList<QMetaObject::Connection> m_connections;
};

// Edit, insert, delete, post, cancel, refresh.
class UpdateBar : public DataBar
{
    Q_OBJECT

public:
    enum Button { Edit = 1, Insert = 2, Delete = 4, Post = 8, Cancel = 16, Refresh = 32, All = 63 };
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit UpdateBar(QWidget* parent = nullptr);
    // Shows only these buttons (e.g. a screen that starts no rows from the bar).
    void setButtons(Buttons buttons);
    // Asks the dataset's delete confirmation; true deletes. The default asks with OK and Cancel.
    // An empty confirmation text deletes without asking.
    void setConfirmHandler(std::function<bool(const QString&)> handler) { m_confirm = std::move(handler); }
    // Runs before a delete is confirmed (the tool card's check against document lines): false stops
    // the delete without asking; the check tells the operator why.
    void setDeleteCheck(std::function<bool(db::Dataset*)> check) { m_deleteCheck = std::move(check); }
    QAction* action(Button button) const;
    void updateActions() override;

    // The same as pressing the buttons; false when refused or failed.
    bool edit();
    bool insert();
    bool remove();
    bool post();
    void cancel();
    void refresh();

signals:
    // Before and after a button acts: a registry turns to its data page first, and after a post,
    // cancel or refresh that followed a search it goes to the first row.
    void aboutToAct(stelmar::ui::UpdateBar::Button button);
    void acted(stelmar::ui::UpdateBar::Button button, stelmar::db::Dataset::State stateBefore);

private:
    // After an edit or insert: the focus to the first field of the row that may be written.
    void focusFirstField();
    QHash<int, QAction*> m_actions;
    Buttons m_buttons = All;
    std::function<bool(const QString&)> m_confirm;
    std::function<bool(db::Dataset*)> m_deleteCheck;
};

// Search (enter search mode), apply the criteria, clear them, recall the last ones, count the rows.
class SearchBar : public DataBar
{
    Q_OBJECT

public:
    enum Button { Search = 1, Apply = 2, Clear = 4, Recall = 8, Count = 16, All = 31 };
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit SearchBar(QWidget* parent = nullptr);
    void setButtons(Buttons buttons);
    QAction* action(Button button) const;
    // The row count goes to this status bar as " Znaleziono pozycji:  N".
    void setStatusBar(QStatusBar* statusBar) { m_statusBar = statusBar; }
    void updateActions() override;

    void search();
    bool apply();
    void clear();
    void recall();
    int count();

signals:
    void aboutToAct(stelmar::ui::SearchBar::Button button);
    void acted(stelmar::ui::SearchBar::Button button);
    void counted(int rows, const QString& text);

private:
    QHash<int, QAction*> m_actions;
    Buttons m_buttons = All;
    QPointer<QStatusBar> m_statusBar;
};

// First, prior, next, last.
class NavigationBar : public DataBar
{
    Q_OBJECT

public:
    enum Button { First = 1, Prior = 2, Next = 4, Last = 8 };
    explicit NavigationBar(QWidget* parent = nullptr);
    QAction* action(Button button) const;
    void updateActions() override;

private:
    QHash<int, QAction*> m_actions;
};

} // namespace stelmar::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(stelmar::ui::UpdateBar::Buttons)
Q_DECLARE_OPERATORS_FOR_FLAGS(stelmar::ui::SearchBar::Buttons)
