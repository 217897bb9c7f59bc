#include "ui/documents/rentalcontractpage.h"

#include "core/app/messages.h"
#include "core/decimal.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "db/rental/rentalcharge.h"
#include "ui/base/tdictionary.h"
#include "ui/documents/documentlinescontroller.h"
#include "ui/documents/documentscreencontext.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace stelmar::ui {

namespace {

using State = db::Dataset::State;
using Kind = FormField::Kind;

const QString kNoDeposit = QStringLiteral("Pole kaucja jest puste!");

} // namespace

const QList<FormField>& RentalContractPage::fields()
{
    static const QList<FormField> fields = {
        {"NUMER_UMOWY", "Nr umowy  ", Kind::Number, "ebNrUmowy", "#0"},
        {"ZAMOWIENIE", "Zamówienie  ", Kind::Text, "ebZamowienie"},
        {"TRANSPORT", "Transport  ", Kind::Text, "ebTransport"},
        {"ODEBRAL", "Odbiorca  ", Kind::Text, "ebOdebral", "", "", "btnOdbiorca", "Odbiorca"},
        {"NR_DOKUMENTU", "Nr dokumentu  ", Kind::Text, "ebNrDokumentu"},
        {"UPOWAZNIENIE", "Upoważnienie  ", Kind::Text, "ebUpowaznienie"},
        {"KAUCJA", "Kaucja  ", Kind::Number, "ebKaucja", "#0.00"},
        {"SPOSOB_ZAP_PK", "Sposób zapłaty  ", Kind::Lookup, "cbSposobZap", "", "qrSposobZap"},
        {"TERMIN_ZAP", "Termin zapłaty  ", Kind::Date, "ebTerminZap"},
        {"MIEJSCE_UZYTKOWANIA", "Miejsce użytkowania  ", Kind::Text, "ebMiejsceUzytkowania"},
        {"NR_POLISY_UBEZP", "Nr polisy ubezpieczeniowej  ", Kind::Text, "ebNrPolisy"},
        {"UWAGI", "Uwagi  ", Kind::Memo, "ebUwagiUmowy"},
    };
    return fields;
}

RentalContractPage::RentalContractPage(DocumentScreenContext& context, QWidget* page,
                                       DocumentLinesController& lines, TDictionary* partyPicker)
    : QObject(page), m_ctx(context), m_lines(lines), m_partyPicker(partyPicker)
{
    build(page);
    buildPriceList();
    if (QPushButton* b = button(QStringLiteral("btnOdbiorca")))
        connect(b, &QPushButton::clicked, this, &RentalContractPage::pickReceiver);
    connect(m_cbCennik, &QComboBox::activated, this, &RentalContractPage::choosePriceList);
    m_lines.setLinePricing([this] { priceCurrentLine(); });
}

void RentalContractPage::build(QWidget* page)
{
    auto* form = new QFormLayout(page);
    form->setLabelAlignment(Qt::AlignRight);
    m_fields.build(fields(), m_ctx.ds().qrNajem_Umowy, {form}, [this](const QString& name) {
        return name == u"qrSposobZap" ? m_ctx.ds().qrSposobZap : nullptr;
    });
    FormFields::setReadOnly(control(QStringLiteral("NUMER_UMOWY")), true);
}

// "Cennik  " before the rental quantity, and the list's unit beside that quantity.
void RentalContractPage::buildPriceList()
{
    QFormLayout* form = m_lines.editorForm();
    QWidget* owner = form->parentWidget();
    m_cbCennik = new QComboBox(owner);
    m_cbCennik->setObjectName(QStringLiteral("cbCennik"));
    m_lblJednostkaNajmu = new QLabel(owner);
    m_lblJednostkaNajmu->setObjectName(QStringLiteral("lblJednostkaNajmu"));
    QWidget* rentalQuantity = m_lines.control(QStringLiteral("NAJEM_ILOSC"));
    int row = -1;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(rentalQuantity, &row, &role);
    const QFormLayout::TakeRowResult taken = form->takeRow(row);
    QWidget* rentalLabel = taken.labelItem->widget();
    delete taken.labelItem;
    delete taken.fieldItem;
    auto* quantityRow = new QHBoxLayout;
    quantityRow->addWidget(rentalQuantity);
    quantityRow->addWidget(m_lblJednostkaNajmu, 1);
    form->insertRow(row, rentalLabel, quantityRow);
    form->insertRow(row, QStringLiteral("Cennik  "), m_cbCennik);
    QWidget::setTabOrder(m_lines.control(QStringLiteral("ROZCHOD")), m_cbCennik);
    QWidget::setTabOrder(m_cbCennik, rentalQuantity);
    setFormRowShown(m_cbCennik, m_ctx.isRental());
    setFormRowShown(rentalQuantity, m_ctx.isRental());
}

