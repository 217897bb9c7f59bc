#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace stelmar {

// The data of one printout as a plain structure: named values (QString, Decimal, qint64, QDate,
// QDateTime, bool; an empty QVariant prints as nothing) and named lists of records, each record with
// values and lists of its own (a heading with its tools). Services that gather a printout's data fill
// it; the print layer fills a template with it. Qt Core only, so services below the print layer can
// return it.
struct ReportRecord
{
    QHash<QString, QVariant> values;
    QHash<QString, QList<ReportRecord>> lists;

    ReportRecord& set(const QString& name, const QVariant& value)
    {
        values.insert(name, value);
        return *this;
    }
    // The list of that name, created empty when missing; append records to it.
    QList<ReportRecord>& list(const QString& name) { return lists[name]; }
};

using ReportData = ReportRecord;

// The company block every printout may use: the own company's row read at start-up and the operator
// at the program (surname, two blanks, first name).
struct CompanyBlock
{
    QString nazwa1;
    QString nazwa2;
    QString miasto;
    QString kodPocztowy;
    QString ulica;
    QString nip;
    QString operNazwisko;

    // Sets nazwa1, nazwa2, miasto, kod_pocztowy, ulica, nip and oper_nazwisko on `data`, leaving any
    // of them the data already holds (a document prints the operator who entered it).
    void addTo(ReportRecord& data) const
    {
        const auto add = [&data](const QString& name, const QString& value) {
            if (!data.values.contains(name))
                data.values.insert(name, value);
        };
        add(QStringLiteral("nazwa1"), nazwa1);
        add(QStringLiteral("nazwa2"), nazwa2);
        add(QStringLiteral("miasto"), miasto);
        add(QStringLiteral("kod_pocztowy"), kodPocztowy);
        add(QStringLiteral("ulica"), ulica);
        add(QStringLiteral("nip"), nip);
        add(QStringLiteral("oper_nazwisko"), operNazwisko);
    }
};

} // namespace stelmar
