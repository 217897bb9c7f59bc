#include "db/exchange/collectorexport.h"

#include "core/app/commandline.h"
#include "core/app/safefile.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QDir>
#include <QFileInfo>

namespace stelmar::db::exchange {

namespace {

using namespace stelmar::exchange;

QString text(const Statement& st, int column)
{
    return st.isNull(column) ? QString() : st.value(column).toString();
}

Decimal number(const Statement& st, int column)
{
    return st.isNull(column) ? Decimal() : st.value(column).value<Decimal>();
}

QList<ExportTool> tools(Transaction& tr, int magPk)
{
    // In the order of the index (warehouse, name, record): the list comes sorted from it.
    Statement st(tr,
                 QStringLiteral("SELECT N.NAZWA, N.OPIS, N.BARCODE, N.INDEKS, N.STAN_AKT, N.CENA FROM NARZ N "
                                "WHERE N.MAG_PK = :MAG_PK AND N.ZLIKWIDOWANE IS DISTINCT FROM 'T' "
                                "AND N.BARCODE <> '' AND N.BARCODE <> '0' "
                                "ORDER BY N.MAG_PK, N.NAZWA, N.NARZ_PK"));
    st.bind(QStringLiteral("MAG_PK"), magPk);
    st.execute();
    QList<ExportTool> list;
    while (st.next())
        list.append(
            ExportTool{text(st, 0), text(st, 1), text(st, 2), text(st, 3), number(st, 4), number(st, 5)});
    return list;
}

void registers(Transaction& tr, CollectorCatalogue& c)
{
    Statement parties(tr,
                      QStringLiteral("SELECT BARCODE, NAZWA FROM KONT WHERE AKTYWNY = 'T' AND BARCODE <> '' "
                                     "AND BARCODE <> '0' ORDER BY NAZWA, KONT_PK"));
    parties.execute();
    while (parties.next())
        c.parties.append(ExportParty{text(parties, 0), text(parties, 1)});

    Statement operators(tr,
                        QStringLiteral("SELECT LOGIN FROM OPER WHERE AKTYWNY = 'T' ORDER BY LOGIN, OPER_PK"));
    operators.execute();
    while (operators.next())
        c.operatorLogins.append(text(operators, 0));

    Statement kinds(tr, QStringLiteral("SELECT RODZAJ, CO, OPIS FROM RODZAJ_DOK ORDER BY RODZAJ_DOK_PK"));
    kinds.execute();
    while (kinds.next())
        c.kinds.append(ExportKind{text(kinds, 0).trimmed(), text(kinds, 1).trimmed(), text(kinds, 2)});

    Statement places(
        tr, QStringLiteral(
                "SELECT MIEJSCE_PK, NAZWA FROM MIEJSCE WHERE AKTYWNE = 'T' ORDER BY NAZWA, MIEJSCE_PK"));
    places.execute();
    while (places.next())
        c.places.append(ExportPlace{places.value(0).toInt(), text(places, 1)});

    // What each party holds in warehouse 1 of each tool at each place: the balance of the group's
    // own issue, return and rental lines. The lines are summed per tool record first, walking the
    // warehouse's documents of those kinds by their index and their lines by the document (the
    // joins of every line with its tool and party took 10 s on 2 000 000 lines, this 2.6 s), then
    // the few non-zero sums are joined and summed per tool (NARZPRZ_PK): a sum of 0 per record adds
    // nothing to its tool's.
    Statement holdings(
        tr,
        QStringLiteral(
            "SELECT MIN(K.BARCODE), G.MIEJSCE_PK, MIN(N.NAZWA), MIN(N.INDEKS), MIN(N.BARCODE), SUM(G.ILOSC) "
            "FROM (SELECT P.NARZ_PK, W.KONT_PK, W.MIEJSCE_PK, "
            "SUM(COALESCE(P.ROZCHOD, 0) - COALESCE(P.PRZYCHOD, 0)) AS ILOSC "
            "FROM WYD W JOIN WYDP P ON P.WYD_PK = W.WYD_PK "
            "WHERE W.MAG_PK = 1 AND W.RODZAJ IN ('W', 'Z', 'Y') GROUP BY 1, 2, 3 "
            "HAVING SUM(COALESCE(P.ROZCHOD, 0) - COALESCE(P.PRZYCHOD, 0)) <> 0) G "
            "JOIN NARZ N ON N.NARZ_PK = G.NARZ_PK JOIN KONT K ON K.KONT_PK = G.KONT_PK "
            "WHERE N.MAG_PK = 1 AND N.SKLADANE IS DISTINCT FROM 'T' AND N.ZLIKWIDOWANE IS DISTINCT FROM 'T' "
            "AND K.BARCODE <> '' "
            "GROUP BY N.NARZPRZ_PK, G.KONT_PK, G.MIEJSCE_PK HAVING SUM(G.ILOSC) <> 0 "
            "ORDER BY 1, 2, 3, N.NARZPRZ_PK, G.KONT_PK"));
    holdings.execute();
    while (holdings.next())
        c.holdings.append(
            ExportHolding{text(holdings, 0),
                          holdings.isNull(1) ? std::nullopt : std::optional<int>(holdings.value(1).toInt()),
                          text(holdings, 2), text(holdings, 3), text(holdings, 4), number(holdings, 5)});
}

} // namespace

CollectorCatalogue readCollectorCatalogue(Transaction& tr, int magPk, ExportFormat format)
{
    CollectorCatalogue c;
    if (format == ExportFormat::None)
        return c;
    c.tools = tools(tr, magPk);
    if (format == ExportFormat::Sectioned)
        registers(tr, c);
    return c;
}

QByteArray collectorExportBytes(Transaction& tr, int magPk, CollectorModel model)
{
    const ExportFormat format = exportFormat(model);
    return collectorExportFile(format, readCollectorCatalogue(tr, magPk, format));
}

CollectorExportOutcome exportForCollector(Transaction& tr, int magPk, CollectorModel model,
                                          const QString& folder, const QString& exportCommand,
                                          std::function<void(const QString&)> commandFailed)
{
    CollectorExportOutcome out;
    const ExportFormat format = exportFormat(model);
    if (format == ExportFormat::None) {
        out.error =
            QStringLiteral("Nie wybrano modelu kolektora danych: ustaw go w „Parametry programu”, pole "
                           "„Kolektor danych”.");
        return out;
    }
    const CollectorCatalogue catalogue = readCollectorCatalogue(tr, magPk, format);
    out.tools = int(catalogue.tools.size());
    out.path = QDir(folder).filePath(QString::fromLatin1(kExportFileName));
    if (!writeFileReplacing(out.path, collectorExportFile(format, catalogue), &out.error))
        return out;
    out.written = true;
    if (!modelRunsCommands(model) || exportCommand.trimmed().isEmpty())
        return out;
    const ResolvedCommand command = resolveCommand(exportCommand, folder);
    if (!command.ok()) {
        out.error =
            command.problem == ResolvedCommand::Problem::Unclosed
                ? QStringLiteral("Polecenie „%1” (konfig.ini, [KOLEKTOR] EKSPORT) ma niezamknięty cudzysłów.")
                      .arg(exportCommand)
                : QStringLiteral("Nie znaleziono programu „%1” (konfig.ini, [KOLEKTOR] EKSPORT).")
                      .arg(command.program);
        return out;
    }
    const QString shown = QFileInfo(command.program).fileName();
    const QString failed = startWithoutWaiting(
        command.program, command.arguments, folder,
        [shown, commandFailed](int exitCode, bool crashed, const QString& output) {
            if (!commandFailed || (!crashed && exitCode == 0))
                return;
            QString message =
                crashed ? QStringLiteral("Polecenie „%1” zostało przerwane przed wysłaniem danych do "
                                         "kolektora.")
                              .arg(shown)
                        : QStringLiteral("Polecenie „%1” nie wysłało danych do kolektora (kod wyjścia %2).")
                              .arg(shown)
                              .arg(exitCode);
            if (!output.isEmpty())
                message += u'\n' + output;
            commandFailed(message);
        });
    if (!failed.isEmpty()) {
        out.error = QStringLiteral("Nie można uruchomić polecenia „%1”: %2").arg(command.program, failed);
        return out;
    }
    out.commandStarted = true;
    return out;
}

} // namespace stelmar::db::exchange
