#pragma once

#include "core/decimal.h"
#include "ui/base/tfrmmoja.h"
#include "ui/tools/reportoutput.h"

class QPushButton;
class QTabWidget;

namespace stelmar::db {
class Dataset;
}

namespace stelmar::ui {

class DataGrid;
class DbDateEdit;
class DbLineEdit;
class DbLookupCombo;
class DbMemo;
class DbNumberEdit;
class DbValueCombo;
class NavigationBar;
class SearchBar;
class TDictionary;
class UpdateBar;

// "Karta narzędzia": worn-tool exchange cards (documents "KZ") of the current warehouse and working
// year, each with one line taking the quantity out of one purchase lot. The pages "Przeglądanie"
// (the cards) and "Karta narzędzia" (the card's fields with "Pracownik" and "Narzędzie"); every
// opening starts a new card. The work is the screen's own on trMain: OK checks the card (person,
// tool, kind of damage), writes its header and line, prints a new card before committing, commits
// and closes; "Anuluj" rolls back. Cards are deleted from the update bar (its line and header) and
// the delete is committed by OK.
//
// Open it with `auto* s = new TfrmExchangeCard(session, mainWindow); s->exec();` (it frees itself).
class TfrmExchangeCard : public TfrmMoja
{
    Q_OBJECT

public:
    explicit TfrmExchangeCard(db::Session& session, QWidget* parent = nullptr);

    db::Dataset* qrExchangeCards() const { return m_qrExchangeCards; }
    db::Dataset* qrKont() const { return m_qrKont; }
    db::Dataset* qrNarz() const { return m_qrNarz; }
    TDictionary* dictKont() const { return m_dictKont; }
    TDictionary* dictNarz() const { return m_dictNarz; }
    QTabWidget* pages() const { return m_pages; }
    QWidget* browsePage() const { return m_tsPrzegladanie; }
    QWidget* cardPage() const { return m_tsKarta; }
    UpdateBar* updateBar() const { return m_ubKarta; }
    SearchBar* searchBar() const { return m_sbKarta; }
    NavigationBar* navigationBar() const { return m_nbKarta; }
    QPushButton* printButton() const { return m_btnDrukuj; }
    QPushButton* employeeButton() const { return m_btnPracownik; }
    QPushButton* toolButton() const { return m_btnNarzedzie; }
    DataGrid* grid() const { return m_grKarty; }
    DbLineEdit* cardNumberEdit() const { return m_ebNrKarty; }
    DbNumberEdit* quantityEdit() const { return m_ebIlosc; }
    DbValueCombo* damageCombo() const { return m_cbRodzaj; }

    void setReportHandler(ReportHandler handler) { m_reportHandler = std::move(handler); }

public slots:
    void ok() override;

    // "Pracownik" / "Narzędzie": the pickers; a choice goes into the current card. False when none.
    bool pickEmployee();
    bool pickTool();
    // "Drukuj": the current card as stored in the work of the screen, with the quantity shown.
    bool printCard();

protected:
    void firstShown() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildBrowsePage();
    void buildCardPage();
    bool putIntoEdit();
    bool sendCard(int wydPk, const Decimal& quantity);

    db::Dataset* m_qrExchangeCards;
    db::Dataset* m_qrKont;
    db::Dataset* m_qrNarz;
    db::Dataset* m_qrMiejsce;
    TDictionary* m_dictKont;
    TDictionary* m_dictNarz;
    QTabWidget* m_pages = nullptr;
    QWidget* m_tsPrzegladanie = nullptr;
    QWidget* m_tsKarta = nullptr;
    UpdateBar* m_ubKarta = nullptr;
    SearchBar* m_sbKarta = nullptr;
    NavigationBar* m_nbKarta = nullptr;
    QPushButton* m_btnDrukuj = nullptr;
    QPushButton* m_btnPracownik = nullptr;
    QPushButton* m_btnNarzedzie = nullptr;
    DataGrid* m_grKarty = nullptr;
    DbLineEdit* m_ebNrKarty = nullptr;
    DbNumberEdit* m_ebIlosc = nullptr;
    DbValueCombo* m_cbRodzaj = nullptr;
    ReportHandler m_reportHandler;
};

} // namespace stelmar::ui
