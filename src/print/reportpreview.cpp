#include "print/reportpreview.h"

#include "print/printerror.h"
#include "print/reportchartpainter.h"
#include "print/reportrenderer.h"

#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace stelmar::print {

namespace {
// Title bar and borders a window manager adds around the window.
constexpr int kFrameAllowance = 40;
constexpr int kPageGap = 12;
constexpr int kMaxImages = 6;
constexpr double kZoomStep = 1.25;
} // namespace

ReportPageView::ReportPageView(std::shared_ptr<const RenderedReport> report, QWidget* parent)
    : QAbstractScrollArea(parent), m_report(std::move(report))
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

QSize ReportPageView::pageSize() const
{
    const QSizeF mmSize = m_report->paperLayout().fullRect(QPageLayout::Millimeter).size();
    return QSize(qMax(1, qRound(mmSize.width() * m_pixelsPerMm)),
                 qMax(1, qRound(mmSize.height() * m_pixelsPerMm)));
}

int ReportPageView::pageTop(int page) const
{
    return kPageGap + (page - 1) * (pageSize().height() + kPageGap);
}

int ReportPageView::currentPage() const
{
    const int stride = pageSize().height() + kPageGap;
    const int y = verticalScrollBar()->value() + stride / 3;
    return qBound(1, y / stride + 1, m_report->pageCount());
}

void ReportPageView::setCurrentPage(int page)
{
    page = qBound(1, page, m_report->pageCount());
    verticalScrollBar()->setValue(pageTop(page) - kPageGap);
    if (page != m_lastPage) {
        m_lastPage = page;
        emit currentPageChanged(page);
    }
}

void ReportPageView::setZoom(double pixelsPerMm)
{
    const int page = currentPage();
    m_pixelsPerMm = qBound(0.5, pixelsPerMm, 20.0);
    m_images.clear();
    updateScrollBars();
    setCurrentPage(page);
    viewport()->update();
}

void ReportPageView::zoomIn()
{
    m_fit = Fit::None;
    setZoom(m_pixelsPerMm * kZoomStep);
}

void ReportPageView::zoomOut()
{
    m_fit = Fit::None;
    setZoom(m_pixelsPerMm / kZoomStep);
}

void ReportPageView::fitWidth()
{
    m_fit = Fit::Width;
    applyFit();
}

void ReportPageView::fitPage()
{
    m_fit = Fit::Page;
    applyFit();
}

void ReportPageView::applyFit()
{
    const QSizeF mmSize = m_report->paperLayout().fullRect(QPageLayout::Millimeter).size();
    const QSize area = viewport()->size() - QSize(2 * kPageGap, 2 * kPageGap);
    const double byWidth = area.width() / mmSize.width();
    const double byHeight = area.height() / mmSize.height();
    if (m_fit == Fit::Width)
        setZoom(byWidth);
    else if (m_fit == Fit::Page)
        setZoom(qMin(byWidth, byHeight));
}

