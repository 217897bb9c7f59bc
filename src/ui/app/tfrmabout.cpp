/*
 * Shows the About box: product, maker, database server and path, and links to the web page and
 * support mail if the installation has them. The addresses come from helpWebPageUrl() and
 * supportMailUrl(), where an empty URL means that the link is left out. The logo opens the same
 * web page as the link, by way of an event filter.
 */
#include "ui/app/tfrmabout.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

// Builds a label whose link opens in the desktop's browser or mail program, by mouse or keyboard.
QLabel* link(const QUrl& url, const QString& shown, const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::RichText);
    // Both texts are escaped because they land in HTML: an "&" in the address becomes "&amp;", and
    // a quote cannot end the attribute. The two-argument arg() fills both places in one pass, so
    // percent codes in the address, such as "%20", are not taken for placeholders.
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), shown.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setOpenExternalLinks(true);
    return label;
}

} // namespace

TFrmAbout::TFrmAbout(const InstallationInfo& installation, const db::ConnectionParams& database,
                     QWidget* parent)
    : QDialog(parent), m_installation(installation)
{
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("O programie ..."));

    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("imgLogo"));
    // The style's computer icon stands in when the theme has no such icon.
    m_logo->setPixmap(QIcon::fromTheme(QStringLiteral("applications-engineering"),
                                       style()->standardIcon(QStyle::SP_ComputerIcon))
                          .pixmap(64, 64));
    m_logo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // Without a web page the logo gets neither the hand cursor nor the filter, so it does not look
    // clickable.
    if (!helpWebPageUrl(m_installation).isEmpty()) {
        m_logo->setCursor(Qt::PointingHandCursor);
        m_logo->installEventFilter(this);
    }

    auto* product = new QLabel(QStringLiteral("Kirvano"), this);
    product->setObjectName(QStringLiteral("lblProdukt"));
    QFont big = product->font();
    // Relative to the user's font: 10 points become 16.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    product->setFont(big);
    auto* description = new QLabel(QStringLiteral("Gospodarka narzędziowa"), this);
    auto* maker = new QLabel(m_installation.maker, this);
    maker->setObjectName(QStringLiteral("lblProducent"));
    maker->setVisible(!m_installation.maker.isEmpty());

    auto* server = new QLabel(QStringLiteral("Serwer : ") + database.server, this);
    server->setObjectName(QStringLiteral("lblSerwer"));
    auto* path = new QLabel(QStringLiteral("Scieżka: ") + database.path, this);
    path->setObjectName(QStringLiteral("lblSciezka"));
    // Lets the user mark and copy the path.
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* text = new QVBoxLayout;
    text->addWidget(product);
    text->addWidget(description);
    text->addWidget(maker);
    text->addSpacing(8);
    text->addWidget(server);
    text->addWidget(path);
    const QUrl web = helpWebPageUrl(m_installation);
    if (!web.isEmpty())
        text->addWidget(link(web, m_installation.webPage.trimmed(), "lblWww", this));
    const QUrl mail = supportMailUrl(m_installation);
    if (!mail.isEmpty())
        text->addWidget(link(mail, m_installation.supportEmail.trimmed(), "lblEmail", this));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_logo, 0, 0);
    grid->addLayout(text, 0, 1);
    // The buttons span both columns, and the stretch below gives spare width to the text and not
    // to the logo.
    grid->addWidget(buttons, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(16);
    setMinimumWidth(420);
}

// QLabel has no click signal, so the logo's mouse release is caught here. The type is tested
// before the cast, which holds only for mouse events. True marks the event as handled; the rest
// goes to the base class.
bool TFrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_logo && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        openWebPage();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmAbout::openWebPage()
{
    // Checked again here, so a call without a configured page does nothing.
    const QUrl url = helpWebPageUrl(m_installation);
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}

} // namespace stelmar::ui
