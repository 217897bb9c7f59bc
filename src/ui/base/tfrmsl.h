#pragma once

#include "ui/base/tfrmmoja.h"

#include <QSet>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QTabWidget;

namespace stelmar::ui {

class DataGrid;
class DbLineEdit;
class DbMemo;
class NavigationBar;
class SearchBar;
class UpdateBar;

// The registry screen base ("Kartoteka"): search, update and navigation bars over the registry's
// query qrKar, the pages "&Przeglądanie" (grid grKar), "&Dane" and "Dane 2" (the registry's fields),
// "Komentarz" and "Historia", the incremental search edit incSearchKar (upper case, nearest row) and
// OK, Cancel and Apply. A registry creates its query on transaction(), calls setRegistry() and fills
// the data pages; pages it does not use are hidden with hidePage().
//
// Picker mode (slownik): the caller sets KeySource, KeyLinks and KeyDescLinks before showing the
// screen; the registry then follows the key of the caller's row, and OK writes the picked row's key
// and described columns into the caller's row.
class TfrmSl : public TfrmMoja
{
    Q_OBJECT

public:
    // Without a transaction in the binding the registry works on the session's trMain and commits it
    // on OK (the catalogue dictionaries); the employee registry passes a transaction of its own.
    explicit TfrmSl(db::Session& session, QWidget* parent = nullptr);
    TfrmSl(db::Session& session, QWidget* parent, Binding binding);

    db::Dataset* qrKar = nullptr;
    bool slownik = false;
    db::Dataset* KeySource = nullptr;
    QStringList KeyLinks;     // "KONT.KONT_PK=FA_FA.KONT_PK"
    QStringList KeyDescLinks; // "KONT.nazwa=nazwa", one per line

    // Binds the bars, the grid and the incremental search to the registry's query, makes it use the
    // colour scheme of the grid.
    void setRegistry(db::Dataset* query);
    // Forbids insert, edit and delete unless the operator has the rights (10, 11, 12 for the
    // catalogue dictionaries). `hasRight` answers for a right number, without a message.
    void applyRights(const std::function<bool(int)>& hasRight, int insertRight = 10, int editRight = 11,
                     int deleteRight = 12);

    // Whether the bars turn to "&Dane" before a search, edit, insert or delete (the registries do;
    // one that turns pages itself after the action switches it off).
    void setTurnsToDataPageBeforeActions(bool on) { m_turnsBeforeActions = on; }

    QTabWidget* pages() const { return m_pcKar; }
    QWidget* page(const QString& title) const; // by its caption, "&Dane"
    void hidePage(QWidget* page);
    void turnTo(QWidget* page);
    QWidget* browsePage() const { return m_tsPrzegladanie; }
    QWidget* dataPage() const { return m_tsDane; }
    QWidget* dataPage2() const { return m_tsDane2; }
    DataGrid* grid() const { return m_grKar; }
    QLineEdit* incrementalSearch() const { return m_incSearchKar; }
    SearchBar* searchBar() const { return m_sbKar; }
    UpdateBar* updateBar() const { return m_ubKar; }
    NavigationBar* navigationBar() const { return m_nbKar; }
    DbMemo* commentMemo() const { return m_ebKomentarz; }
    // The state of qrKar after the last bar action.
    db::Dataset::State rememberedState() const { return m_state; }

public slots:
    void ok() override;
    void apply() override;

protected:
    void firstShown() override;
    // Whether the registry opens in search mode: the parameter TRYB_WYSZUKIWANIA is "T".
    virtual bool opensInSearchMode() const;
    // The control that shows a column on the data pages (the double click focuses it).
    QWidget* controlFor(const QString& column) const;

private:
    void build();
    void bindOptionalPages();
    void setPageShown(QWidget* page, bool shown);
    void gridDoubleClicked();
    void remember();

    QTabWidget* m_pcKar = nullptr;
    QWidget* m_tsPrzegladanie = nullptr;
    QWidget* m_tsDane = nullptr;
    QWidget* m_tsDane2 = nullptr;
    QWidget* m_tsKomentarz = nullptr;
    QWidget* m_tsHistoria = nullptr;
    DataGrid* m_grKar = nullptr;
    DbMemo* m_ebKomentarz = nullptr;
    DbLineEdit* m_ebTSAddDate = nullptr;
    DbLineEdit* m_ebTSChgDate = nullptr;
    DbLineEdit* m_ebOperator = nullptr;
    QLineEdit* m_incSearchKar = nullptr;
    SearchBar* m_sbKar = nullptr;
    UpdateBar* m_ubKar = nullptr;
    NavigationBar* m_nbKar = nullptr;
    db::Dataset::State m_state = db::Dataset::State::Inactive;
    QSet<QWidget*> m_hiddenPages; // hidden by the registry itself
    bool m_turnsBeforeActions = true;
};

} // namespace stelmar::ui
