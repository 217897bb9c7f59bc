#include "print/tools/datamatrixlabel.h"

#include "core/app/commandline.h"
#include "db/firebird/win1250.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace stelmar::print {

namespace {

// A text line of the label holds 16 characters: characters `from` (1-based) to from + 15.
QString textLine(const QString& text, int from)
{
    // mid() stops at the end of the text: 20 characters give 16 from position 1, 4 from position
    // 17 and nothing from 33, so a short text leaves the later lines empty.
    return text.mid(from - 1, 16);
}

// Replaces one for one, so the length stays the same and the 16-character lines do not shift; a CR
// LF pair becomes two blanks.
QString withoutControls(QString text)
{
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return text;
}

} // namespace

QByteArray dataMatrixLabel(const QString& barcode, const QString& name, const QString& description)
{
    // Joined before it is cut into lines, so the description follows directly on the name: after a
    // 20-character name it starts at position 22, inside the second line. Anything past position
    // 48 is not printed.
    const QString text = withoutControls(name + u' ' + description);
    const QString code = withoutControls(barcode).left(10);
    const QByteArray stx(1, '\x02');
    const QByteArray crlf("\r\n");
    QByteArray out;
    out += stx + "m" + crlf;
    out += stx + "L" + crlf;
    out += "D11" + crlf;
    out += stx + "m" + crlf;
    out += "1W1c66000000000202000000000" + db::toWin1250(code) + crlf;
    out += "1911S9900400100P007P007" + db::toWin1250(textLine(text, 1)) + crlf;
    out += "1911S9900200100P007P007" + db::toWin1250(textLine(text, 17)) + crlf;
    out += "1911S9900000100P007P007" + db::toWin1250(textLine(text, 33)) + crlf;
    out += "E" + crlf;
    return out;
}

QString startLabelPrinterCommand(const QString& commandLine, const QString& workingDirectory,
                                 std::function<void(const QString&)> onFailure)
{
    bool closed = true;
    QStringList arguments = splitCommandLine(commandLine, &closed);
    if (!closed)
        return QStringLiteral("Polecenie drukarki etykiet „%1” ma niezamknięty cudzysłów.").arg(commandLine);
    if (arguments.isEmpty())
        return QStringLiteral("Nie podano polecenia, które wysyła etykietę do drukarki.");
    QString program = arguments.takeFirst();
    // A bare name is looked up on the PATH; a path is taken as it stands (relative to the folder).
    if (!program.contains(u'/')) {
        const QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            return QStringLiteral("Nie znaleziono programu „%1”, który wysyła etykietę do drukarki.")
                .arg(program);
        program = found;
    }

    const QString shown = QFileInfo(program).fileName();
    const QString failed = startWithoutWaiting(
        program, arguments, workingDirectory,
        [shown, onFailure](int exitCode, bool crashed, const QString& output) {
            if (!onFailure || (!crashed && exitCode == 0))
                return;
            QString message =
                !crashed
                    ? QStringLiteral("Polecenie „%1” nie wysłało etykiety do drukarki "
                                     "(kod wyjścia %2).")
                          .arg(shown)
                          .arg(exitCode)
                    : QStringLiteral("Polecenie „%1” zostało przerwane przed wysłaniem etykiety.").arg(shown);
            if (!output.isEmpty())
                message += u'\n' + output;
            onFailure(message);
        });
    if (!failed.isEmpty())
        return QStringLiteral("Nie można uruchomić polecenia „%1”: %2").arg(program, failed);
    return {};
}

} // namespace stelmar::print