void RentalContractPage::openLists()
{
    if (!m_ctx.isRental())
        return;
    m_ctx.ds().qrSposobZap->open();
    m_ctx.ds().qrNajem_Ceny->open();
    fillPriceLists();
}

void RentalContractPage::fillPriceLists()
{
    db::Dataset* lists = m_ctx.ds().qrNajem_Ceny;
    lists->fetchAll();
    m_cbCennik->clear();
    m_cbCennik->addItem(QStringLiteral(" "), QVariant());
    for (int r = 0; r < lists->rowCount(); ++r)
        m_cbCennik->addItem(lists->value(r, QStringLiteral("NAZWA")).toString(),
                            lists->value(r, QStringLiteral("NAJEM_CENY_PK")));
    setPriceList(m_priceList);
}

// The price list of the lines: shown in "Cennik  ", its unit beside "Ilość  ".
void RentalContractPage::setPriceList(const QVariant& najemCenyPk)
{
    const bool none = !najemCenyPk.isValid() || najemCenyPk.isNull();
    m_priceList = none ? QVariant() : QVariant(najemCenyPk.toInt());
    int index = 0;
    for (int i = 1; !none && i < m_cbCennik->count(); ++i)
        if (m_cbCennik->itemData(i).toInt() == m_priceList.toInt())
            index = i;
    m_cbCennik->setCurrentIndex(index);
    QString unit;
    db::Dataset* lists = m_ctx.ds().qrNajem_Ceny;
    for (int r = 0; !none && lists->isOpen() && r < lists->rowCount(); ++r)
        if (lists->value(r, QStringLiteral("NAJEM_CENY_PK")).toInt() == m_priceList.toInt())
            unit = lists->value(r, QStringLiteral("JEDNOSTKA")).toString();
    m_lblJednostkaNajmu->setText(unit);
}

void RentalContractPage::choosePriceList(int index)
{
    setPriceList(m_cbCennik->itemData(index));
    m_priceListDocument = m_ctx.ds().qrWyd->keyValue();
    priceCurrentLine();
}

void RentalContractPage::partyTaken(const db::documents::Party& party)
{
    if (!m_ctx.isRental())
        return;
    setPriceList(party.priceList);
    m_priceListDocument = m_ctx.ds().qrWyd->keyValue();
    priceCurrentLine();
}

void RentalContractPage::linesEntered()
{
    if (!m_ctx.isRental() || m_priceListDocument == m_ctx.ds().qrWyd->keyValue())
        return;
    try {
        const auto party = db::documents::findParty(
            m_ctx.transaction(), m_ctx.ds().qrWyd->value(QStringLiteral("KONT_PK")).toInt());
        setPriceList(party ? party->priceList : QVariant());
        m_priceListDocument = m_ctx.ds().qrWyd->keyValue();
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
    }
}

