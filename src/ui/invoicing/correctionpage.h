#pragma once

#include "core/invoicing/correction.h"
#include "db/invoicing/invoices.h"

#include <QAbstractTableModel>
#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QTableView;

namespace stelmar::ui {

// The lines of the corrected invoice as they stand, with "Było" and "Powinno być" of each.
class CorrectionModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Indeks, Nazwa, Ilosc, Cena, Bonifikata, Stawka, Bylo, PowinnoByc, ColumnCount };
    explicit CorrectionModel(QObject* parent = nullptr);

    void setRecords(invoicing::CorrectionKind kind, const QList<db::invoicing::StoredLine>& lines,
                    const QList<invoicing::TWartosc>& records);
    void clear();
    const QList<invoicing::TWartosc>& records() const { return m_records; }
    std::optional<invoicing::CorrectionKind> kind() const { return m_kind; }
    void setJest(int row, const Decimal& jest);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::optional<invoicing::CorrectionKind> m_kind;
    QList<db::invoicing::StoredLine> m_lines;
    QList<invoicing::TWartosc> m_records;
};

// "Pozycje faktury korygującej": the grid of the corrected invoice's lines, "Było" (read only) and
// "Powinno być" of the current line. What is typed goes into the current record at once; a value
// above "Było" is undone at once, a minus sign makes it 0, more decimals than the kind allows are
// refused with a message when the field is left by Enter.
class CorrectionPage : public QWidget
{
    Q_OBJECT

public:
    explicit CorrectionPage(QWidget* parent = nullptr);

    CorrectionModel* model() const { return m_model; }
    QTableView* grid() const { return m_grid; }
    QLineEdit* byloEdit() const { return m_edBylo; }
    QLineEdit* newValueEdit() const { return m_edPowinno; }
    // The change the correction makes as it would be stored (net and gross), kept current.
    QLabel* changeLabel() const { return m_lblZmiana; }
    void setReadOnly(bool readOnly);
    // Puts the focus into "Powinno być" of the current line.
    void focusNewValue();
    // Takes "Powinno być" as the field shows it into the current line's record, as Enter does (an
    // empty field: "Było"); false, with `refused` emitted, when the value cannot stand.
    bool takeValue();

signals:
    // A refusal to show (the screen shows it through its Messages).
    void refused(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rowChanged();
    void showChange();
    void edited(const QString& text);

    CorrectionModel* m_model;
    QTableView* m_grid;
    QLineEdit* m_edBylo;
    QLineEdit* m_edPowinno;
    QLabel* m_lblZmiana;
    QString m_accepted; // the last text accepted in "Powinno być"
    bool m_loading = false;
};

} // namespace stelmar::ui
