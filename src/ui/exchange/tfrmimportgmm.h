#pragma once

#include "ui/base/tfrmdialog.h"

class QLabel;

namespace stelmar::ui {

// "Import danych z GMM": OK loads the materials index "ki_i.dbf" of the working folder (the name in
// any case) into KI through IMPORT_KI, in a transaction of its own, shows the outcome and closes;
// a bad file imports nothing, its records are listed and the dialog stays. Anuluj closes.
class TfrmImportGMM : public TfrmDialog
{
    Q_OBJECT

public:
    explicit TfrmImportGMM(db::Session& session, QWidget* parent = nullptr);

public slots:
    void ok() override;

private:
    QString m_folder;
    QLabel* m_lblPlik;
};

} // namespace stelmar::ui
