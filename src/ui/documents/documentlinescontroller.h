#pragma once

#include "ui/data/formfields.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QVariant>
#include <functional>

class QFormLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace stelmar::ui {

class DataGrid;
class DocumentScreenContext;
class TDictionary;

// The lines page ("P&ozycje") of the document screen and its scanner path: "Dodaj" (F2) opens the
// tool picker (a scanned code and its Enter pick the tool through the barcode lookup), the picked
// tool becomes a line with one piece (none without stock) posted at once, the quantity typed next
// is checked by the line's rules on every way off the line (Enter, the bar's post, F2, "Dodaj",
// a page change, OK) and a scanned tool takes its quantity from its lots oldest first; "Narzędzie"
// (transfers), "Dodaj nowe" (a new tool card), and on returns the outstanding loans with "Zwraca",
// "Przebieg: cykli/dni", "Zwróc wszystko" and the search field. The line editors are one table
// (`fields()`). "Kolektor" is the hook of the data collector's readings (disabled until a handler
// is given).
class DocumentLinesController : public QObject
{
    Q_OBJECT

public:
    // Builds the page into `page`; pickers and cards open over `dialogParent`.
    DocumentLinesController(DocumentScreenContext& context, QWidget* page, QWidget* dialogParent);

    // The line editors; `group` 1: issue quantity, 2: receipt quantity, 3: receipt price, 4: rental.
    static const QList<FormField>& fields();

    QWidget* control(const QString& column) const { return m_fields.control(column); }
    QPushButton* button(const QString& objectName) const { return m_buttons.value(objectName); }
    const QHash<QString, QPushButton*>& buttons() const { return m_buttons; }
    DataGrid* lineGrid() const { return m_grWydp; }
    DataGrid* returnGrid() const { return m_grWydpZwrot; }
    QLineEdit* returnEdit() const { return m_edZwraca; }
    QLineEdit* daysEdit() const { return m_edLiczbaDni; }
    QLineEdit* filterEdit() const { return m_edFiltr; }
    QLabel* filterLabel() const { return m_lbBarcodeJest; }
    TDictionary* toolPicker() const { return m_dictNarz; }
    // The search field of the returns with its caption and result label, for the screen's bottom row.
    QLayout* takeFilterRow();
    // The form of the line editors (the rental page adds its price list to it).
    QFormLayout* editorForm() const { return m_form; }
    // The editor of the quantity the kind moves (ROZCHOD, or PRZYCHOD on incoming kinds).
    QWidget* quantityEditor() const;
    // Enter in these controls is the controller's own (quantities, prices, "Zwraca", the search).
    bool ownsEnter(const QWidget* control) const;
    // A quantity is being typed there: a button the mouse moves over does not take the focus.
    bool isQuantityEditor(const QWidget* control) const;

    // "Dodaj nowe": a new tool card over `parent`; returns its key (invalid: none).
    using NewToolCard = std::function<QVariant(QWidget* parent)>;
    void setNewToolCard(NewToolCard card) { m_newToolCard = std::move(card); }
    // The rental line is priced after its tool was picked (the rental page does it).
    void setLinePricing(std::function<void()> pricing) { m_pricing = std::move(pricing); }
    // "Kolektor": the data collector's readings become lines of the document `wydPk`; returns
    // whether lines were added. Without a handler the button stays disabled.
    using CollectorImport = std::function<bool(QWidget* parent, int wydPk)>;
    void setCollectorImport(CollectorImport import);
    // The screen's "Kolektor" button (placed in the screen's top row).
    QPushButton* collectorButton() const { return m_buttons.value(QStringLiteral("btnKolektor")); }

    // The lines page was turned to: the lines are opened, a new return reads its outstanding loans
    // once, the focus goes to "Dodaj" (returns: "Zwraca").
    void entered();
    // The line being typed through its rules (with value records a scanned tool takes its quantity
    // from its lots oldest first); a line with a quantity is posted. False: refused, the line
    // stays as typed with its message.
    bool takeQuantity();
    // Posts a line being edited or inserted; false with the message shown (the line stays).
    bool postLine();
    // A return quantity typed and not taken yet is taken ("Nie można zwrócić więcej niż wydano !!!").
    bool takePendingReturnQuantity();
    void updateControls();

public slots:
    // "Dodaj" (F2): a line with a tool from the picker; false when nothing was added.
    bool addLine();
    // "Narzędzie" (transfers): another tool for the current line.
    bool changeLineTool();
    // "Dodaj nowe": a new tool card becomes a line.
    bool addNewTool();
    // "Zwróc wszystko".
    void returnEverything();
    // "Kolektor".
    bool importFromCollector();

signals:
    // The tool picker's list may show balances that changed (lines posted or deleted).
    void linesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void lineChanged();
    void returnRowChanged();
    void headerValueChanged(int column);
    void markPickerStale();
    void filterEdited(const QString& text);
    void titleClicked(const QString& field);
    void daysEdited();
    void returnQuantityEdited();

private:
    void build(QWidget* page);
    void applyKindLayout();
    // The current line's refusal before it is posted; empty when it may be posted.
    QString lineRefusal();
    bool issueScannedFromLots();
    bool takeReturnQuantity();
    void applyFilter(const QString& text);
    bool pickTool(bool twoLists, bool* assembled);
    void takePickedTool();
    void focusQuantity(QWidget* editor);
    // After a line is done: the picker again with multiple issue, else the focus on "Dodaj".
    void nextLine();

    DocumentScreenContext& m_ctx;
    QWidget* m_page;
    QWidget* m_dialogParent;
    FormFields m_fields;
    QFormLayout* m_form = nullptr;
    QHash<QString, QPushButton*> m_buttons;
    QLabel* m_lblNarzedzie = nullptr;
    QLineEdit* m_edZwraca = nullptr;
    QLineEdit* m_edLiczbaDni = nullptr;
    QLabel* m_lblFiltr = nullptr;
    QLineEdit* m_edFiltr = nullptr;
    QLabel* m_lbBarcodeJest = nullptr;
    QLayout* m_filterRow = nullptr;
    DataGrid* m_grWydp = nullptr;
    DataGrid* m_grWydpZwrot = nullptr;
    TDictionary* m_dictNarz = nullptr;
    NewToolCard m_newToolCard;
    CollectorImport m_collector;
    std::function<void()> m_pricing;

    bool m_loansLoaded = false;
    QString m_filterColumn;
    bool m_justPicked = false;
    QVariant m_scannedLine;      // the line of a tool picked by its barcode, while its quantity is typed
    QHash<int, int> m_typedDays; // "Przebieg: cykli/dni" typed on a return row, by row key
    // The tool picker's list: read again at the next "Dodaj" when stale or older than this.
    static constexpr qint64 kPickerFreshMs = 30000;
    bool m_pickerStale = true;
    QElapsedTimer m_pickerRead;
};

} // namespace stelmar::ui
