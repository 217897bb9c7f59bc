#pragma once

#include "db/documents/editordatasets.h"
#include "ui/data/formfields.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace stelmar::ui {

class DocumentScreenContext;
class TDictionary;

// The header page ("&Dokument") of the document screen: the party (its name, typed to find it,
// "Pracownik", "Kartoteka", a badge read), the header fields of the kind (one table, `fields()`),
// the big kind label, "Utwórz dokument likwidacji" and "Dodaj pozycje do dokumentu". It starts a
// new header with its defaults, asks about a date earlier than the latest document's, colours the
// place list by the header's state and makes the checks of leaving the header in their order.
class DocumentHeaderForm : public QObject
{
    Q_OBJECT

public:
    // Builds the page into `page`; pickers and registries open over `dialogParent`.
    DocumentHeaderForm(DocumentScreenContext& context, QWidget* page, QWidget* dialogParent);

    // The header fields, in tab order; `group` is the kind's field flag the row needs (0: every kind).
    static const QList<FormField>& fields();

    QWidget* control(const QString& column) const { return m_fields.control(column); }
    QPushButton* button(const QString& objectName) const { return m_buttons.value(objectName); }
    const QHash<QString, QPushButton*>& buttons() const { return m_buttons; }
    QLineEdit* partyEdit() const { return m_edNazwisko; }
    QCheckBox* liquidationBox() const { return m_chbCreateLikwidacja; }
    TDictionary* partyPicker() const { return m_dictKont; }

    // "Kartoteka": picks a person in the employee registry over `parent`; returns its key (0: none).
    using EmployeeRegistry = std::function<int(QWidget* parent)>;
    void setEmployeeRegistry(EmployeeRegistry registry) { m_registry = std::move(registry); }

    // The date of the latest document of the kind (the default of a new one): read when the screen
    // is shown, today when there is none.
    QDate latestDate() const { return m_latestDate; }
    void readLatestDate();
    // Starts the new header of this opening (when new documents are allowed) with its defaults and
    // place; false when the header could not be started.
    bool startNewHeader();
    // The place list of a return: the places where the party holds tools of the warehouse.
    void reloadReturnPlaces();

    // The checks of leaving the header, in their order (party, place, target warehouse), then the
    // post; false with the message shown and the focus on what is missing.
    bool checkLeaving();
    // Posts a header being edited or inserted (warehouse and year of its date, the year of a
    // numbered document kept); false with the message shown.
    bool post();
    // The number field takes a search criterion while the headers are searched.
    void setNumberSearchable(bool searchable);
    // Shows or hides the editing controls for the header shown; the party's name and address of a
    // saved header.
    void updateControls();
    // Where the typing of a new document starts: the party's name, or "Pracownik" where the name
    // is not typed.
    void focusFirstField();
    // Enter in the party's name is the form's own (it finds the party or moves on).
    bool ownsEnter(const QWidget* control) const;

public slots:
    // "Pracownik" (F3), "Kartoteka", "+ Miejsce".
    bool pickParty();
    bool openEmployeeRegistry();
    void addPlace();
    // A badge code from a reader while the header page is shown (see TfrmWyd::badgeRead).
    void badgeRead(const QString& code, bool reportUnknown = true);

signals:
    // A party was taken into the header (by a picker, a badge or its typed name).
    void partyTaken(const db::documents::Party& party);
    // "Dodaj pozycje do dokumentu".
    void linesRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void partyNameFinished();
    void liquidationToggled(bool checked);
    void stateChanged();
    void valueChanged(int column);

private:
    void build(QWidget* page);
    void applyKindLayout();
    void prepareNewHeader(db::Dataset& header);
    void fillPlaceDefault();
    void takeParty(const db::documents::Party& party);

    DocumentScreenContext& m_ctx;
    QWidget* m_page;
    QWidget* m_dialogParent;
    FormFields m_fields;
    QHash<QString, QPushButton*> m_buttons;
    QLabel* m_lblWydanie = nullptr;
    QLineEdit* m_edNazwisko = nullptr;
    QLineEdit* m_edAdres = nullptr;
    QCheckBox* m_chbCreateLikwidacja = nullptr;
    TDictionary* m_dictKont = nullptr;
    EmployeeRegistry m_registry;
    QDate m_latestDate;
    QDate m_previousDate;
    bool m_settingDate = false;
};

} // namespace stelmar::ui
