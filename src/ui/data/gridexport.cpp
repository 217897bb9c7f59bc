#include "ui/data/gridexport.h"

#include "core/app/messages.h"
#include "print/printerror.h"
#include "print/xlsxexport.h"
#include "ui/data/datagrid.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>

namespace stelmar::ui {

namespace {

// The same reference serves to read the function and to replace it. While it is empty,
// askExportGridToXlsx() falls back to the file dialog.
SavePathChooser& chooser()
{
    static SavePathChooser c;
    return c;
}

// Makes a title usable as a file name, without the ending. " Stan: A/B " is trimmed, becomes
// "Stan__A_B" and then "Stan_A_B"; a blank title gives "eksport".
QString fileNameFrom(const QString& title)
{
    QString name = title.trimmed();
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar& ch : name)
        if (forbidden.contains(ch) || ch.isSpace())
            ch = u'_';
    // One pass halves a longer run (four underscores become two), so it repeats until no two stand
    // together.
    while (name.contains(QStringLiteral("__")))
        name.replace(QStringLiteral("__"), QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("eksport") : name;
}

} // namespace

void setSavePathChooser(SavePathChooser c)
{
    chooser() = std::move(c);
}

QString exportEntryText()
{
    return QStringLiteral("Eksport do Excela…");
}

void addExportEntry(DataGrid* grid, const QString& title, const QString& directory, Messages& messages)
{
    // The object name marks a grid that already has the entry, so a second call adds nothing.
    if (!grid || grid->findChild<QAction*>(QStringLiteral("actEksportXlsx")))
        return;
    auto* action = new QAction(exportEntryText(), grid);
    action->setObjectName(QStringLiteral("actEksportXlsx"));
    grid->addAction(action);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    QPointer<DataGrid> g(grid);
    // `messages` is held by reference and must outlive the grid; the title and directory are
    // copies.
    QObject::connect(action, &QAction::triggered, grid, [g, title, directory, &messages] {
        if (!g || !g->dataset() || !g->dataset()->isOpen())
            return;
        askExportGridToXlsx(g, fileNameFrom(title) + QStringLiteral(".xlsx"), directory, messages,
                            g->window());
    });
}

GridTable gridTable(DataGrid* grid)
{
    GridTable table;
    db::Dataset* ds = grid ? grid->dataset() : nullptr;
    if (!ds)
        return table;
    const DatasetModel* model = grid->datasetModel();
    const QHeaderView* header = grid->horizontalHeader();
    QList<int> columns; // dataset column indexes, in the order shown
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || grid->isColumnHidden(logical) || header->isSectionHidden(logical))
            continue;
        // A column unknown to the dataset is left out before its title is added, which keeps
        // titles and values in step.
        const int c = ds->columnIndex(grid->fieldName(logical));
        if (c < 0)
            continue;
        columns << c;
        table.titles << model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    // Has to precede the loop, which runs to rowCount().
    if (ds->isOpen())
        ds->fetchAll();
    for (int row = 0; row < ds->rowCount(); ++row) {
        QVariantList values;
        values.reserve(columns.size());
        for (int c : columns)
            values << ds->value(row, c);
        table.rows << values;
    }
    return table;
}

void exportGridToXlsx(DataGrid* grid, const QString& path, const QString& sheetName)
{
    const GridTable table = gridTable(grid);
    print::exportXlsx(path, table.titles, table.rows, sheetName);
}

namespace {

// Asks where to save (the proposed name in `directory`) and writes the file with `write`; the path
// written, or empty when the operator gave up or writing failed (shown).
QString askAndWrite(const QString& proposedName, const QString& directory, Messages& messages,
                    QWidget* parent, const std::function<void(const QString&)>& write)
{
    const QString proposed = QDir(directory).filePath(print::proposedXlsxName(proposedName));
    QString path = chooser()
                       ? chooser()(parent, proposed)
                       : QFileDialog::getSaveFileName(parent, QStringLiteral("Eksport do arkusza"), proposed,
                                                      QStringLiteral("Arkusz Excel (*.xlsx)"));
    if (path.isEmpty())
        return {};
    path = print::proposedXlsxName(path);
    try {
        write(path);
    } catch (const print::PrintError& e) {
        messages.error(e.message());
        return {};
    }
    return path;
}

} // namespace

QString askExportGridToXlsx(DataGrid* grid, const QString& proposedName, const QString& directory,
                            Messages& messages, QWidget* parent)
{
    return askAndWrite(proposedName, directory, messages, parent,
                       [grid](const QString& path) { exportGridToXlsx(grid, path); });
}

QString askExportTableToXlsx(const QStringList& titles, const QList<QVariantList>& rows,
                             const QString& proposedName, const QString& directory, Messages& messages,
                             QWidget* parent)
{
    return askAndWrite(proposedName, directory, messages, parent,
                       [&](const QString& path) { print::exportXlsx(path, titles, rows); });
}

} // namespace stelmar::ui
