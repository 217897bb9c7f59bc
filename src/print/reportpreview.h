#pragma once

#include <QDialog>
#include <memory>

class QLineEdit;
class QPrintPreviewWidget;
class QPrinter;
class QSpinBox;

namespace stelmar::print {

class RenderedReport;

// The print preview every printout opens in: zoom, paging, print, save as PDF and find text.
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

public slots:
    void printReport();
    void askSaveAsPdf();

private:
    void updatePageBox();

    std::shared_ptr<const RenderedReport> m_report;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QSpinBox* m_page = nullptr;
    QLineEdit* m_find = nullptr;
};

} // namespace stelmar::print
