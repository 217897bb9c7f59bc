#include "ui/exchange/tfrmodczytykolektora.h"

#include "core/app/messages.h"
#include "core/exchange/collectorexport.h"
#include "core/exchange/collectorreadings.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "ui/base/tdictionary.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace stelmar::ui {

using stelmar::exchange::ReviewRemark;
using stelmar::exchange::ReviewRow;

namespace {

const QColor kProblem(0xFF, 0xE4, 0xE1);

} // namespace

CollectorReviewModel::CollectorReviewModel(QList<ReviewRow>& rows, bool isReturn, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows), m_isReturn(isReturn)
{}

int CollectorReviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CollectorReviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CollectorReviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Kod:
        return QStringLiteral("Kod kreskowy");
    case Odczytow:
        return QStringLiteral("Odczytów");
    case Indeks:
        return QStringLiteral("Indeks");
    case Nazwa:
        return QStringLiteral("Nazwa");
    case Ilosc:
        return QStringLiteral("Ilość");
    case Dostepne:
        return QStringLiteral("Dostępne");
    case Uwagi:
        return QStringLiteral("Uwagi");
    case Zapisac:
        return QStringLiteral("Zapisać");
    default:
        return {};
    }
}

QVariant CollectorReviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ReviewRow& r = m_rows[index.row()];
    if (role == Qt::BackgroundRole)
        return r.remark == ReviewRemark::Ready ? QVariant() : QVariant(kProblem);
    if (role == Qt::FontRole && index.column() == Uwagi && r.remark != ReviewRemark::Ready) {
        QFont bold;
        bold.setBold(true); // seen on the selected row too, where the tint is not
        return bold;
    }
    if (role == Qt::CheckStateRole && index.column() == Zapisac)
        return r.save ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole &&
        (index.column() == Odczytow || index.column() == Ilosc || index.column() == Dostepne))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Kod:
        return r.barcode;
    case Odczytow:
        return r.readings;
    case Indeks:
        return r.index.trimmed();
    case Nazwa:
        return r.name;
    case Ilosc:
        return r.quantityValid || role == Qt::EditRole ? stelmar::exchange::plainNumber(r.quantity)
                                                       : QString();
    case Dostepne:
        return r.narzPk ? stelmar::exchange::plainNumber(r.available) : QString();
    case Uwagi:
        return stelmar::exchange::reviewRemarkText(r.remark);
    default:
        return {};
    }
}

Qt::ItemFlags CollectorReviewModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == Ilosc)
        f |= Qt::ItemIsEditable;
    if (index.column() == Zapisac && index.row() < m_rows.size() &&
        m_rows[index.row()].remark == ReviewRemark::Ready)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool CollectorReviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return false;
    if (index.column() == Zapisac && role == Qt::CheckStateRole)
        return setSave(index.row(), value.toInt() == Qt::Checked);
    if (index.column() != Ilosc || role != Qt::EditRole)
        return false;
    ReviewRow& r = m_rows[index.row()];
    const auto quantity = stelmar::exchange::readingQuantity(value.toString(), true);
    r.quantityValid = quantity.has_value();
    if (quantity)
        r.quantity = *quantity;
    rowsChanged();
    return true;
}

bool CollectorReviewModel::setSave(int row, bool save)
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].remark != ReviewRemark::Ready)
        return false;
    m_rows[row].operatorUnticked = !save;
    rowsChanged();
    return true;
}

void CollectorReviewModel::rowsChanged()
{
    stelmar::exchange::reviewRows(m_rows, m_isReturn);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

void CollectorReviewModel::removeReviewRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    rowsChanged();
}

