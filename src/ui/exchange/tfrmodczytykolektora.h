#pragma once

#include "core/exchange/collectorreview.h"
#include "db/exchange/collectorimport.h"
#include "ui/base/basescreen.h"

#include <QAbstractTableModel>
#include <QList>

class QLabel;
class QPushButton;
class QTableView;

namespace stelmar::db {
class Transaction;
}

namespace stelmar::ui {

class TDictionary;

// The rows of the review as a table: one per barcode, "Ilość" editable, "Zapisać" a check box.
class CollectorReviewModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Kod, Odczytow, Indeks, Nazwa, Ilosc, Dostepne, Uwagi, Zapisac, ColumnCount };

    CollectorReviewModel(QList<stelmar::exchange::ReviewRow>& rows, bool isReturn, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // After the rows changed outside the model (a tool picked, re-checked by the database).
    void rowsChanged();
    void removeReviewRow(int row);
    // Ticks or unticks a row that can be saved; false for a row with a problem.
    bool setSave(int row, bool save);

private:
    QList<stelmar::exchange::ReviewRow>& m_rows;
    bool m_isReturn;
};

// "Odczyty z kolektora": everything the collector brought, before anything is saved. The
// operator fixes what has a problem ("Narzędzie" picks the tool of a row, the quantity can be
// lowered, "Usuń" drops a row), unticks what he does not want, and "Zapisz" applies the ticked rows
// to the open document (db::exchange::applyCollectorReview, under a savepoint of its transaction).
// A refusal (stock taken meanwhile) leaves the table open, re-checked. "Anuluj" saves nothing.
// Keyboard: Enter on a table without problems is "Zapisz" (with problems: "Narzędzie" on a row
// without a tool, else the quantity is edited), typing a number edits "Ilość", Space ticks,
// Delete is "Usuń", Esc is "Anuluj".
class TfrmOdczytyKolektora : public BaseScreen
{
    Q_OBJECT

public:
    TfrmOdczytyKolektora(db::Session& session, db::Transaction& transaction,
                         const db::exchange::CollectorDocument& doc, QList<stelmar::exchange::ReviewRow> rows,
                         bool valueRecords, QWidget* parent = nullptr);

    const QList<stelmar::exchange::ReviewRow>& rows() const { return m_rows; }
    const db::exchange::CollectorApplyResult& result() const { return m_result; }
    QTableView* grid() const { return m_grid; }
    CollectorReviewModel* model() const { return m_model; }
    TDictionary* toolPicker() const { return m_dictNarz; }
    QPushButton* saveButton() const { return m_btnZapisz; }

    bool leavesEnterToControl(QWidget* control) const override;

public slots:
    void save();
    void pickTool();
    void removeRow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateSummary();
    int currentRow() const;

    db::Transaction& m_tr;
    db::exchange::CollectorDocument m_doc;
    QList<stelmar::exchange::ReviewRow> m_rows;
    bool m_valueRecords;
    db::exchange::CollectorApplyResult m_result;
    CollectorReviewModel* m_model;
    QTableView* m_grid;
    QLabel* m_lblPodsumowanie;
    QPushButton* m_btnNarzedzie;
    QPushButton* m_btnUsun;
    QPushButton* m_btnZapisz;
    QPushButton* m_btnAnuluj;
    TDictionary* m_dictNarz;
};

} // namespace stelmar::ui
