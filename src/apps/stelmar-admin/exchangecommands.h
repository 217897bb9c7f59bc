#pragma once

#include "db/firebird/attachment.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

// stelmar-admin's data exchange commands: the imports of the "Import danych" screens and the files
// of the collector, from the command line. Settings ([IMPORT] STRONA_KODOWA) come from konfig.ini of
// the current directory. Exit code 0 on success, 1 on an error (or, for kolektor-sprawdz, readings
// with remarks), 2 for wrong arguments.
//
//   import-gmm BAZA PLIK                         ki_i.dbf through IMPORT_KI
//   import-dbf BAZA KATALOG kartot|stanyk [--dopisz]   a staging table (refused when it has rows,
//                                                 unless --dopisz)
//   kolektor-eksport BAZA MAGAZYN PLIK [--model M]   the bytes "Wyślij" writes for warehouse MAGAZYN
//                                                 (MAG_PK); the model of FIRMY.KOLEKTOR_DANYCH unless M
//   kolektor-sprawdz BAZA WYD_PK PLIK [--model M]    the review of a readings file against a document
//                                                 as tab-separated text under its titles; nothing saved
struct ExchangeCommandOptions
{
    stelmar::db::ConnectionParams database; // user and password filled
    QString model;                          // --model
    bool append = false;                    // --dopisz
};

bool isExchangeCommand(const QString& command);
int runExchangeCommand(const QStringList& args, const ExchangeCommandOptions& options, QTextStream& out,
                       QTextStream& err);

inline constexpr auto kExchangeUsage =
    "  import-gmm BAZA PLIK               import indeksu materiałów GMM (ki_i.dbf)\n"
    "  import-dbf BAZA KATALOG kartot|stanyk [--dopisz]   tabela przejściowa z plików DBF\n"
    "  kolektor-eksport BAZA MAGAZYN PLIK [--model M]   plik dla kolektora (jak „Wyślij”)\n"
    "  kolektor-sprawdz BAZA WYD_PK PLIK [--model M]    przegląd odczytów kolektora\n"
    "                                     (nic nie jest zapisywane)\n";
