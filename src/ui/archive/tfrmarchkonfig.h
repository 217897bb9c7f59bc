#pragma once

#include "ui/base/tfrmdialog.h"

namespace stelmar::db {
class Dataset;
}

namespace stelmar::ui {

class DbDateEdit;
class DbNumberEdit;

// " Konfiguracja archiwzacji": the interval of the automatic backup in days, the free space it needs
// (in MB, as the field is labelled) and the date of the last successful backup (read-only). OK posts
// and commits the main transaction.
class TfrmArchKonfig : public TfrmDialog
{
    Q_OBJECT

public:
    explicit TfrmArchKonfig(db::Session& session, QWidget* parent = nullptr);
    ~TfrmArchKonfig() override;

    // Opens the data set and starts an insert (empty table) or an edit of the row; false when the
    // data set could not be opened (the error was shown).
    bool prepare();
    // What the main window's entry does: prepare, then show modally.
    static void run(db::Session& session, QWidget* parent);

    db::Dataset* dataset() const { return m_qrKonfig; }

public slots:
    void ok() override;
    void reject() override;

private:
    db::Dataset* m_qrKonfig;
    DbNumberEdit* m_edDni;
    DbNumberEdit* m_edDysk;
    DbDateEdit* m_edData;
};

} // namespace stelmar::ui
