#pragma once

#include "db/rental/pricelists.h"
#include "ui/base/tfrmmoja.h"

class QTabWidget;

namespace stelmar::ui {

class DataGrid;
class DbLineEdit;
class DbLookupCombo;
class NavigationBar;
class SearchBar;
class UpdateBar;

// "Kartoteka cen" (main menu "Kartoteka cen najmu"): the rental price lists, each a name, a rental
// unit and a VAT rate (the rate's percent and letter are copied into the list when the rate is
// chosen). Pages "Cennik - przeglądanie" (the lists) and "Cennik - dane" ("Nazwa", "Jednostka
// najmu", "Stawka vat"); search, update and navigation bars over the lists. After every update
// bar action the data page is shown with the focus on "Nazwa". A list still used by a rental line,
// an invoice line or a party cannot be deleted. Works on trMain: OK posts and commits it, "Anuluj"
// asks and rolls it back.
class TfrmCennikWynajmu : public TfrmMoja
{
    Q_OBJECT

public:
    explicit TfrmCennikWynajmu(db::Session& session, QWidget* parent = nullptr);

    const db::rental::PriceListDatasets& datasets() const { return m_ds; }
    QTabWidget* pages() const { return m_pcCennik; }
    QWidget* browsePage() const { return m_tsPrzegladanie; }
    QWidget* dataPage() const { return m_tsDane; }
    DataGrid* grid() const { return m_grCennik; }
    DbLineEdit* nameEdit() const { return m_ebNazwa; }
    DbLookupCombo* unitCombo() const { return m_lcJednostka; }
    DbLookupCombo* rateCombo() const { return m_lcStawka; }
    UpdateBar* updateBar() const { return m_ubCennik; }
    SearchBar* searchBar() const { return m_sbCennik; }
    NavigationBar* navigationBar() const { return m_nbCennik; }

protected:
    void firstShown() override;

private:
    void showDataPage();
    bool deleteAllowed(db::Dataset* lists);
    void gridDoubleClicked();

    db::rental::PriceListDatasets m_ds;
    QTabWidget* m_pcCennik = nullptr;
    QWidget* m_tsPrzegladanie = nullptr;
    QWidget* m_tsDane = nullptr;
    DataGrid* m_grCennik = nullptr;
    DbLineEdit* m_ebNazwa = nullptr;
    DbLookupCombo* m_lcJednostka = nullptr;
    DbLookupCombo* m_lcStawka = nullptr;
    SearchBar* m_sbCennik = nullptr;
    UpdateBar* m_ubCennik = nullptr;
    NavigationBar* m_nbCennik = nullptr;
};

} // namespace stelmar::ui
