#pragma once

#include "core/reportdata.h"
#include "db/reports/reportcommon.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace stelmar::db {

class Transaction;

namespace reports {

// One field of a report's dialog, by the name the command line gives it (--param KLUCZ=WARTOŚĆ).
struct ReportParameter
{
    enum class Kind {
        Date,   // "2024.03.05" or "2024-03-05"; default today + dayOffset
        Text,   // as typed
        Flag,   // T/N, tak/nie, 1/0
        Choice, // one of `choices`, by its text or its number (0-based); the value is the number
        List,   // an item of a pick list by its text or its key; the value is the key (null: the first item)
        Number, // a whole number
    };
    QString key;
    QString label; // the dialog's caption
    Kind kind = Kind::Text;
    QVariant defaultValue; // Flag, Choice, Text, Number
    int dayOffset = 0;     // Date: the default is today + dayOffset
    QStringList choices;
    std::function<QList<PickItem>(Transaction&)> items;
};

ReportParameter dateField(const QString& key, const QString& label, int dayOffset = 0);
ReportParameter textField(const QString& key, const QString& label);
ReportParameter flagField(const QString& key, const QString& label, bool value = false);
ReportParameter choiceField(const QString& key, const QString& label, const QStringList& choices,
                            int value = 0);
ReportParameter listField(const QString& key, const QString& label,
                          std::function<QList<PickItem>(Transaction&)> items);
ReportParameter numberField(const QString& key, const QString& label, int value);

// A report as `stelmar-admin report` and the dialogs run it: its parameters with their defaults,
// the service that gathers its data (the dialog's own; SQL only there, every filter bound) and its
// template (unless the data names one as "@szablon").
struct ReportDefinition
{
    QString name;  // "stany", "terminy-zwrotow", ...
    QString title; // what the report is, for --list
    QList<ReportParameter> parameters;
    std::function<ReportData(Transaction&, const ReportContext&, const QVariantMap&)> gather;
    QString templatePath; // ":/print/templates/....html"
    // The refusal of parameters the report cannot run with (a period whose start is after its end);
    // empty when right. Optional.
    std::function<QString(Transaction&, const ReportContext&, const QVariantMap&)> refusal;
};

// Every report, in the order --list prints them. A new report is one more entry in
// reportregistry.cpp (see docs/architecture.md, "Reports").
const QList<ReportDefinition>& reportDefinitions();
const ReportDefinition* findReport(const QString& name);

// The parameters of a report as the dialog opens: every default.
QVariantMap defaultParameters(const ReportDefinition& report, const ReportContext& context);
// The defaults with the command line's "KLUCZ=WARTOŚĆ" assignments over them; an unknown key or a
// value that does not fit its field gives `error` (Polish) and an empty map.
QVariantMap parseParameters(const ReportDefinition& report, Transaction& tr, const ReportContext& context,
                            const QStringList& assignments, QString* error);
// "rodzaj=lista (Wszystko, ...)": a line per parameter with its default, for --list.
QStringList describeParameters(const ReportDefinition& report);

// The data of a report with the given parameters; throws DocumentRefused-like text through
// `refusal` first (nothing gathered). Throws DbError.
ReportData gatherReport(const ReportDefinition& report, Transaction& tr, const ReportContext& context,
                        const QVariantMap& parameters);
// The template a report's data prints with.
QString reportTemplate(const ReportDefinition& report, const ReportData& data);

} // namespace reports
} // namespace stelmar::db
