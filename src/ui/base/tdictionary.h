#pragma once

#include "ui/base/tfrmmoja.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace stelmar::ui {

class DataGrid;

// One list of a picker: the grid over the bound dataset, the filter edit ebFiltr (upper case), the
// option group "Opcje" ("Wyszukiwanie" / "Filtrowanie"), the label after "Wyszukuj wg: " and the red
// status label that reads "Nie odnaleziono" after a barcode search that found nothing.
//
// The search column is the grid's first column (or the one whose title was clicked). Search mode
// locates the first row beginning with the text (a BARCODE column: the exact barcode); filter mode
// lists the rows whose search expression contains the text anywhere. The filter stays on the
// dataset when the picker closes.
class DictionaryList : public QWidget
{
    Q_OBJECT

public:
    static inline const QString notFoundText = QStringLiteral("Nie odnaleziono");

    // `barcodeLabelOnShow`: a BARCODE search column shows "Nie odnaleziono" when the list is shown
    // and when its title is clicked (the first list); the second list of the two-list picker does not.
    DictionaryList(Messages& messages, bool barcodeLabelOnShow, QWidget* parent = nullptr);

    void setDataset(db::Dataset* dataset); // opens it when closed
    db::Dataset* dataset() const;
    DataGrid* grid() const { return m_grid; }
    QLineEdit* filterEdit() const { return m_ebFiltr; }
    QRadioButton* searchOption() const { return m_rbSearch; }
    QRadioButton* filterOption() const { return m_rbFilter; }
    QLabel* statusLabel() const { return m_lblStatus; }

    QString searchColumn() const { return m_column; }
    // The search column's title shown after "Wyszukuj wg: ".
    QString columnTitle(const QString& column) const;
    QString searchExpression() const { return m_expression; }
    bool isNotFound() const;

    // On show: the first grid column becomes the search column, the dataset goes to its first row.
    // A filter the dataset kept is shown in the edit with "Filtrowanie" chosen; a list that starts
    // filtering (a kept filter, or the last pick was filtered) starts reading the list the filter
    // narrows at once.
    void prepare();
    void setStartFiltering(bool on) { m_startFiltering = on; }
    // The column becomes the search column (ordering follows through the ordering links).
    void setSearchColumn(const QString& column, bool fromTitleClick);
    // Runs the search or filter with the edit's text.
    void applyText();

signals:
    void pickRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void filterKeyReleased(int key);
    void prepareFilter();
    void showError(const QString& text);

    Messages* m_messages;
    bool m_barcodeLabelOnShow;
    DataGrid* m_grid;
    QLineEdit* m_ebFiltr;
    QGroupBox* m_gbOpcje;
    QRadioButton* m_rbSearch;
    QRadioButton* m_rbFilter;
    QLabel* m_lblColumn;
    QLabel* m_lblStatus;
    QString m_column;
    QString m_expression;
    bool m_startFiltering = false;
};

// The one-list picker: "Wybierz" picks (closes with Accepted), "Anuluj" and Esc cancel. It keeps its
// placement and grid columns under its object name (set by TDictionary per calling screen).
class TfrmDictonary : public TfrmMoja
{
    Q_OBJECT

public:
    TfrmDictonary(db::Session& session, const QString& name, QWidget* parent = nullptr);
    DictionaryList* list() const { return m_list; }
    bool leavesEnterToControl(QWidget* control) const override;

public slots:
    void ok() override;

protected:
    void firstShown() override;
    bool event(QEvent* event) override;

private:
    DictionaryList* m_list;
};

// The two-list picker: two tabs (ordinary and assembled tools), each a DictionaryList. listNumber()
// tells which one the pick came from.
class TfrmDictonaryExt : public TfrmMoja
{
    Q_OBJECT

public:
    TfrmDictonaryExt(db::Session& session, const QString& name, QWidget* parent = nullptr);
    DictionaryList* list(int number) const { return number == 2 ? m_list2 : m_list1; }
    QTabWidget* tabs() const { return m_tabs; }
    int listNumber() const; // 1 or 2: the tab shown
    bool leavesEnterToControl(QWidget* control) const override;

public slots:
    void ok() override;

protected:
    void firstShown() override;
    bool event(QEvent* event) override;

private:
    QTabWidget* m_tabs;
    DictionaryList* m_list1;
    DictionaryList* m_list2;
};

// Placed on a screen and bound to its dataset(s): Execute() shows a modal picker over the dataset;
// after a pick the dataset is left on the picked row, so the caller reads its current row.
class TDictionary : public QObject
{
    Q_OBJECT

public:
    // `owner` is the calling screen: the picker's settings are kept per calling screen.
    TDictionary(db::Session& session, QWidget* owner, const QString& name);

    db::Dataset* DataSource = nullptr;    // required
    db::Dataset* DataSourceExt = nullptr; // the second tab of ExecuteExt; may be null
    int Width = 0;                        // 0: the picker's own 800
    int Heigth = 0;                       // 0: the picker's own 500
    QString Distription;                  // the caption
    bool StylXP = false;                  // kept for the screens that set it; no effect here

    // The picker's name: the component's name, "_" and the class name of the owning screen
    // ("_ext" added for the two-list picker).
    QString dialogName(bool ext) const;

    bool Execute();
    // listNumber: 1 when picked from the first list, 2 from the second.
    bool ExecuteExt(const QString& caption1, const QString& caption2, int* listNumber);

    // Called with the picker after it is set up, just before it is shown modally.
    std::function<void(TfrmMoja*)> aboutToShow;
    // The last pick was the row of a barcode typed into the barcode column (a scanner), not a row
    // chosen by hand.
    bool lastPickByBarcode() const { return m_byBarcode; }

private:
    int run(TfrmMoja* dialog);
    db::Session* m_session;
    static bool pickedByBarcode(const DictionaryList* list);
    bool m_filtering = false; // the last pick was made filtering: the next one starts so
    bool m_byBarcode = false;
    QPointer<QWidget> m_owner;
};

} // namespace stelmar::ui
