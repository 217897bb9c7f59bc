#pragma once

#include "core/reportchart.h"

#include <QRectF>

class QPainter;

class QChart;

namespace stelmar::print {

// The report's chart as a Qt Charts chart (bars or columns with their category and value axes, a
// legend for several series), owned by the caller: the preview's "Wykres" tab shows it in a view,
// the printout paints it. Qt Charts needs a QApplication.
QChart* createReportChart(const ReportChart& chart);

// The chart page of a printout: the chart over the body area, painted as vectors, and under it the
// total of each series ("Razem Wartość: 12 345,67"). Throws PrintError without a QApplication.
void paintChartPage(QPainter& painter, const QRectF& body, const ReportChart& chart);

} // namespace stelmar::print
