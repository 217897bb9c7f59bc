/*
 * Lays out the wait for a badge: a picture drawn in code, the prompt and a single cancel button.
 * The constructor builds it all and hides OK, so accept() called from outside is how a read code
 * ends the dialog. resizeEvent() keeps the remaining button centred when the width changes.
 */
#include "ui/employees/tfrmautoryzacja.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace stelmar::ui {

namespace {

// An identification card held up: the picture at the left of the wait.
QPixmap badgePicture()
{
    QPixmap pixmap(64, 64);
    // A new pixmap has undefined content, so the area around the card must be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 2));
    p.setBrush(QColor(0xF5, 0xF0, 0xD8));
    p.drawRoundedRect(QRectF(4, 14, 56, 38), 5, 5);
    p.setBrush(QColor(0x80, 0x80, 0x00));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(10, 22, 14, 14));
    p.drawRect(QRectF(30, 24, 24, 3));
    p.drawRect(QRectF(30, 31, 18, 3));
    p.drawRect(QRectF(10, 41, 44, 4));
    return pixmap;
}

} // namespace

TfrmAutoryzacja::TfrmAutoryzacja(db::Session& session, QWidget* parent) : TfrmDialog(session, parent)
{
    setObjectName(QStringLiteral("frmAutoryzacja"));
    setWindowTitle(QStringLiteral("Autoryzacja"));
    auto* layout = new QHBoxLayout(frame());
    auto* picture = new QLabel(frame());
    picture->setObjectName(QStringLiteral("imgKarta"));
    picture->setPixmap(badgePicture());
    picture->setFixedSize(72, 72);
    layout->addWidget(picture, 0, Qt::AlignVCenter);
    m_lblTekst = new QLabel(QStringLiteral("Odczytaj kartę identyfikacyjną"), frame());
    m_lblTekst->setObjectName(QStringLiteral("lblTekst"));
    m_lblTekst->setAlignment(Qt::AlignCenter);
    m_lblTekst->setWordWrap(true);
    QFont font = m_lblTekst->font();
    font.setPixelSize(16);
    m_lblTekst->setFont(font);
    QPalette palette = m_lblTekst->palette();
    palette.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x00)); // olive
    m_lblTekst->setPalette(palette);
    layout->addWidget(m_lblTekst, 1);
    okButton()->hide();
    // With OK hidden, Enter belongs to the button that is left.
    cancelButton()->setDefault(true);
    resize(360, 180);
}

void TfrmAutoryzacja::resizeEvent(QResizeEvent* event)
{
    // The base goes first, so the x set below has the last word; y stays as the base left it. At a
    // width of 360 a button 80 wide lands at (360 - 80) / 2 = 140.
    TfrmDialog::resizeEvent(event);
    // "Anuluj" alone, in the middle.
    QPushButton* b = cancelButton();
    b->move((width() - b->width()) / 2, b->y());
}

} // namespace stelmar::ui
