#pragma once

#include "db/exchange/dbfimports.h"
#include "ui/base/tfrmmoja.h"

class QLabel;
class QLineEdit;

namespace stelmar::ui {

// "Import danych" (the developer's login only): the one-time takeover of the earlier DBF program's
// tables into the staging tables KARTOT and STANYK, from the folder of [IMPORT] KATALOG_DBF (it can
// be changed here for this run). A table that holds rows already asks first ("Dopisać mimo to?",
// "Nie" by default). "Import kartoteki  GMM - KI" and "Import Nazwisk" stay disabled: what they
// should store is not settled.
class TfrmImportDBF : public TfrmMoja
{
    Q_OBJECT

public:
    explicit TfrmImportDBF(db::Session& session, QWidget* parent = nullptr);

    QLineEdit* folderEdit() const { return m_edKatalog; }

public slots:
    void importTable(db::exchange::StagingTable table);
    void chooseFolder();

private:
    QLineEdit* m_edKatalog;
    QLabel* m_lblWynik;
};

} // namespace stelmar::ui
