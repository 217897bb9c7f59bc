#pragma once

#include "core/app/documentaccess.h"
#include "core/app/installation.h"
#include "db/app/mainselectors.h"
#include "db/app/stockrecalculationrunner.h"

#include <QHash>
#include <QMainWindow>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolBar;

namespace stelmar::db {
class Session;
}

namespace stelmar::ui {

struct ProgramRun;

// The program's frame: the menu tree, the button bar ToolBar2 and the bar ToolBar1 with the working
// year (cbRok), the warehouse (cbMagazyn) and the operator (ebOperator). Creating it runs the
// start-up (edition, test mode, the identity before a login, the schema upgrade unless the operator
// is being changed, company, parameters and reader settings, the automatic backup); showing it asks
// for the login and fills the selectors; every activation checks the periodic stock recalculation,
// which runs on a thread and connection of its own. Entries whose screens are not built yet are
// present and disabled.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(ProgramRun& run, QWidget* parent = nullptr);
    ~TfrmMain() override;

    db::Session& session() const;
    Edition edition() const { return m_edition; }
    // A menu entry by its object name ("actWydanie", "actSysAdm", ...); null when there is none.
    QAction* action(const QString& name) const;
    QList<QAction*> menuEntries() const;
    // True once the login (or test mode) has passed and the selectors are filled.
    bool isReady() const { return m_ready; }

    // What a document entry allows the logged-in operator; reads the rights from the database.
    DocumentAccess documentEntryAccess(const QString& kindName);
    // Opens the document screen of a kind with the rights of its entry (refused with the kind's
    // message when the operator may not open it).
    void openDocuments(const QString& kindName);
    // A document of `year` was saved: the year joins the year list and becomes the working year.
    void documentSaved(int year);

    // The warehouse selector, refilled; keeps `keepKey` selected while it is still offered.
    void fillWarehouses(int keepKey = 0);
    void fillYears();
    const db::WarehouseSelection& warehouseChoice() const { return m_warehouses; }

public slots:
    // The periodic stock recalculation check (every activation); nothing while one is running.
    void checkStockRecalculation();
    void changeOperator();

signals:
    // After the login and the selectors (ready) or after the login was refused (the window closes).
    void startupFinished(bool ready);
    void operatorChangeRequested();
    void recalculationFinished(stelmar::db::StockRecalculationRunner::Outcome outcome);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Entry;
    void buildMenus();
    void buildButtonBar();
    void buildStatusBar();
    void runCreationSteps();
    void afterShown();
    void activated();
    void applyLoginToMenus();
    void placeOnScreen();

    QAction* addEntry(QMenu* menu, const QString& name, const QString& caption,
                      std::function<void()> open = {}, const QString& icon = {});
    bool hasRight(int right, bool showMessage);
    void openFile(const QString& fileName);
    void openWebPage();
    void showAbout();
    void refillWarehousesAfterDictionary();

    void recalculationStarted();
    void recalculationDone(db::StockRecalculationRunner::Outcome outcome, const QString& error);
    void showRecalculationSign(bool on);

    ProgramRun& m_run;
    Edition m_edition = Edition::Tavr;
    bool m_firstShow = true;
    bool m_ready = false;
    bool m_closingAtStart = false;
    QHash<QString, QAction*> m_actions;
    QList<QAction*> m_entries;

    QToolBar* m_buttonBar = nullptr;
    QComboBox* m_cbRok = nullptr;
    QComboBox* m_cbMagazyn = nullptr;
    QLabel* m_lblMagazyn = nullptr;
    QLineEdit* m_ebOperator = nullptr;
    QLabel* m_recalculationLabel = nullptr;
    QProgressBar* m_recalculationBusy = nullptr;
    QLabel* m_companyLabel = nullptr;
    db::WarehouseSelection m_warehouses;
};

} // namespace stelmar::ui
