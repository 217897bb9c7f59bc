/*
 * Asks for a PIN, with an optional second field that must agree before OK goes through. Both
 * fields come from pinEdit(), whose validator rewrites what is typed through normalizedPin(), so
 * the comparison in ok() sees texts already in the same form. The caller chooses whether to repeat
 * before showing the dialog and takes pin() from the first field.
 */
#include "ui/employees/tfrmautoryzacjapin.h"

#include "core/app/messages.h"
#include "core/employees/pin.h"
#include "ui/base/passwordedit.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace stelmar::ui {

namespace {

// Turns letters to upper case as they are typed.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // The text is rewritten in place, then measured: exactly kPinMaxLength characters pass,
        // one more is refused. An empty field passes too, so the caller must check for it.
        input = normalizedPin(input);
        return input.size() > kPinMaxLength ? Invalid : Acceptable;
    }
};

QLineEdit* pinEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(kPinMaxLength);
    e->setValidator(new UpperCaseValidator(e));
    makePasswordEdit(e);
    return e;
}

} // namespace

TfrmAutoryzacjaPin::TfrmAutoryzacjaPin(db::Session& session, QWidget* parent) : TfrmDialog(session, parent)
{
    setObjectName(QStringLiteral("frmAutoryzacjaPin"));
    setWindowTitle(QStringLiteral("Autoryzacja PIN"));
    auto* form = new QFormLayout(frame());
    auto* label1 = new QLabel(QStringLiteral("Pin: "), frame());
    label1->setObjectName(QStringLiteral("Label1"));
    m_edPin = pinEdit(frame(), "edPin");
    form->addRow(label1, m_edPin);
    m_label2 = new QLabel(QStringLiteral("Powtórz PIN:"), frame());
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_edPin2 = pinEdit(frame(), "edPin2");
    form->addRow(m_label2, m_edPin2);
    okButton()->setDefault(true);
    resize(320, 160);
}

void TfrmAutoryzacjaPin::setRepeatVisible(bool visible)
{
    m_label2->setVisible(visible);
    m_edPin2->setVisible(visible);
}

bool TfrmAutoryzacjaPin::repeatVisible() const
{
    // isHidden() rather than isVisible(): a child of a dialog not yet shown is never visible, yet
    // setRepeatVisible(true) must already count here.
    return !m_edPin2->isHidden();
}

QString TfrmAutoryzacjaPin::pin() const
{
    return m_edPin->text();
}

bool TfrmAutoryzacjaPin::leavesEnterToControl(QWidget* control) const
{
    // Enter in a PIN field presses OK.
    return control == m_edPin || control == m_edPin2 || TfrmDialog::leavesEnterToControl(control);
}

void TfrmAutoryzacjaPin::firstShown()
{
    m_edPin->setFocus();
}

void TfrmAutoryzacjaPin::ok()
{
    // A mismatch returns without the base's ok(), so the dialog stays open with both texts kept.
    if (repeatVisible() && m_edPin->text() != m_edPin2->text()) {
        messages().warning(QStringLiteral("Powtórzony Pin nie jest taki sam jak wprowadzony Pin!"));
        return;
    }
    TfrmDialog::ok();
}

} // namespace stelmar::ui
