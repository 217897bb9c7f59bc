#pragma once

#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <list>
#include <memory>

class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace stelmar::print {

class RenderedReport;

// The pages of a report one under the other, each painted when it comes into view (a report of
// hundreds of pages shows its first page at once; Qt's print preview paints every page first).
class ReportPageView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ReportPageView(std::shared_ptr<const RenderedReport> report, QWidget* parent = nullptr);

    int currentPage() const; // 1-based: the page at the top of the view
    void setCurrentPage(int page);
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitPage();
    double pixelsPerMm() const { return m_pixelsPerMm; }

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Fit { None, Width, Page };
    QSize pageSize() const; // pixels at the zoom
    int pageTop(int page) const;
    void updateScrollBars();
    void applyFit();
    void setZoom(double pixelsPerMm);
    QImage pageImage(int page);

    std::shared_ptr<const RenderedReport> m_report;
    double m_pixelsPerMm = 3;
    Fit m_fit = Fit::Width;
    int m_lastPage = 1;
    std::list<std::pair<int, QImage>> m_images; // painted pages at the current zoom
};

// The print preview every printout opens in: zoom, paging, print, save as PDF and as .xlsx, find
// text; a report with a chart shows it on a "Wykres" tab.
class ReportPreview : public QDialog
{
    Q_OBJECT

public:
    ReportPreview(std::shared_ptr<const RenderedReport> report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    int currentPage() const; // 1-based
    void setCurrentPage(int page);
    // Moves to the next page (after the current one, wrapping) whose text holds `text`; false when
    // none does.
    bool findNext(const QString& text);
    void saveAsPdf(const QString& path);
    void saveAsXlsx(const QString& path);
    ReportPageView* pageView() const { return m_view; }
    // The "Wykres" tab (none without a chart).
    QTabWidget* tabs() const { return m_tabs; }

public slots:
    void printReport();
    void askSaveAsPdf();
    void askSaveAsXlsx();

private:
    void updatePageBox();
    QString proposedName(const QString& extension) const;

    std::shared_ptr<const RenderedReport> m_report;
    ReportPageView* m_view = nullptr;
    QTabWidget* m_tabs = nullptr;
    QSpinBox* m_page = nullptr;
    QLineEdit* m_find = nullptr;
};

} // namespace stelmar::print
