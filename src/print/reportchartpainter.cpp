#include "print/reportchartpainter.h"

#include "core/format.h"
#include "print/printerror.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFont>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QPainter>
#include <QValueAxis>

namespace stelmar::print {

namespace {

// The chart is laid out in 96 dpi pixels and scaled to the page, fonts and lines with it.
constexpr double kLayoutUnitsPerPixel = 1200.0 / 96.0;

QFont pixelFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void applyFonts(QChart& chart, bool print)
{
    if (!print)
        return;
    chart.setTitleFont(pixelFont(15, true));
    chart.legend()->setFont(pixelFont(10));
    for (QAbstractAxis* axis : chart.axes()) {
        axis->setLabelsFont(pixelFont(9));
        axis->setTitleFont(pixelFont(10, true));
    }
}

QChart* build(const ReportChart& data, bool print)
{
    auto* chart = new QChart;
    chart->setTitle(data.title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    const bool bars = data.kind == ReportChart::Kind::Bars;
    QAbstractBarSeries* series = bars ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                      : static_cast<QAbstractBarSeries*>(new QBarSeries);
    double top = 0;
    double bottom = 0;
    // Horizontal bars run from the bottom up: the categories are given in reverse, so the first
    // (the largest) stands on top as in the table.
    QStringList categories = data.categories;
    if (bars)
        std::reverse(categories.begin(), categories.end());
    for (const ReportChartSeries& s : data.series) {
        auto* set = new QBarSet(s.name);
        QList<Decimal> values = s.values;
        if (bars)
            std::reverse(values.begin(), values.end());
        for (const Decimal& value : values) {
            const double v = value.toDouble();
            *set << v;
            top = qMax(top, v);
            bottom = qMin(bottom, v);
        }
        series->append(set);
    }
    chart->addSeries(series);
    auto* categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    categoryAxis->setTitleText(data.categoryTitle);
    auto* valueAxis = new QValueAxis;
    valueAxis->setRange(bottom, top > bottom ? top * 1.05 : bottom + 1);
    valueAxis->applyNiceNumbers(); // round steps (0, 20, 40...) rather than fifths of the largest bar
    valueAxis->setLabelFormat(QStringLiteral("%.0f"));
    valueAxis->setTitleText(data.valueTitle);
    chart->addAxis(categoryAxis, bars ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(valueAxis, bars ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(categoryAxis);
    series->attachAxis(valueAxis);
    chart->legend()->setVisible(data.series.size() > 1);
    chart->legend()->setAlignment(Qt::AlignBottom);
    applyFonts(*chart, print);
    return chart;
}

} // namespace

QChart* createReportChart(const ReportChart& chart)
{
    return build(chart, false);
}

void paintChartPage(QPainter& painter, const QRectF& body, const ReportChart& data)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw PrintError(
            QStringLiteral("Wykres raportu „%1” wymaga programu z oknami (QApplication).").arg(data.title));
    // The totals under the chart, one line per series.
    // 9 points at the layout resolution, in the painter's own units (pixel sizes follow its scale).
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(qRound(9 * 1200.0 / 72));
    painter.save();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.height() * 1.4;
    const double totalsHeight = lineHeight * data.series.size();
    const QRectF area(body.left(), body.top(), body.width(), body.height() - totalsHeight - lineHeight);

    QGraphicsScene scene;
    QChart* chart = build(data, true);
    scene.addItem(chart);
    const QRectF scene96(0, 0, area.width() / kLayoutUnitsPerPixel, area.height() / kLayoutUnitsPerPixel);
    chart->setGeometry(scene96);
    scene.setSceneRect(scene96);
    scene.render(&painter, area, scene96, Qt::IgnoreAspectRatio);

    painter.setPen(Qt::black);
    double y = area.bottom() + lineHeight;
    for (int s = 0; s < data.series.size(); ++s) {
        const QString line = QStringLiteral("Razem %1: %2")
                                 .arg(data.series[s].name, formatNumber(data.total(s), data.valuePicture));
        painter.drawText(QPointF(body.left(), y + metrics.ascent()), line);
        y += lineHeight;
    }
    painter.restore();
}

} // namespace stelmar::print
