#pragma once

#include "ui/base/tfrmdialog.h"

namespace stelmar::db {
class Dataset;
}

namespace stelmar::ui {

class DbLineEdit;

// "Dodawanie/Edycja maski szablonów": one name pattern (NARZ_NAZWA) typed in "Szablon  " (upper
// case). OK stores it (committed at once) and closes; "Anuluj" drops it. The index patterns have
// the same dialog, TfrmNarzMaski_Indeks ("Dodawanie/Edycja szablonu indeksu", NARZ_INDEKS).
class TfrmNarzMaski : public TfrmDialog
{
    Q_OBJECT

public:
    explicit TfrmNarzMaski(db::Session& session, QWidget* parent = nullptr)
        : TfrmNarzMaski(session, parent, false)
    {}

    db::Dataset* dataset() const { return m_query; }
    DbLineEdit* patternEdit() const { return m_ebSzablon; }
    // The text in the edit (after OK: the text stored).
    QString text() const;

    // A new pattern row in edit; an existing one (its key) in edit; false on a database error (shown).
    bool startNew();
    bool startEdit(int key);
    // Deletes the pattern of that key without showing the dialog; false on a database error (shown).
    bool deletePattern(int key);

public slots:
    void ok() override;
    void reject() override;

protected:
    TfrmNarzMaski(db::Session& session, QWidget* parent, bool index);

private:
    bool openOn(int key);
    db::Dataset* m_query;
    DbLineEdit* m_ebSzablon;
};

class TfrmNarzMaski_Indeks : public TfrmNarzMaski
{
    Q_OBJECT

public:
    explicit TfrmNarzMaski_Indeks(db::Session& session, QWidget* parent = nullptr)
        : TfrmNarzMaski(session, parent, true)
    {}
};

} // namespace stelmar::ui
