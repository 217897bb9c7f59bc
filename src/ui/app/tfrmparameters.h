#pragma once

#include "ui/base/tfrmdialog.h"

class QTabWidget;

namespace stelmar::db {
class Dataset;
}

namespace stelmar::ui {

class DataGrid;

// "Parametry programu": the program parameters of the company row (qrFirma), of KONFIG (qrKonfig)
// and the text printed under each kind of document (qrDok), all on trMain, on the pages "&Ogólne",
// "&Identyfikacja", "&Wygląd i obsługa" and "&Dokumenty". OK posts and commits trMain and puts the
// parameters that act at once into the session; the reader kind, its port and the window style are
// stored for the next start. Cancel (and closing) drops the edits and rolls trMain back.
class TfrmParameters : public TfrmDialog
{
    Q_OBJECT

public:
    explicit TfrmParameters(db::Session& session, QWidget* parent = nullptr);
    ~TfrmParameters() override;

    db::Dataset* qrFirma() const { return m_qrFirma; }
    db::Dataset* qrKonfig() const { return m_qrKonfig; }
    db::Dataset* qrDok() const { return m_qrDok; }
    QTabWidget* pages() const { return m_pages; }

public slots:
    void ok() override;
    void reject() override;

private:
    void build();
    QWidget* buildGeneral();
    QWidget* buildIdentification();
    QWidget* buildLook();
    QWidget* buildDocuments();
    bool post(db::Dataset* ds);
    void rollback();

    db::Dataset* m_qrFirma;
    db::Dataset* m_qrKonfig;
    db::Dataset* m_qrDok;
    QTabWidget* m_pages = nullptr;
    bool m_finished = false;
};

} // namespace stelmar::ui
