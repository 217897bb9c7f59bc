#include "core/app/commandline.h"

#include "core/app/terminationsignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace stelmar {

QStringList splitCommandLine(const QString& commandLine, bool* ok)
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine[i];
        if (quote == u'\'') {
            if (c == u'\'')
                quote = QChar();
            else
                word += c;
        } else if (quote == u'"') {
            if (c == u'"')
                quote = QChar();
            else if (c == u'\\' && i + 1 < commandLine.size() &&
                     (commandLine[i + 1] == u'"' || commandLine[i + 1] == u'\\'))
                word += commandLine[++i];
            else
                word += c;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            if (c == u'\'' || c == u'"')
                quote = c;
            else if (c == u'\\' && i + 1 < commandLine.size())
                word += commandLine[++i];
            else
                word += c;
        }
    }
    if (ok)
        *ok = quote.isNull();
    if (!quote.isNull())
        return {};
    if (inWord)
        words << word;
    return words;
}

ResolvedCommand resolveCommand(const QString& commandLine, const QString& workingDirectory)
{
    ResolvedCommand command;
    bool closed = true;
    QStringList words = splitCommandLine(commandLine, &closed);
    if (!closed) {
        command.problem = ResolvedCommand::Problem::Unclosed;
        return command;
    }
    if (words.isEmpty())
        return command;
    const QString program = words.takeFirst();
    command.arguments = words;
    if (!program.contains(u'/')) {
        command.program = QStandardPaths::findExecutable(program);
        command.problem =
            command.program.isEmpty() ? ResolvedCommand::Problem::NotFound : ResolvedCommand::Problem::None;
        if (command.program.isEmpty())
            command.program = program;
        return command;
    }
    const QFileInfo file(QDir(workingDirectory).absoluteFilePath(program));
    command.program = file.absoluteFilePath();
    command.problem = file.isFile() && file.isExecutable() ? ResolvedCommand::Problem::None
                                                           : ResolvedCommand::Problem::NotExecutable;
    return command;
}

QString startWithoutWaiting(const QString& program, const QStringList& arguments,
                            const QString& workingDirectory,
                            std::function<void(int exitCode, bool crashed, const QString& output)> onEnd)
{
    // The process object lives on its own and goes when the command ends. A QProcess (rather than a
    // detached start) gives the child the signal mask back and tells us its exit code.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setWorkingDirectory(workingDirectory);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setChildProcessModifier(terminationsignals::unblockInChild);
    QObject::connect(
        process, &QProcess::finished, process, [process, onEnd](int exitCode, QProcess::ExitStatus status) {
            const QString output = QString::fromLocal8Bit(process->readAll()).trimmed().right(500);
            process->deleteLater();
            if (onEnd)
                onEnd(exitCode, status != QProcess::NormalExit, output);
        });
    process->start();
    if (!process->waitForStarted(10000)) {
        const QString reason = process->errorString();
        process->deleteLater();
        return reason;
    }
    return {};
}

} // namespace stelmar