void ReportPageView::updateScrollBars()
{
    const QSize page = pageSize();
    const int total = kPageGap + m_report->pageCount() * (page.height() + kPageGap);
    verticalScrollBar()->setRange(0, qMax(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, qMax(0, page.width() + 2 * kPageGap - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void ReportPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_fit != Fit::None)
        applyFit();
    else
        updateScrollBars();
}

void ReportPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    const int page = currentPage();
    if (page != m_lastPage) {
        m_lastPage = page;
        emit currentPageChanged(page);
    }
}

void ReportPageView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        setCurrentPage(currentPage() + 1);
        return;
    case Qt::Key_PageUp:
        setCurrentPage(currentPage() - 1);
        return;
    case Qt::Key_Home:
        setCurrentPage(1);
        return;
    case Qt::Key_End:
        setCurrentPage(m_report->pageCount());
        return;
    case Qt::Key_Plus:
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

QImage ReportPageView::pageImage(int page)
{
    for (auto it = m_images.begin(); it != m_images.end(); ++it) {
        if (it->first == page) {
            m_images.splice(m_images.begin(), m_images, it);
            return m_images.front().second;
        }
    }
    const qreal ratio = devicePixelRatioF();
    QImage image(pageSize() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double dpi = m_pixelsPerMm * 25.4 * ratio;
    try {
        // The image's own pixels: the painter works in device-independent ones.
        painter.scale(1 / ratio, 1 / ratio);
        m_report->paintPage(painter, page - 1, dpi, dpi);
    } catch (const PrintError& e) {
        painter.resetTransform();
        painter.drawText(QRect(QPoint(), pageSize()), Qt::AlignCenter | Qt::TextWordWrap, e.message());
    }
    painter.end();
    m_images.emplace_front(page, image);
    if (m_images.size() > size_t(kMaxImages))
        m_images.pop_back();
    return image;
}

void ReportPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QSize size = pageSize();
    const int stride = size.height() + kPageGap;
    const int top = verticalScrollBar()->value();
    const int left =
        qMax(kPageGap, (viewport()->width() - size.width()) / 2) - horizontalScrollBar()->value();
    const int first = qMax(1, (top - kPageGap) / stride + 1);
    for (int page = first; page <= m_report->pageCount(); ++page) {
        const int y = pageTop(page) - top;
        if (y > viewport()->height())
            break;
        const QRect rect(QPoint(left, y), size);
        painter.fillRect(rect.translated(3, 3), QColor(0, 0, 0, 60));
        painter.drawImage(rect.topLeft(), pageImage(page));
        painter.setPen(QColor(120, 120, 120));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

ReportPreview::ReportPreview(std::shared_ptr<const RenderedReport> report, QWidget* parent)
    : QDialog(parent), m_report(std::move(report))
{
    setWindowTitle(QStringLiteral("Podgląd wydruku - %1").arg(m_report->title()));
    m_view = new ReportPageView(m_report, this);
    connect(m_view, &ReportPageView::currentPageChanged, this, &ReportPreview::updatePageBox);

    auto* bar = new QToolBar(this);
    bar->addAction(QStringLiteral("Drukuj"), this, &ReportPreview::printReport);
    bar->addAction(QStringLiteral("Zapisz PDF"), this, &ReportPreview::askSaveAsPdf);
    bar->addAction(QStringLiteral("Zapisz XLSX"), this, &ReportPreview::askSaveAsXlsx);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Powiększ"), m_view, &ReportPageView::zoomIn);
    bar->addAction(QStringLiteral("Pomniejsz"), m_view, &ReportPageView::zoomOut);
    bar->addAction(QStringLiteral("Cała strona"), m_view, &ReportPageView::fitPage);
    bar->addAction(QStringLiteral("Szerokość"), m_view, &ReportPageView::fitWidth);
    bar->addSeparator();
    bar->addAction(QStringLiteral("<<"), this, [this] { setCurrentPage(1); });
    bar->addAction(QStringLiteral("<"), this, [this] { setCurrentPage(currentPage() - 1); });
    m_page = new QSpinBox(bar);
    m_page->setRange(1, m_report->pageCount());
    m_page->setSuffix(QStringLiteral(" / %1").arg(m_report->pageCount()));
    connect(m_page, &QSpinBox::valueChanged, this, [this](int page) { m_view->setCurrentPage(page); });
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
    if (m_report->chart()) {
        m_tabs = new QTabWidget(this);
        m_tabs->addTab(m_view, QStringLiteral("Wydruk"));
        auto* chartView = new QChartView(createReportChart(*m_report->chart()), m_tabs);
        chartView->setRenderHint(QPainter::Antialiasing);
        chartView->setObjectName(QStringLiteral("wykres"));
        m_tabs->addTab(chartView, QStringLiteral("Wykres"));
        layout->addWidget(m_tabs, 1);
    } else {
        layout->addWidget(m_view, 1);
    }
    // A page's height where the screen has room for it, never more than the screen (1366 x 768
    // laptops): the window with its frame stays within the available area, centred.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 900, 1000);
    resize(qMin(900, available.width() - kFrameAllowance), qMin(1000, available.height() - kFrameAllowance));
    move(available.left() + (available.width() - width()) / 2,
         available.top() + (available.height() - height() - kFrameAllowance) / 2);
    m_view->setFocus();
}

// Defined here because the header only forward-declares QPrinter, and the unique_ptr needs the
// full type to delete it.
ReportPreview::~ReportPreview() = default;

int ReportPreview::currentPage() const
{
    return m_view->currentPage();
}

void ReportPreview::setCurrentPage(int page)
{
    m_view->setCurrentPage(qBound(1, page, m_report->pageCount()));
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

void ReportPreview::saveAsXlsx(const QString& path)
{
    m_report->writeXlsx(path);
}

QString ReportPreview::proposedName(const QString& extension) const
{
    const QString named = m_report->data().values.value(QStringLiteral("@plik")).toString();
    return (named.isEmpty() ? m_report->title().section(u'.', 0, 0) : named.section(u'.', 0, 0)) + extension;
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
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Zapisz jako PDF"),
                                                proposedName(QStringLiteral(".pdf")),
                                                QStringLiteral("Pliki PDF (*.pdf)"));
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

void ReportPreview::askSaveAsXlsx()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Zapisz jako arkusz"),
                                                proposedName(QStringLiteral(".xlsx")),
                                                QStringLiteral("Arkusze Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    try {
        saveAsXlsx(path);
    } catch (const PrintError& e) {
        QMessageBox::warning(this, windowTitle(), e.message());
    }
}

void ReportPreview::updatePageBox()
{
    const QSignalBlocker blocker(m_page);
    m_page->setValue(m_view->currentPage());
}

} // namespace stelmar::print
