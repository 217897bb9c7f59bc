/*
 * Places a frame and two buttons by hand instead of through a Qt layout: the constructor creates
 * them, and placeButtons works out their positions from the window size, once at construction and
 * again on every resize. The OK button is connected to a virtual slot, so a derived screen's
 * override runs on the click.
 */
#include "ui/base/tfrmdialog.h"

#include <QFrame>
#include <QPushButton>

namespace stelmar::ui {

namespace {
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
} // namespace

TfrmDialog::TfrmDialog(db::Session& session, QWidget* parent) : BaseScreen(session, parent)
{
    m_bvlFrame = new QFrame(this);
    m_bvlFrame->setObjectName(QStringLiteral("bvlFrame"));
    m_bvlFrame->setFrameShape(QFrame::Box);
    m_bvlFrame->setFrameShadow(QFrame::Sunken);
    m_btnOK = new QPushButton(QStringLiteral("OK"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnAnuluj = new QPushButton(QStringLiteral("Anuluj"), this);
    m_btnAnuluj->setObjectName(QStringLiteral("btnAnuluj"));
    for (QPushButton* b : {m_btnOK, m_btnAnuluj}) {
        b->setAutoDefault(false);
        b->resize(kButtonWidth, kButtonHeight);
    }
    connect(m_btnOK, &QPushButton::clicked, this, &TfrmDialog::ok);
    connect(m_btnAnuluj, &QPushButton::clicked, this, &TfrmDialog::reject);
    resize(400, 300);
    // A resize before the first show delivers no resize event yet, so the first positions are set
    // here.
    placeButtons();
}

void TfrmDialog::ok()
{
    accept();
}

void TfrmDialog::placeButtons()
{
    // At 400 x 300 the buttons start at y 235 and the frame is 382 x 220, ending 10 pixels above
    // them. The frame height is read from btnOK, so that button has to be moved first.
    const int top = height() - 65;
    m_btnOK->move(okButtonLeft(width()), top);
    m_btnAnuluj->move(cancelButtonLeft(width()), top);
    m_bvlFrame->setGeometry(5, 5, width() - 18, m_btnOK->y() - 15);
}

void TfrmDialog::resizeEvent(QResizeEvent* event)
{
    BaseScreen::resizeEvent(event);
    placeButtons();
}

} // namespace stelmar::ui
