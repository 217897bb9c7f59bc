/*
 * Lays out a full-width panel over a bottom strip with OK and Cancel, without a Qt layout. The
 * constructor and each resize go through placeButtons, which derives all three positions from the
 * current window size.
 */
#include "ui/base/tfrmformatka.h"

#include <QPushButton>

namespace stelmar::ui {

TfrmFormatka::TfrmFormatka(db::Session& session, QWidget* parent) : BaseScreen(session, parent)
{
    m_pnlMain = new QWidget(this);
    m_pnlMain->setObjectName(QStringLiteral("pnlMain"));
    m_btnOK = new QPushButton(QStringLiteral("OK"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel = new QPushButton(QStringLiteral("Anuluj"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {m_btnOK, m_btnCancel}) {
        // Qt makes push buttons in a dialog auto-default, and Enter would then click one of them.
        b->setAutoDefault(false);
        b->resize(75, 25);
    }
    connect(m_btnOK, &QPushButton::clicked, this, &TfrmFormatka::ok);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmFormatka::reject);
    resize(500, 400);
    placeButtons();
}

void TfrmFormatka::ok()
{
    accept();
}

void TfrmFormatka::placeButtons()
{
    // At 500 x 400 the buttons start at 400 - 45 + 10 = 365 and end at 390, while the panel is 355
    // high.
    const int top = height() - kBottomStrip + 10;
    m_btnOK->move(okButtonLeft(width()), top);
    m_btnCancel->move(cancelButtonLeft(width()), top);
    m_pnlMain->setGeometry(0, 0, width(), height() - kBottomStrip);
}

void TfrmFormatka::resizeEvent(QResizeEvent* event)
{
    BaseScreen::resizeEvent(event);
    placeButtons();
}

} // namespace stelmar::ui
