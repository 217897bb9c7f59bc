#include "ui/invoicing/correctionpage.h"

#include "core/format.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

using invoicing::CorrectionKind;

QString shown(const Decimal& value, CorrectionKind kind)
{
    return formatNumber(value, kind == CorrectionKind::Quantity ? u"#0.###" : u"#0.00##");
}

} // namespace

CorrectionModel::CorrectionModel(QObject* parent) : QAbstractTableModel(parent) {}

void CorrectionModel::setRecords(CorrectionKind kind, const QList<db::invoicing::StoredLine>& lines,
                                 const QList<invoicing::TWartosc>& records)
{
    beginResetModel();
    m_kind = kind;
    m_lines = lines;
    m_records = records;
    endResetModel();
}

void CorrectionModel::clear()
{
    beginResetModel();
    m_kind.reset();
    m_lines.clear();
    m_records.clear();
    endResetModel();
}

void CorrectionModel::setJest(int row, const Decimal& jest)
{
    if (row < 0 || row >= m_records.size())
        return;
    m_records[row].jest = jest;
    emit dataChanged(index(row, PowinnoByc), index(row, PowinnoByc));
}

int CorrectionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

int CorrectionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CorrectionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_records.size() || !m_kind)
        return {};
    const invoicing::TWartosc& w = m_records[index.row()];
    const db::invoicing::StoredLine& l = m_lines.value(index.row());
    if (role == Qt::TextAlignmentRole)
        return index.column() >= Ilosc && index.column() != Stawka
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant();
    if (role == Qt::FontRole && index.column() == PowinnoByc && w.jest < w.bylo) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Indeks:
        return l.indeks;
    case Nazwa:
        return l.nazwa;
    case Ilosc:
        return formatNumber(w.ilosc, u"#0.###");
    case Cena:
        return formatNumber(w.cena, u"#0.00##");
    case Bonifikata:
        return formatNumber(w.bonifikata, u"#0.##");
    case Stawka:
        return invoicing::rateLabel(w.rate);
    case Bylo:
        return shown(w.bylo, *m_kind);
    case PowinnoByc:
        return shown(w.jest, *m_kind);
    }
    return {};
}

QVariant CorrectionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* titles[] = {"Indeks",     "Nazwa",      "Ilość", "Cena",
                                   "Bonifikata", "Stawka vat", "Było",  "Powinno być"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QString();
}

CorrectionPage::CorrectionPage(QWidget* parent) : QWidget(parent), m_model(new CorrectionModel(this))
{
    setObjectName(QStringLiteral("tsKorekta"));
    auto* layout = new QVBoxLayout(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grFakturyKorPoz"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setSectionResizeMode(CorrectionModel::Nazwa, QHeaderView::Stretch);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid, 1);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    m_edBylo = new QLineEdit(this);
    m_edBylo->setObjectName(QStringLiteral("edBylo"));
    m_edBylo->setReadOnly(true);
    m_edBylo->setFocusPolicy(Qt::NoFocus);
    m_edPowinno = new QLineEdit(this);
    m_edPowinno->setObjectName(QStringLiteral("edPowinnoByc"));
    m_edPowinno->installEventFilter(this);
    m_edBylo->setMaximumWidth(160);
    m_edPowinno->setMaximumWidth(160);
    form->addRow(QStringLiteral("Było"), m_edBylo);
    form->addRow(QStringLiteral("Powinno być"), m_edPowinno);
    m_lblZmiana = new QLabel(this);
    m_lblZmiana->setObjectName(QStringLiteral("lblZmiana"));
    form->addRow(QStringLiteral("Zmiana"), m_lblZmiana);
    layout->addLayout(form);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &CorrectionPage::rowChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model->rowCount() > 0)
            m_grid->setCurrentIndex(m_model->index(0, CorrectionModel::PowinnoByc));
        rowChanged();
        showChange();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, &CorrectionPage::showChange);
    connect(m_edPowinno, &QLineEdit::textEdited, this, &CorrectionPage::edited);
}

void CorrectionPage::setReadOnly(bool readOnly)
{
    m_edPowinno->setReadOnly(readOnly);
}

void CorrectionPage::focusNewValue()
{
    m_edPowinno->setFocus();
    m_edPowinno->selectAll();
}

