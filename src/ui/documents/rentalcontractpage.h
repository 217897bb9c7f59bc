#pragma once

#include "db/documents/editordatasets.h"
#include "ui/data/formfields.h"

#include <QHash>
#include <QObject>
#include <QVariant>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace stelmar::ui {

class DocumentLinesController;
class DocumentScreenContext;
class TDictionary;

// The rental contract of a "WYNAJEM" document: the page "Umowa wynajmu" (its fields one table,
// `fields()`; "Odbiorca" takes a party's name), the contract row that exists with its header (the
// deposit is required: "Pole kaucja jest puste!"), and the price list the lines are priced from
// ("Cennik  " on the lines page, its unit beside "Ilość  "): choosing a list, picking a tool or
// choosing a party prices the current line from the list. Other kinds never show it.
class RentalContractPage : public QObject
{
    Q_OBJECT

public:
    // Builds the page into `page` and the price list into the line editors of `lines`.
    RentalContractPage(DocumentScreenContext& context, QWidget* page, DocumentLinesController& lines,
                       TDictionary* partyPicker);

    static const QList<FormField>& fields();

    QWidget* control(const QString& column) const { return m_fields.control(column); }
    QPushButton* button(const QString& objectName) const { return m_fields.button(objectName); }
    QComboBox* priceListBox() const { return m_cbCennik; }
    QLabel* unitLabel() const { return m_lblJednostkaNajmu; }
    QVariant priceList() const { return m_priceList; }

    // Opens the payment methods and price lists (when the screen is shown).
    void openLists();
    // After the header was posted: the contract exists (a new one with today's payment deadline and
    // a deposit of 0) and a pending change is posted; false with the message shown.
    bool ensureContract();
    // A pending contract change is posted; an empty deposit is refused ("Pole kaucja jest puste!",
    // the contract page shown, the focus on the deposit).
    bool postContract();
    // The contract page was turned to: a browsed contract the operator may change is put into edit
    // and the focus goes to "Zamówienie".
    void entered();
    // The lines page was turned to: a document shown again prices its lines from its party's list
    // until another list is chosen.
    void linesEntered();
    void cancelPending();
    void updateControls();

public slots:
    // "Odbiorca": a party's name into ODEBRAL; the focus to "Nr dokumentu".
    void pickReceiver();
    void choosePriceList(int index);
    // The party chosen on the header: its price list prices the lines from now on.
    void partyTaken(const db::documents::Party& party);
    // Prices the current rental line from the list (0 when the list has no price for its tool),
    // makes an empty deposit 0 and posts the line through the lines' rules.
    void priceCurrentLine();

signals:
    // The contract page must be shown (an empty deposit to be typed).
    void contractPageRequested();

private:
    void build(QWidget* page);
    void buildPriceList();
    void fillPriceLists();
    void setPriceList(const QVariant& najemCenyPk);

    DocumentScreenContext& m_ctx;
    DocumentLinesController& m_lines;
    TDictionary* m_partyPicker;
    FormFields m_fields;
    QComboBox* m_cbCennik = nullptr;
    QLabel* m_lblJednostkaNajmu = nullptr;
    // The rental price list of the lines and the document it was taken for.
    QVariant m_priceList;
    QVariant m_priceListDocument;
};

} // namespace stelmar::ui
