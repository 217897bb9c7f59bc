#pragma once

#include "ui/base/tfrmdialog.h"
#include "ui/tools/reportoutput.h"

class QComboBox;
class QLineEdit;

namespace stelmar::ui {

// "Wydruk etykiet do opisu narzędzi/półek": labels for every tool record of every warehouse whose
// index begins with the typed text, of the chosen kind and group ("Wszystko": any), on A4 sheets
// whose top margin ("Margines górny", millimetres, 32 by default) aligns them with the label sheet.
// In the mode "kod_kreskowy" ("Wydruk etykiet z kodem kreskowym") each label carries the tool's
// barcode, tools without one are left out and the labels come in barcode order. OK prints (the print
// preview) and closes; "Anuluj" closes. Reads on the session's trMain and writes nothing.
//
// Open it with `auto* s = new TfrmEtykiety(session, mainWindow); s->setMode(...); s->exec();`.
class TfrmEtykiety : public TfrmDialog
{
    Q_OBJECT

public:
    explicit TfrmEtykiety(db::Session& session, QWidget* parent = nullptr);

    static inline const QString kBarcodeMode = QStringLiteral("kod_kreskowy");
    // "kod_kreskowy" for barcode labels; any other text for the plain ones.
    void setMode(const QString& mode);
    QString mode() const { return m_mode; }
    bool barcodeMode() const { return m_mode == kBarcodeMode; }

    QLineEdit* indexEdit() const { return m_ebIndeks; }
    QLineEdit* marginEdit() const { return m_ebMargines; }
    QComboBox* kindCombo() const { return m_cbRodzaj; }
    QComboBox* groupCombo() const { return m_cbGrupa; }

    // Where printouts go (the print preview unless replaced).
    void setReportHandler(ReportHandler handler) { m_reportHandler = std::move(handler); }

public slots:
    // Prints the labels and closes; a top margin that is not a whole number is refused with a message
    // and nothing is printed.
    void ok() override;

protected:
    void firstShown() override;

private:
    QLineEdit* m_ebIndeks;
    QLineEdit* m_ebMargines;
    QComboBox* m_cbRodzaj;
    QComboBox* m_cbGrupa;
    QString m_mode;
    ReportHandler m_reportHandler;
};

} // namespace stelmar::ui
