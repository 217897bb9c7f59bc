#pragma once

#include "core/decimal.h"
#include "core/reportdata.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

namespace stelmar {

// A chart that belongs to a printout: categories along one axis and one or more series of amounts
// over them, gathered by the same service call as the rows, so that its sums are the report's.
// The print layer draws it on a page of its own after the rows, shows it on the preview's
// "Wykres" tab and writes it as a native chart on a second sheet of the .xlsx.
struct ReportChartSeries
{
    QString name;
    QList<Decimal> values; // one per category
};

struct ReportChart
{
    enum class Kind { Bars, Columns }; // horizontal bars, vertical columns
    Kind kind = Kind::Columns;
    QString title;
    QString categoryTitle;
    QString valueTitle;
    QString valuePicture = QStringLiteral("#,##0.00"); // how amounts print on the axis and labels
    QStringList categories;
    QList<ReportChartSeries> series;

    bool isEmpty() const { return categories.isEmpty() || series.isEmpty(); }
    // The sum of one series over its categories.
    Decimal total(int seriesIndex) const
    {
        Decimal sum;
        for (const Decimal& value : series.value(seriesIndex).values)
            sum += value;
        return sum;
    }
};

// The name under which a report's chart travels in its data (names beginning with "@" are never
// template variables).
inline const QString kReportChartName = QStringLiteral("@wykres");

} // namespace stelmar

Q_DECLARE_METATYPE(stelmar::ReportChart)

namespace stelmar {

inline void setReportChart(ReportData& data, const ReportChart& chart)
{
    data.values.insert(kReportChartName, QVariant::fromValue(chart));
}

inline std::optional<ReportChart> reportChart(const ReportData& data)
{
    const QVariant value = data.values.value(kReportChartName);
    if (!value.canConvert<ReportChart>())
        return std::nullopt;
    return value.value<ReportChart>();
}

} // namespace stelmar
