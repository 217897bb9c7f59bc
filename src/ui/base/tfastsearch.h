#pragma once

#include "core/fastsearchlist.h"

#include <QListWidget>
#include <QPointer>

class QFrame;
class QLineEdit;
class QPushButton;

namespace stelmar::db {
class Dataset;
}

namespace stelmar::ui {

// A yellow drop-down list under an edit box that narrows a preloaded list of texts to those beginning
// with what has been typed (only a-z are folded to upper case; Polish letters compare as typed), with
// three 24x24 buttons (add, edit, delete) on a panel under it. Invisible until needed.
//
// Writing Active (either value) reloads the entries from IB_DataSet (FieldName as text, KeyFieldName
// as key); the dataset is left open. While Suspended the component ignores its edit. The screen's
// own handlers of the edit and the list (connected to their signals) still run.
class TFastSearch : public QListWidget
{
    Q_OBJECT

public:
    explicit TFastSearch(QWidget* parent = nullptr);
    ~TFastSearch() override;

    db::Dataset* IB_DataSet = nullptr;
    QString FieldName;
    QString KeyFieldName;
    bool Suspended = false;
    QString SelectedText;

    void setActive(bool active); // reloads the entries
    bool active() const { return m_active; }

    // Serves this edit (null: none). Moves the list under the edit, as wide as the edit.
    void setEdit(QLineEdit* edit);
    QLineEdit* edit() const { return m_edit; }

    void RefreshFilter(const QString& text);
    void ShowList();
    void HideList();
    bool isListShown() const;

    const QList<FastSearchEntry>& entries() const { return m_entries; }
    const QList<FastSearchEntry>& visibleEntries() const { return m_visible; }
    // The key of the visible entry in a row of the list (-1 when none).
    int keyAt(int row) const;

    QFrame* buttonPanel() const { return m_panel; }
    QPushButton* button(int tag) const; // 1 add, 2 edit, 3 delete

signals:
    void OnAddClick();
    void OnEditClick();
    void OnDeleteClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void placeUnderEdit();
    void takeSelected();
    void editTextChanged(const QString& text);

    bool m_active = false;
    QPointer<QLineEdit> m_edit;
    QList<FastSearchEntry> m_entries;
    QList<FastSearchEntry> m_visible;
    QFrame* m_panel = nullptr;
    QList<QPushButton*> m_buttons;
    QMetaObject::Connection m_textConnection;
};

} // namespace stelmar::ui
