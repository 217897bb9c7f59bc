#pragma once

#include "db/inspections/controldate.h"
#include "ui/base/tfrmdialog.h"

class QDateEdit;
class QLineEdit;

namespace stelmar::db {
class TransactionLink;
}

namespace stelmar::ui {

// "Zmiana przyrządu pomiarowego": a new control date for an instrument an employee holds, from the
// employee registry's turnover ("Termin kontroli"). It works on the registry's own transaction:
// opening saves what the registry holds (commit retaining), OK writes NARZ.TERMIN_KONTR (the date
// only) and commits retaining, "Anuluj" rolls back retaining. trMain is committed on opening only
// when it holds no work of another screen (the registry may be open over a document being typed).
class TfrmZmienPrzyrzad : public TfrmDialog
{
    Q_OBJECT

public:
    TfrmZmienPrzyrzad(db::Session& session, db::TransactionLink& registry, QWidget* parent = nullptr);

    // Saves the registry's work, reads the tool card and shows the dialog modally; returns the
    // dialog's result (Rejected at once, with the reason shown, when the card cannot be read or the
    // work cannot be saved).
    static int run(db::Session& session, db::TransactionLink& registry, int narzPk, QWidget* parent);

    // Fills the four read-only fields from the card and sets "Data DKJ" to today.
    void showInstrument(const db::inspections::InstrumentCard& card);
    QDateEdit* dateEdit() const { return m_edDataDkj; }
    QLineEdit* field(const char* objectName) const;

public slots:
    void ok() override;
    void reject() override;

private:
    db::TransactionLink* m_registry;
    int m_narzPk = 0;
    QLineEdit* m_ebIndeks = nullptr;
    QLineEdit* m_ebNazwa = nullptr;
    QLineEdit* m_ebOpis = nullptr;
    QLineEdit* m_ebNrDkj = nullptr;
    QDateEdit* m_edDataDkj = nullptr;
    bool m_done = false;
};

} // namespace stelmar::ui