void CorrectionPage::showChange()
{
    if (!m_model->kind() || m_model->records().isEmpty()) {
        m_lblZmiana->clear();
        return;
    }
    try {
        const invoicing::StoredTotals t = invoicing::correctionTotals(*m_model->kind(), m_model->records());
        m_lblZmiana->setText(QStringLiteral("netto %1 zł, VAT %2 zł, brutto %3 zł")
                                 .arg(formatNumber(invoicing::shownAmount(t.netto), u"#,##0.00"),
                                      formatNumber(invoicing::shownAmount(t.vat), u"#,##0.00"),
                                      formatNumber(invoicing::shownAmount(t.brutto), u"#,##0.00")));
    } catch (const invoicing::AmountOutOfRange& e) {
        m_lblZmiana->setText(e.text());
    }
}

void CorrectionPage::rowChanged()
{
    const int row = m_grid->currentIndex().row();
    m_loading = true;
    if (row < 0 || row >= m_model->records().size() || !m_model->kind()) {
        m_edBylo->clear();
        m_edPowinno->clear();
    } else {
        const invoicing::TWartosc& w = m_model->records()[row];
        m_edBylo->setText(shown(w.bylo, *m_model->kind()));
        m_edPowinno->setText(shown(w.jest, *m_model->kind()));
    }
    m_accepted = m_edPowinno->text();
    m_loading = false;
}

void CorrectionPage::edited(const QString& text)
{
    const int row = m_grid->currentIndex().row();
    if (m_loading || row < 0 || row >= m_model->records().size() || !m_model->kind())
        return;
    const invoicing::TWartosc& w = m_model->records()[row];
    QString t = text.trimmed();
    if (t.contains(u'-')) {
        // A minus sign makes it 0.
        t = QStringLiteral("0");
        m_edPowinno->setText(t);
    }
    if (t.isEmpty())
        return; // taken when the field is left
    const auto value = Decimal::fromString(t);
    if (!value)
        return; // a half-typed number ("1,"), judged when the field is left
    if (*value > w.bylo) {
        // Above "Było": undone at once.
        m_edPowinno->setText(m_accepted);
        return;
    }
    m_accepted = m_edPowinno->text();
    if (invoicing::newValueRefusal(*m_model->kind(), w.bylo, *value).isEmpty())
        m_model->setJest(row, *value);
}

bool CorrectionPage::takeValue()
{
    const int row = m_grid->currentIndex().row();
    if (row < 0 || row >= m_model->records().size() || !m_model->kind())
        return true;
    const invoicing::TWartosc& w = m_model->records()[row];
    const QString t = m_edPowinno->text().trimmed();
    const auto value = t.isEmpty() ? std::optional<Decimal>(w.bylo) : Decimal::fromString(t);
    if (!value) {
        emit refused(QStringLiteral("Nieprawidłowa liczba: %1").arg(t));
        return false;
    }
    if (const QString refusal = invoicing::newValueRefusal(*m_model->kind(), w.bylo, *value);
        !refusal.isEmpty()) {
        emit refused(refusal);
        return false;
    }
    m_model->setJest(row, *value);
    return true;
}

bool CorrectionPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edPowinno && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Down ||
            key->key() == Qt::Key_Up) {
            if (!takeValue()) {
                focusNewValue();
                return true;
            }
            // Enter and Down go to the next line, Up to the one before.
            const int row = m_grid->currentIndex().row();
            const int next = key->key() == Qt::Key_Up ? row - 1 : row + 1;
            if (next >= 0 && next < m_model->rowCount())
                m_grid->setCurrentIndex(m_model->index(next, CorrectionModel::PowinnoByc));
            focusNewValue();
            return true;
        }
    }
    if (watched == m_edPowinno && event->type() == QEvent::FocusOut && !m_edPowinno->isReadOnly()) {
        // A value that cannot stand is put back to the one the record holds.
        const int row = m_grid->currentIndex().row();
        if (row >= 0 && row < m_model->records().size() && m_model->kind()) {
            const QString t = m_edPowinno->text().trimmed();
            const auto value = Decimal::fromString(t);
            const invoicing::TWartosc& w = m_model->records()[row];
            if (!value || !invoicing::newValueRefusal(*m_model->kind(), w.bylo, *value).isEmpty())
                rowChanged();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace stelmar::ui
