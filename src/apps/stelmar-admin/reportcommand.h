#pragma once

// stelmar-admin report BAZA NAZWA [--param KLUCZ=WARTOŚĆ]... --out PLIK.xlsx|PLIK.pdf|PLIK.csv and
// stelmar-admin report --list: a registered report run by the same data-gathering service and
// template as its dialog, the parameters the dialog's fields with the dialog's defaults
// (--param magazyn=NR: the warehouse the dialog takes from the main window, number 1 by default).
// Needs a QApplication (charts, fonts): call it before any application object exists. Returns
// the exit code: 0, 1 for a failure, 2 for a wrong command line.
int runReportCommand(int argc, char** argv);
