#pragma once

#include "db/inspections/testdictionary.h"
#include "ui/base/tfrmsl.h"
#include "ui/data/formfields.h"

namespace stelmar::ui {

class DataGrid;

// "Słownik rodzajów badań": the test groups (the registry's query qrPrze_Grupy) and the test items of
// the current group (qrPrze_GrupyP), on trMain: OK commits, Cancel asks and rolls back. Pages
// "&Przeglądanie" (the groups), "&Dane" ("Nazwa  "), "Pozycje" (the group's items) and "Edycja
// pozycji" ("Co zrobione  ", "Błędy wskazań  "); the bars serve the groups on the first two pages
// and the items on the last two. An action of the bars leaves the page as it is; after an insert or
// edit the group's "Nazwa  " or the item's "Co zrobione  " is shown with the focus. Deleting a group
// or an item that is still used is refused with the reason (db::inspections). Right 17 opens it;
// it checks no dictionary rights of its own.
class TfrmSlownikBadan : public TfrmSl
{
    Q_OBJECT

public:
    explicit TfrmSlownikBadan(db::Session& session, QWidget* parent = nullptr);

    db::Dataset* groups() const { return m_ds.qrPrze_Grupy; }
    db::Dataset* items() const { return m_ds.qrPrze_GrupyP; }
    QWidget* itemsPage() const { return m_tsPozycje; }
    QWidget* itemEditPage() const { return m_tsEdycjaPozycji; }
    DataGrid* itemsGrid() const { return m_grPozycje; }
    QWidget* control(const QString& column) const;

protected:
    void firstShown() override;

private:
    void pageChanged(int index);
    void serve(db::Dataset* dataset);
    void acted(int button);

    db::inspections::TestDictionaryDatasets m_ds;
    FormFields m_groupFields;
    FormFields m_itemFields;
    QWidget* m_tsPozycje = nullptr;
    QWidget* m_tsEdycjaPozycji = nullptr;
    DataGrid* m_grPozycje = nullptr;
    int m_lastPage = 0;
    bool m_changingPage = false;
};

} // namespace stelmar::ui