TfrmOdczytyKolektora::TfrmOdczytyKolektora(db::Session& session, db::Transaction& transaction,
                                           const db::exchange::CollectorDocument& doc, QList<ReviewRow> rows,
                                           bool valueRecords, QWidget* parent)
    : BaseScreen(session, parent), m_tr(transaction), m_doc(doc), m_rows(std::move(rows)),
      m_valueRecords(valueRecords)
{
    setObjectName(QStringLiteral("frmOdczytyKolektora"));
    setWindowTitle(QStringLiteral("Odczyty z kolektora"));
    m_model = new CollectorReviewModel(m_rows, m_doc.isReturn(), this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grOdczyty"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                            QAbstractItemView::DoubleClicked);
    m_grid->setTabKeyNavigation(false); // Tab goes on to the buttons; the arrows move in the table
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(false);
    const int widths[] = {140, 75, 100, 260, 70, 80, 250, 70};
    for (int c = 0; c < CollectorReviewModel::ColumnCount; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->horizontalHeader()->setSectionResizeMode(CollectorReviewModel::Nazwa, QHeaderView::Stretch);
    m_grid->installEventFilter(this);
    m_dictNarz = new TDictionary(session, this, QStringLiteral("dictNarzKolektor"));
    m_dictNarz->DataSource = db::exchange::createCollectorToolPicker(m_tr, m_doc, this);
    m_dictNarz->Distription = m_doc.isReturn() ? QStringLiteral("Narzędzia wypożyczone pracownikowi")
                                               : QStringLiteral("Słownik narzędzi");

    m_lblPodsumowanie = new QLabel(this);
    m_lblPodsumowanie->setObjectName(QStringLiteral("lblPodsumowanie"));
    m_btnNarzedzie = new QPushButton(QStringLiteral("&Narzędzie"), this);
    m_btnNarzedzie->setObjectName(QStringLiteral("btnNarzedzie"));
    m_btnNarzedzie->setToolTip(QStringLiteral("Wybór narzędzia dla odczytu (F3)"));
    m_btnUsun = new QPushButton(QStringLiteral("&Usuń"), this);
    m_btnUsun->setObjectName(QStringLiteral("btnUsun"));
    m_btnUsun->setToolTip(QStringLiteral("Pominięcie odczytu (Delete)"));
    m_btnZapisz = new QPushButton(QStringLiteral("&Zapisz"), this);
    m_btnZapisz->setObjectName(QStringLiteral("btnZapisz"));
    m_btnAnuluj = new QPushButton(QStringLiteral("Anuluj"), this);
    m_btnAnuluj->setObjectName(QStringLiteral("btnAnuluj"));
    for (QPushButton* b : {m_btnNarzedzie, m_btnUsun, m_btnZapisz, m_btnAnuluj})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnNarzedzie);
    buttons->addWidget(m_btnUsun);
    buttons->addStretch();
    buttons->addWidget(m_btnZapisz);
    buttons->addWidget(m_btnAnuluj);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblPodsumowanie);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(1060, 520);

    connect(m_btnNarzedzie, &QPushButton::clicked, this, &TfrmOdczytyKolektora::pickTool);
    connect(m_btnUsun, &QPushButton::clicked, this, &TfrmOdczytyKolektora::removeRow);
    connect(m_btnZapisz, &QPushButton::clicked, this, &TfrmOdczytyKolektora::save);
    connect(m_btnAnuluj, &QPushButton::clicked, this, &TfrmOdczytyKolektora::reject);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TfrmOdczytyKolektora::updateSummary);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TfrmOdczytyKolektora::updateSummary);
    updateSummary();
    if (!m_rows.isEmpty())
        m_grid->setCurrentIndex(m_model->index(0, CollectorReviewModel::Ilosc));
    m_grid->setFocus();
}

bool TfrmOdczytyKolektora::leavesEnterToControl(QWidget* control) const
{
    return control == m_grid || BaseScreen::leavesEnterToControl(control);
}

int TfrmOdczytyKolektora::currentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TfrmOdczytyKolektora::updateSummary()
{
    int readings = 0;
    int problems = 0;
    int ticked = 0;
    for (const ReviewRow& r : m_rows) {
        readings += r.readings;
        problems += r.remark != ReviewRemark::Ready;
        ticked += r.save;
    }
    m_lblPodsumowanie->setText(QStringLiteral("Odczytów: %1, kodów: %2, do zapisu: %3, z uwagami: %4")
                                   .arg(readings)
                                   .arg(m_rows.size())
                                   .arg(ticked)
                                   .arg(problems));
    m_btnZapisz->setEnabled(ticked > 0);
}

void TfrmOdczytyKolektora::save()
{
    try {
        m_result = db::exchange::applyCollectorReview(m_tr, m_doc, m_rows, m_valueRecords);
    } catch (const db::DbError& e) {
        m_model->rowsChanged();
        messages().error(QStringLiteral("Nie udało się zapisać odczytów z kolektora:\n%1").arg(e.message()));
        return;
    }
    m_model->rowsChanged();
    if (!m_result.ok) {
        messages().warning(m_result.refusal);
        m_grid->setFocus();
        return;
    }
    accept();
}

void TfrmOdczytyKolektora::pickTool()
{
    const int row = currentRow();
    if (row < 0)
        return;
    try {
        db::Dataset* ds = m_dictNarz->DataSource;
        ds->isOpen() ? ds->refresh() : ds->open();
        if (!m_dictNarz->Execute() || ds->isEmpty())
            return;
        if (!db::exchange::setReviewTool(m_tr, m_doc, m_rows, row,
                                         ds->value(QStringLiteral("NARZ_PK")).toInt(), m_valueRecords))
            messages().warning(
                QStringLiteral("Wybranego narzędzia nie ma już w magazynie albo zostało zlikwidowane."));
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    m_model->rowsChanged();
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(row, CollectorReviewModel::Ilosc));
}

void TfrmOdczytyKolektora::removeRow()
{
    const int row = currentRow();
    if (row < 0)
        return;
    m_model->removeReviewRow(row);
    if (!m_rows.isEmpty())
        m_grid->setCurrentIndex(
            m_model->index(std::min<int>(row, int(m_rows.size()) - 1), CollectorReviewModel::Ilosc));
    m_grid->setFocus();
}

bool TfrmOdczytyKolektora::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reach the grid itself only while no cell is being edited (an editor has the focus then).
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int row = currentRow();
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!stelmar::exchange::hasProblems(m_rows)) {
                save();
            } else if (row >= 0 && !m_rows[row].narzPk) {
                pickTool();
            } else if (row >= 0) {
                const QModelIndex quantity = m_model->index(row, CollectorReviewModel::Ilosc);
                m_grid->setCurrentIndex(quantity);
                m_grid->edit(quantity);
            }
            return true;
        case Qt::Key_Space:
            if (row >= 0)
                m_model->setSave(row, !m_rows[row].save);
            return true;
        case Qt::Key_Delete:
            removeRow();
            return true;
        case Qt::Key_F3:
            pickTool();
            return true;
        default:
            break;
        }
    }
    return BaseScreen::eventFilter(watched, event);
}

} // namespace stelmar::ui
