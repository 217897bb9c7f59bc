#pragma once

#include "db/app/transactionlink.h"
#include "db/dataset/dataset.h"
#include "ui/base/basescreen.h"

#include <QPointer>

class QAbstractItemView;
class QPushButton;
class QTabWidget;

namespace stelmar::ui {

// A small registry card: a browse page and a data page (it opens on the data page), OK (btnOK)
// and Cancel (btnCancel). Its datasets usually commit each posted change themselves; OK posts an
// unposted change and commits the shared trMain, Cancel and closing drop an unposted change and
// roll trMain back. Opened as a picker from another screen (setSlownik(true)) it leaves trMain
// alone: the caller's work in it must survive the pick.
//
// A search, an edit or an insert started while the browse page is shown, and a double click in the
// browse grid, switch to the data page.
class TfrmFormatkaKar : public BaseScreen
{
    Q_OBJECT

public:
    explicit TfrmFormatkaKar(db::Session& session, QWidget* parent = nullptr);

    // Fslownik: opened as a picker.
    void setSlownik(bool picker) { m_slownik = picker; }
    bool slownik() const { return m_slownik; }

    QTabWidget* pages() const { return m_pcMain; }
    QWidget* browsePage() const { return m_tsBrowse; }
    QWidget* dataPage() const { return m_tsData; }
    QPushButton* okButton() const { return m_btnOK; }
    QPushButton* cancelButton() const { return m_btnCancel; }

    // The registry's dataset and its grid on the browse page.
    void setDataset(db::Dataset* dataset);
    db::Dataset* dataset() const { return m_dataset; }
    void setBrowseGrid(QAbstractItemView* grid);

public slots:
    virtual void ok();
    virtual void cancel();
    void reject() override; // Esc: as Cancel

    // Cancel, Esc and the close box roll trMain back; when the screen has work there (rows written
    // since it opened) or a row still being typed, they ask this first, and "Nie" keeps the screen.
    static QString discardPrompt();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // True when trMain holds rows written since the screen opened (never as a picker) or one of
    // the screen's datasets holds a change not posted.
    bool hasWork();
    bool confirmDiscard();
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButtons();
    void showDataPage();
    void finishCancel(int result);

    bool m_slownik = false;
    bool m_baselineTaken = false;
    db::TransactionWork m_baseline;
    QTabWidget* m_pcMain;
    QWidget* m_tsBrowse;
    QWidget* m_tsData;
    QPushButton* m_btnOK;
    QPushButton* m_btnCancel;
    QPointer<db::Dataset> m_dataset;
};

} // namespace stelmar::ui
