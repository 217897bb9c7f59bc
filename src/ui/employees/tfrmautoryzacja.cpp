#include "ui/employees/tfrmautoryzacja.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace stelmar::ui {

TfrmAutoryzacja::TfrmAutoryzacja(db::Session& session, QWidget* parent) : TfrmDialog(session, parent)
{
    setObjectName(QStringLiteral("frmAutoryzacja"));
    setWindowTitle(QStringLiteral("Autoryzacja"));
    auto* layout = new QHBoxLayout(frame());
    auto* picture = new QLabel(frame());
    picture->setObjectName(QStringLiteral("imgKarta"));
    picture->setPixmap(
        QIcon::fromTheme(QStringLiteral("contact-new"), QIcon::fromTheme(QStringLiteral("dialog-password")))
            .pixmap(64, 64));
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
    cancelButton()->setDefault(true);
    resize(360, 180);
}

} // namespace stelmar::ui
