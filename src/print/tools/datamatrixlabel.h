#pragma once

#include "core/app/commandline.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace stelmar::print {

// The 34 × 10 mm DataMatrix label of a tool card as Datamax DPL commands (Citizen label printers):
// the first 10 characters of the barcode in a DataMatrix, and the text "name, blank, description" in
// three lines of 16 characters. Lines end with CR LF; text in WIN1250, a character it lacks as '?',
// control characters (a line break in the description) as blanks so that the text cannot end a
// command line early.
QByteArray dataMatrixLabel(const QString& barcode, const QString& name, const QString& description);

inline constexpr auto kDataMatrixLabelFile = "dmkod.prn";

// Command lines are split as core/app/commandline.h splits them.
using stelmar::splitCommandLine;

// How the label file reaches the printer: an installation's command line, e.g.
// "lp -d ETYKIETY -o raw dmkod.prn", split into program and arguments (splitCommandLine), run
// without a shell, in `workingDirectory`, without waiting for it. The child
// gets SIGINT and SIGTERM unblocked. Returns an empty text when it started; otherwise the Polish
// reason (no program, not found, not startable). `onFailure` is called later, in the event loop,
// with a Polish message when the command ends with an exit code other than 0 or crashes.
QString startLabelPrinterCommand(const QString& commandLine, const QString& workingDirectory,
                                 std::function<void(const QString&)> onFailure);

} // namespace stelmar::print