// Prices the current rental line from the price list of the lines by the charge rule
// (db::rental::chargeRentalLine): 0.00 first; the list's price and the list when the list prices
// the line's tool, otherwise the line keeps its own list. An empty deposit becomes 0; the
// line is posted (one still without a quantity stays being typed) and the lines are re-read.
void RentalContractPage::priceCurrentLine()
{
    db::Dataset* lines = m_ctx.ds().qrWydP;
    if (!m_ctx.isRental() || !m_ctx.linesEditable() || !lines->isOpen() ||
        (lines->isEmpty() && lines->state() != State::Insert))
        return;
    const int narzPk = lines->value(QStringLiteral("NARZ_PK")).toInt();
    if (narzPk == 0 || (lines->state() == State::Browse && !lines->edit()))
        return;
    try {
        const db::rental::RentalLineCharge charge = db::rental::chargeRentalLine(
            m_ctx.transaction(), m_priceList, narzPk, lines->value(QStringLiteral("NAJEM_CENY_PK")));
        lines->setValue(QStringLiteral("NAJEM_CENA"), QVariant::fromValue(charge.price));
        lines->setValue(QStringLiteral("NAJEM_CENY_PK"), charge.priceList);
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
        return;
    }
    db::Dataset* contract = m_ctx.ds().qrNajem_Umowy;
    try {
        if (!contract->isOpen() && m_ctx.ds().qrWyd->state() == State::Browse)
            contract->open(); // the contract of the saved document shown
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
    }
    if (contract->isOpen() && !contract->isEmpty() && contract->value(QStringLiteral("KAUCJA")).isNull()) {
        const bool pending = isEditing(contract);
        if (pending || contract->edit()) {
            contract->setValue(QStringLiteral("KAUCJA"), QVariant::fromValue(Decimal::fromInt(0)));
            if (!pending && !contract->post())
                m_ctx.messages().error(contract->lastErrorText());
        }
    }
    m_lines.takeQuantity();
}

// ---- The contract ------------------------------------------------------------------------------

bool RentalContractPage::ensureContract()
{
    if (!m_ctx.isRental())
        return true;
    db::Dataset* c = m_ctx.ds().qrNajem_Umowy;
    try {
        if (!c->isOpen())
            c->open();
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
        return false;
    }
    if (c->isEmpty() && c->insert()) {
        c->setValue(QStringLiteral("WYD_PK"), m_ctx.ds().qrWyd->keyValue());
        c->setValue(QStringLiteral("TERMIN_ZAP"), QDate::currentDate());
        if (c->value(QStringLiteral("KAUCJA")).isNull())
            c->setValue(QStringLiteral("KAUCJA"), QVariant::fromValue(Decimal::fromInt(0)));
    }
    return postContract();
}

bool RentalContractPage::postContract()
{
    db::Dataset* c = m_ctx.ds().qrNajem_Umowy;
    if (!m_ctx.isRental() || !isEditing(c))
        return true;
    c->takePendingInput();
    if (c->value(QStringLiteral("KAUCJA")).isNull()) {
        m_ctx.messages().warning(kNoDeposit);
        emit contractPageRequested();
        if (QWidget* deposit = control(QStringLiteral("KAUCJA")))
            deposit->setFocus();
        return false;
    }
    if (c->value(QStringLiteral("TERMIN_ZAP")).isNull())
        c->setValue(QStringLiteral("TERMIN_ZAP"), QDate::currentDate());
    if (!c->post()) {
        m_ctx.messages().error(c->lastErrorText());
        return false;
    }
    return true;
}

void RentalContractPage::entered()
{
    if (!m_ctx.isRental())
        return;
    db::Dataset* c = m_ctx.ds().qrNajem_Umowy;
    if (c->state() == State::Browse && !c->isEmpty() && m_ctx.headerEditable())
        c->edit();
    if (QWidget* w = control(QStringLiteral("ZAMOWIENIE")))
        w->setFocus();
}

void RentalContractPage::cancelPending()
{
    if (isEditing(m_ctx.ds().qrNajem_Umowy))
        m_ctx.ds().qrNajem_Umowy->cancel();
}

void RentalContractPage::updateControls()
{
    if (QPushButton* b = button(QStringLiteral("btnOdbiorca")))
        b->setVisible(m_ctx.headerEditable());
    m_cbCennik->setEnabled(m_ctx.linesEditable());
}

void RentalContractPage::pickReceiver()
{
    if (!m_partyPicker->Execute())
        return;
    db::Dataset* c = m_ctx.ds().qrNajem_Umowy;
    if (c->state() == State::Browse && !c->isEmpty())
        c->edit();
    c->setValue(QStringLiteral("ODEBRAL"), m_ctx.ds().qrKont->value(QStringLiteral("NAZWA")));
    if (QWidget* w = control(QStringLiteral("NR_DOKUMENTU")))
        w->setFocus();
}

} // namespace stelmar::ui
