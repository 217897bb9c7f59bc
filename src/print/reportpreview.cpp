/*
 * Shows a rendered report in a dialog and lets the operator page, zoom, search, print it or save
 * it as PDF. The pages are never stored here: the preview widget asks for painting and the shared
 * RenderedReport paints onto whichever printer it is handed. The preview widget holds the current
 * page; the spin box mirrors it and also drives it, so updates in that direction are silenced.
 * Page numbers are 1-based in this class but 0-based in what findText returns.
 */
#include "print/reportpreview.h"

#include "print/printerror.h"
#include "print/reportrenderer.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace stelmar::print {

namespace {
// Title bar and borders a window manager adds around the window.
constexpr int kFrameAllowance = 40;
} // namespace

ReportPreview::ReportPreview(std::shared_ptr<const RenderedReport> report, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setWindowTitle(QStringLiteral("Podgląd wydruku - %1").arg(m_report->title()));
    m_printer->setFullPage(true);
    // The paper layout has no margins because the report paints them itself; using pageLayout here
    // would shift the pages by the margins a second time.
    m_printer->setPageLayout(m_report->paperLayout());

    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { m_report->print(*printer); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updatePageBox);

    auto* bar = new QToolBar(this);
    bar->addAction(QStringLiteral("Drukuj"), this, &ReportPreview::printReport);
    bar->addAction(QStringLiteral("Zapisz PDF"), this, &ReportPreview::askSaveAsPdf);
    bar->addSeparator();
    // The lambdas drop the checked flag of the triggered signal, which a direct connection would
    // pass on as the zoom factor.
    bar->addAction(QStringLiteral("Powiększ"), m_preview, [this] { m_preview->zoomIn(); });
    bar->addAction(QStringLiteral("Pomniejsz"), m_preview, [this] { m_preview->zoomOut(); });
    bar->addAction(QStringLiteral("Cała strona"), m_preview, &QPrintPreviewWidget::fitInView);
    bar->addAction(QStringLiteral("Szerokość"), m_preview, &QPrintPreviewWidget::fitToWidth);
    bar->addSeparator();
    bar->addAction(QStringLiteral("<<"), this, [this] { setCurrentPage(1); });
    // Stepping before page 1 needs no check here, as setCurrentPage clamps 0 back to 1.
    bar->addAction(QStringLiteral("<"), this, [this] { setCurrentPage(currentPage() - 1); });
    m_page = new QSpinBox(bar);
    m_page->setRange(1, m_report->pageCount());
    m_page->setSuffix(QStringLiteral(" / %1").arg(m_report->pageCount()));
    connect(m_page, &QSpinBox::valueChanged, this, [this](int page) { m_preview->setCurrentPage(page); });
    bar->addWidget(m_page);
    bar->addAction(QStringLiteral(">"), this, [this] { setCurrentPage(currentPage() + 1); });
    bar->addAction(QStringLiteral(">>"), this, [this] { setCurrentPage(m_report->pageCount()); });
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("Znajdź: "), bar));
    m_find = new QLineEdit(bar);
    connect(m_find, &QLineEdit::returnPressed, this, [this] {
        if (!findNext(m_find->text()))
            QMessageBox::information(this, windowTitle(), QStringLiteral("Nie znaleziono tekstu."));
    });
    bar->addWidget(m_find);
    bar->addAction(QStringLiteral("Zamknij"), this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_preview, 1);
    // A page's height where the screen has room for it, never more than the screen (1366 x 768
    // laptops): the window with its frame stays within the available area, centred.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 900, 1000);
    // On an available area of 1920 x 1080 the window is 900 x 1000, placed at left 510 and top 20.
    resize(qMin(900, available.width() - kFrameAllowance), qMin(1000, available.height() - kFrameAllowance));
    move(available.left() + (available.width() - width()) / 2,
         available.top() + (available.height() - height() - kFrameAllowance) / 2);
}

// Defined here because the header only forward-declares QPrinter, and the unique_ptr needs the
// full type to delete it.
ReportPreview::~ReportPreview() = default;

int ReportPreview::currentPage() const
{
    return m_preview->currentPage();
}

void ReportPreview::setCurrentPage(int page)
{
    m_preview->setCurrentPage(qBound(1, page, m_report->pageCount()));
    updatePageBox();
}

bool ReportPreview::findNext(const QString& text)
{
    // The 1-based current page is also the 0-based index of the page after it: on page 3 the
    // search starts at index 3, which is page 4. The second search, from 0, wraps round and can
    // find the current page again.
    int found = m_report->findText(text, currentPage());
    if (found < 0)
        found = m_report->findText(text, 0);
    if (found < 0)
        return false;
    setCurrentPage(found + 1);
    return true;
}

void ReportPreview::saveAsPdf(const QString& path)
{
    // A PrintError passes through to the caller; askSaveAsPdf turns it into a message box.
    m_report->writePdf(path);
}

void ReportPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_report->pageLayout());
    // Set before the dialog is built, so that it opens with the full range. The report's print
    // method follows these numbers only when the operator chooses a page range.
    printer.setFromTo(1, m_report->pageCount());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        m_report->print(printer);
    } catch (const PrintError& e) {
        QMessageBox::warning(this, windowTitle(), e.message());
    }
}

void ReportPreview::askSaveAsPdf()
{
    // The suggested name is the title up to its first dot: a title of faktura.html gives
    // faktura.pdf.
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Zapisz jako PDF"),
        m_report->title().section(u'.', 0, 0) + QStringLiteral(".pdf"), QStringLiteral("Pliki PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    try {
        saveAsPdf(path);
    } catch (const PrintError& e) {
        QMessageBox::warning(this, windowTitle(), e.message());
    }
}

void ReportPreview::updatePageBox()
{
    // Without the blocker, setValue would emit valueChanged and send the page straight back to the
    // preview.
    const QSignalBlocker blocker(m_page);
    m_page->setValue(m_preview->currentPage());
}

} // namespace stelmar::print
