#pragma once

#include "ui/base/tfrmdialog.h"

class QLabel;

namespace stelmar::ui {

// "Eksport bazy danych o narzędziach do kolektora": what will be sent (the model, the warehouse, the
// file and the command), "Wyślij" writes "kolektor_eksport.txt" for the model of the program
// parameters from the committed catalogue of the current warehouse, starts [KOLEKTOR] EKSPORT
// where the model runs commands, and closes; a failure is shown and the dialog stays. "Anuluj"
// closes.
class TfrmKolektorDanych_EksportBazy : public TfrmDialog
{
    Q_OBJECT

public:
    explicit TfrmKolektorDanych_EksportBazy(db::Session& session, QWidget* parent = nullptr);

public slots:
    void ok() override;

private:
    QString m_folder;
    QLabel* m_lblOpis;
};

} // namespace stelmar::ui
