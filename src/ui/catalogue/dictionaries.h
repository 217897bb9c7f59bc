#pragma once

#include "db/catalogue/dictionaries.h"
#include "ui/base/tfrmformatkakar.h"
#include "ui/base/tfrmsl.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QLabel;

namespace stelmar::ui {

class DataGrid;
class NavigationBar;
class SearchBar;
class UpdateBar;

// The screens of the catalogue dictionaries (menu "&Kartoteki"). Each is built from its description
// in db/catalogue/dictionaries.h: the generic registry (DictionaryRegistry, on TfrmSl and trMain) or
// the small registry card (DictionaryCard, on TfrmFormatkaKar, whose dataset commits each posted
// change at once). Every screen class has the constructor (Session&, QWidget* parent) and is freed
// when it closes.

// Creates the screen of a dictionary by its class name ("TfrmKarRodzaj", see dictionaryClassNames()),
// not shown yet; null for a name that is no dictionary. Checks no opening right.
BaseScreen* createDictionary(db::Session& session, const QString& className, QWidget* parent = nullptr);

// What the main window's menu entry does: checks the right the dictionary needs to be opened (right
// 17 for TfrmKarCzasookres, refused with the rights message), creates the screen and shows it
// modally. Returns the dialog's result (QDialog::Accepted / Rejected), or -1 when the name is no
// dictionary or the right is missing. After TfrmKarMagazyny (refillsWarehouseSelector() true) the
// caller refills its warehouse selector, keeping the selected warehouse if it is still there.
int openDictionary(db::Session& session, const QString& className, QWidget* parent = nullptr);

// The class names in the order of the menu "&Kartoteki" (the rental units last).
QStringList dictionaryClassNames();
// The menu entry of a dictionary ("Słownik rodzajów narzędzi"); empty for an unknown name.
QString dictionaryMenuEntry(const QString& className);
bool refillsWarehouseSelector(const QString& className);

// The fields of a dictionary on its data page.
class DictionaryFields : public QObject
{
    Q_OBJECT

public:
    DictionaryFields(const db::DictionaryDescription& description, db::Dataset* dataset, QWidget* page);
    // The control of a column ("NAZWA"), null when the page has none.
    QWidget* control(const QString& column) const { return m_controls.value(column.toUpper()); }

private:
    QHash<QString, QWidget*> m_controls;
};

// A dictionary on the generic registry base: search, update and navigation bars, the browse grid with
// the fields' columns (the key hidden), the fields on "&Dane", a comment page when the table has
// KOMENTARZ, rights 10/11/12 unless the dictionary does not check them. Works on trMain; OK commits it.
class DictionaryRegistry : public TfrmSl
{
    Q_OBJECT

public:
    DictionaryRegistry(db::Session& session, QWidget* parent, const QString& className);
    const db::DictionaryDescription& description() const { return *m_description; }
    db::Dataset* dataset() const { return qrKar; }
    QWidget* fieldControl(const QString& column) const { return m_fields->control(column); }

private:
    const db::DictionaryDescription* m_description;
    DictionaryFields* m_fields = nullptr;
};

// A dictionary on the registry card base: the same bars (at the right of the page tabs), the grid on
// "&Przeglądanie" and the fields on "&Dane"; the dataset has a transaction of its own and commits
// every posted change and delete at once; all rows are listed when shown. OK commits trMain (which
// holds none of this screen's work) and returns OK to the caller.
class DictionaryCard : public TfrmFormatkaKar
{
    Q_OBJECT

public:
    DictionaryCard(db::Session& session, QWidget* parent, const QString& className);
    const db::DictionaryDescription& description() const { return *m_description; }
    db::Dataset* dataset() const { return m_qrKar; }
    QWidget* fieldControl(const QString& column) const { return m_fields->control(column); }
    DataGrid* grid() const { return m_grKar; }
    UpdateBar* updateBar() const { return m_ubKar; }
    SearchBar* searchBar() const { return m_sbKar; }

protected:
    void firstShown() override;

private:
    const db::DictionaryDescription* m_description;
    db::Dataset* m_qrKar = nullptr;
    DictionaryFields* m_fields = nullptr;
    DataGrid* m_grKar = nullptr;
    UpdateBar* m_ubKar = nullptr;
    SearchBar* m_sbKar = nullptr;
    NavigationBar* m_nbKar = nullptr;
};

// ---- The dictionaries --------------------------------------------------------------------------------

class TfrmKont_grupy : public DictionaryRegistry
{
    Q_OBJECT
public:
    explicit TfrmKont_grupy(db::Session& session, QWidget* parent = nullptr);
};

class TfrmKarWydzial : public DictionaryRegistry
{
    Q_OBJECT
public:
    explicit TfrmKarWydzial(db::Session& session, QWidget* parent = nullptr);
};

class TfrmKarStanowiskoRob : public DictionaryRegistry
{
    Q_OBJECT
public:
    explicit TfrmKarStanowiskoRob(db::Session& session, QWidget* parent = nullptr);
};

class TfrmNarz_nazwa : public DictionaryRegistry
{
    Q_OBJECT
public:
    explicit TfrmNarz_nazwa(db::Session& session, QWidget* parent = nullptr);
};

class TfrmNarz_indeks : public DictionaryRegistry
{
    Q_OBJECT
public:
    explicit TfrmNarz_indeks(db::Session& session, QWidget* parent = nullptr);
};

class TfrmKarRodzaj : public DictionaryRegistry
{
    Q_OBJECT
public:
    explicit TfrmKarRodzaj(db::Session& session, QWidget* parent = nullptr);
};

class TfrmKarGrupa : public DictionaryRegistry
{
    Q_OBJECT
public:
    explicit TfrmKarGrupa(db::Session& session, QWidget* parent = nullptr);
};

// Places of use. The documents screen opens it as a picker (setSlownik(true), button "+ Miejsce"):
// OK then returns OK without touching trMain and the caller reloads its list of places.
class TfrmKarMiejsce : public DictionaryCard
{
    Q_OBJECT
public:
    explicit TfrmKarMiejsce(db::Session& session, QWidget* parent = nullptr);
};

class TfrmkarStatus : public DictionaryCard
{
    Q_OBJECT
public:
    explicit TfrmkarStatus(db::Session& session, QWidget* parent = nullptr);
};

// Opened only with right 17 (openDictionary checks it).
class TfrmKarCzasookres : public DictionaryCard
{
    Q_OBJECT
public:
    explicit TfrmKarCzasookres(db::Session& session, QWidget* parent = nullptr);
};

class TfrmMPK : public DictionaryCard
{
    Q_OBJECT
public:
    explicit TfrmMPK(db::Session& session, QWidget* parent = nullptr);
};

// The rental units (NAJEM_JEDN), upper case; its entry stands under "&Obrót".
class TfrmSlownikJednostekWynajmu : public DictionaryRegistry
{
    Q_OBJECT
public:
    explicit TfrmSlownikJednostekWynajmu(db::Session& session, QWidget* parent = nullptr);
};

// Warehouses: a new one is active and proposes the next number; "Magazyn aktywny" writes "T"/"N"
// into AKTYWNY; the combo "Magayzn przenies." chooses the transfer warehouse among the other
// warehouses ("Bez przeniesienia": none) and is hidden while inserting or searching; deleting a
// warehouse deletes its operator assignments with it. No rights check.
class TfrmKarMagazyny : public DictionaryRegistry
{
    Q_OBJECT

public:
    explicit TfrmKarMagazyny(db::Session& session, QWidget* parent = nullptr);

    static QString noTransferText(); // "Bez przeniesienia"
    QCheckBox* activeCheckBox() const { return m_cbAktywny; }
    QComboBox* transferCombo() const { return m_cbMagPrzeniesienie; }
    QLabel* transferLabel() const { return m_lblMagPrzeniesienie; }

private:
    void rowMoved();
    void stateChanged();
    void activeClicked(bool checked);
    void transferChosen(int index);
    bool startEdit();

    QCheckBox* m_cbAktywny = nullptr;
    QComboBox* m_cbMagPrzeniesienie = nullptr;
    QLabel* m_lblMagPrzeniesienie = nullptr;
    bool m_loading = false;
};

} // namespace stelmar::ui
