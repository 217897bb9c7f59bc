#include "db/documents/documentsave.h"

#include "core/documents/issuequantity.h"
#include "core/documents/stockrules.h"
#include "db/documents/documentlines.h"
#include "db/documents/lotbalances.h"
#include "db/documents/returns.h"
#include "db/documents/stock.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/inspections/overduecheck.h"

#include <QDate>
#include <QMap>
#include <ibase.h>

namespace stelmar::db::documents {

namespace {

using stelmar::documents::DocumentRefused;

// A savepoint of the save: everything after it is undone by rollback() unless released.
class Savepoint
{
public:
    Savepoint(Transaction& tr, QString name) : m_tr(tr), m_name(std::move(name))
    {
        Statement(m_tr, QStringLiteral("SAVEPOINT %1").arg(m_name)).execute();
    }
    ~Savepoint()
    {
        if (!m_done) {
            try {
                rollback();
            } catch (...) {
            }
        }
    }
    void release()
    {
        Statement(m_tr, QStringLiteral("RELEASE SAVEPOINT %1").arg(m_name)).execute();
        m_done = true;
    }
    void rollback()
    {
        m_done = true;
        Statement(m_tr, QStringLiteral("ROLLBACK TO SAVEPOINT %1").arg(m_name)).execute();
    }

private:
    Transaction& m_tr;
    QString m_name;
    bool m_done = false;
};

struct Header
{
    QString rodzaj;
    QDate data;
    int year = 0;
    QVariant doMagPk;
    QString linkCode; // code of the document WYD_LINK_PK names, empty when none
    int dokument = 0;
    bool numbered = false;
};

Header readHeader(Transaction& tr, int wydPk)
{
    Statement st(tr, QStringLiteral("SELECT TRIM(W.RODZAJ), W.DATA, W.ROK, W.DOMAG_PK, "
                                    "(SELECT L.RODZAJ FROM WYD L WHERE L.WYD_PK = W.WYD_LINK_PK), W.DOKUMENT "
                                    "FROM WYD W WHERE W.WYD_PK = :ID"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    if (!st.next())
        throw DbError(QStringLiteral("Dokument %1 nie istnieje.").arg(wydPk));
    Header h;
    h.rodzaj = st.value(0).toString();
    h.data = st.value(1).toDate();
    h.year = st.value(2).toInt();
    h.doMagPk = st.value(3);
    h.linkCode = st.value(4).toString();
    h.dokument = st.value(5).toInt();
    h.numbered = !st.isNull(5);
    return h;
}

QString toolLabel(const QVariant& name, const QVariant& indeks)
{
    QString label = name.toString().trimmed();
    const QString i = indeks.toString().trimmed();
    if (!i.isEmpty())
        label += QStringLiteral(" (%1)").arg(i);
    return label;
}

bool isUpdateConflict(const DbError& e)
{
    return e.hasGdsCode(isc_update_conflict) ||
           (e.hasGdsCode(isc_deadlock) && !e.hasGdsCode(isc_lock_timeout));
}

bool hasLines(Transaction& tr, int wydPk)
{
    Statement st(tr, QStringLiteral("SELECT FIRST 1 1 FROM WYDP WHERE WYD_PK = :ID"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    return st.next();
}

QString errorText(const std::exception& e)
{
    if (const auto* refused = dynamic_cast<const DocumentRefused*>(&e))
        return refused->text();
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

} // namespace

QString checkDocumentLines(Transaction& tr, int wydPk, const DocumentKind& kind, int magPk)
{
    const bool receipt = kind.code == u"P";
    const bool incoming = receipt || kind.code == u"Z";
    Statement st(tr,
                 QStringLiteral("SELECT P.NARZ_PK, N.NARZ_PK, N.NAZWA, N.INDEKS, N.MAG_PK, N.SKLADANE, "
                                "P.PRZYCHOD, P.ROZCHOD FROM WYDP P LEFT JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
                                "WHERE P.WYD_PK = :ID ORDER BY P.WYDP_PK"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    const Decimal zero = Decimal::fromInt(0);
    while (st.next()) {
        if (st.isNull(1))
            return QString::fromUtf8(stelmar::documents::kToolMissing);
        const QString tool = toolLabel(st.value(2), st.value(3));
        const auto text = [&](const char* message) { return QString::fromUtf8(message) + u' ' + tool; };
        if (st.value(4).toInt() != magPk)
            return text(stelmar::documents::kToolOfAnotherWarehouse);
        const Decimal in = st.isNull(6) ? zero : st.value(6).value<Decimal>();
        const Decimal out = st.isNull(7) ? zero : st.value(7).value<Decimal>();
        if (in.isNegative() || out.isNegative())
            return text(stelmar::documents::kNegativeQuantity);
        if (!((incoming ? in : out) > zero))
            return text(stelmar::documents::kZeroQuantity);
        if ((receipt || kind.isOutgoing()) && st.value(5).toString() == u"T")
            return text(stelmar::documents::kAssembledLine);
    }
    if (inspections::handsToolsToPerson(kind.code))
        return inspections::overdueLinesRefusal(tr, wydPk);
    return {};
}

QString lockAndCheckStock(Transaction& tr, int wydPk, bool valueRecords)
{
    // What the document takes out, per tool record and lot (per record without value records).
    struct Taken
    {
        QVariant lot;
        QString tool;
        Decimal quantity;
    };
    QMap<int, QList<Taken>> taken; // by tool record, in key order: the order of the locks
    {
        Statement st(tr, QStringLiteral("SELECT P.NARZ_PK, P.WYDP_PK_ZAKUP, "
                                        "SUM(COALESCE(P.ROZCHOD, 0) - COALESCE(P.PRZYCHOD, 0)), "
                                        "MAX(N.NAZWA), MAX(N.INDEKS) FROM WYDP P "
                                        "JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
                                        "WHERE P.WYD_PK = :ID GROUP BY 1, 2"));
        st.bind(QStringLiteral("ID"), wydPk);
        st.execute();
        while (st.next()) {
            const int narzPk = st.value(0).toInt();
            QList<Taken>& list = taken[narzPk];
            const Decimal q = st.isNull(2) ? Decimal::fromInt(0) : st.value(2).value<Decimal>();
            if (valueRecords || list.isEmpty())
                list.append(
                    Taken{valueRecords ? st.value(1) : QVariant(), toolLabel(st.value(3), st.value(4)), q});
            else
                list.first().quantity += q;
        }
    }
    Statement lock(tr, QStringLiteral("SELECT NARZ_PK FROM NARZ WHERE NARZ_PK = :N WITH LOCK"));
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
        bool takesOut = false;
        for (const Taken& t : it.value())
            takesOut = takesOut || t.quantity > Decimal::fromInt(0);
        if (!takesOut)
            continue;
        // A save of the same tool on another workstation holds the lock until it commits; then
        // this lock fails once with an update conflict, and the next try takes the record with
        // the other save's lines visible.
        for (int attempt = 0;; ++attempt) {
            try {
                lock.bind(QStringLiteral("N"), it.key());
                lock.execute();
                while (lock.next()) {
                }
                lock.close();
                break;
            } catch (const DbError& e) {
                lock.close();
                if (isUpdateConflict(e) && attempt < 20)
                    continue;
                if (e.isLockConflict())
                    throw DocumentRefused(QString::fromUtf8(stelmar::documents::kToolBusy) + u' ' +
                                          it.value().first().tool);
                throw;
            }
        }
        for (const Taken& t : it.value()) {
            if (!(t.quantity > Decimal::fromInt(0)))
                continue;
            // A line without a lot (older data) is checked against the tool record as a whole.
            const Decimal left =
                valueRecords && !t.lot.isNull() ? lotBalance(tr, it.key(), t.lot) : toolBalance(tr, it.key());
            if (left.isNegative())
                return QString::fromUtf8(stelmar::documents::kIssueQuantityRefusal) + u' ' + t.tool;
        }
    }
    return {};
}

QString yearChangeRefusal(Transaction& tr, int wydPk, const QDate& newDate)
{
    if (!newDate.isValid())
        return {};
    Statement st(tr, QStringLiteral("SELECT DOKUMENT, ROK FROM WYD WHERE WYD_PK = :ID"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    if (!st.next() || st.isNull(0) || st.isNull(1) || st.value(1).toInt() == newDate.year())
        return {};
    return QString::fromUtf8(stelmar::documents::kYearChangeRefusal)
        .arg(st.value(1).toInt())
        .arg(newDate.year());
}

SaveOutcome saveDocument(Transaction& tr, const SaveRequest& rq)
{
    if (!rq.kind)
        throw std::invalid_argument("saveDocument without a kind");
    const DocumentKind& kind = *rq.kind;
    const bool isReturn = kind.name == QLatin1String("ZWROT");
    const bool isTransfer = kind.shows(stelmar::documents::FieldDoMag);

    // 1. Refusals before anything is written.
    Header h = readHeader(tr, rq.wydPk);
    if (h.rodzaj == QLatin1String("MM+"))
        throw DocumentRefused(QString::fromUtf8(stelmar::documents::kDerivedReadOnly));
    if (const QString refusal = yearChangeRefusal(tr, rq.wydPk, h.data); !refusal.isEmpty())
        throw DocumentRefused(refusal);
    // A header without a number is the new document, whichever row the screen had current.
    const bool isNew = rq.newDocument || !h.numbered;
    if (stelmar::documents::confirmationRequired(rq.authorization, kind.name, isNew) && !rq.confirmation)
        throw DocumentRefused(QString::fromUtf8(stelmar::documents::kConfirmationMissing));

    Savepoint save(tr, QStringLiteral("ZAPIS_DOKUMENTU"));
    SaveOutcome out;
    QSet<int> tools = rq.removedTools;

    // 2. The header belongs to the current warehouse and the year of its date.
    {
        Statement st(tr, QStringLiteral(
                             "UPDATE WYD SET MAG_PK = :MAG_PK, ROK = COALESCE(EXTRACT(YEAR FROM DATA), ROK) "
                             "WHERE WYD_PK = :ID"));
        st.bind(QStringLiteral("MAG_PK"), rq.magPk).bind(QStringLiteral("ID"), rq.wydPk);
        st.execute();
    }

    // 3. The rows of a new return become its lines.
    if (isNew && isReturn)
        turnReturnRowsIntoLines(tr, rq.wydPk);

    // 4. Nothing to save; the lines and the stock they leave.
    if (!hasLines(tr, rq.wydPk))
        throw DocumentRefused(QString::fromUtf8(stelmar::documents::kNoLinesRefusal));
    if (const QString refusal = checkDocumentLines(tr, rq.wydPk, kind, rq.magPk); !refusal.isEmpty())
        throw DocumentRefused(refusal);
    if (kind.isOutgoing() && !rq.belowStockAllowed)
        if (const QString refusal = lockAndCheckStock(tr, rq.wydPk, rq.valueRecords); !refusal.isEmpty())
            throw DocumentRefused(refusal);

    // 5. The confirmation, the number, liquidated unique tools.
    if (rq.confirmation && stelmar::documents::confirmationRequired(rq.authorization, kind.name, isNew)) {
        // A PIN is never written into the document.
        Statement st(tr, QStringLiteral("UPDATE WYD SET KARTA_MAGN = :BADGE WHERE WYD_PK = :ID"));
        st.bind(QStringLiteral("BADGE"), rq.authorization == stelmar::documents::AuthorizationMode::Badge &&
                                                 !rq.confirmation->isEmpty()
                                             ? QVariant(*rq.confirmation)
                                             : QVariant())
            .bind(QStringLiteral("ID"), rq.wydPk);
        st.execute();
    }
    if (isNew) {
        out.numbering = numberDocument(tr, rq.wydPk, kind);
        if (kind.name == QLatin1String("LIKWIDACJA"))
            markUniqueToolsLiquidated(tr, rq.wydPk, rq.magPk);
    } else if (kind.shows(stelmar::documents::FieldUmowa)) {
        out.numbering = numberDocument(tr, rq.wydPk, kind); // keeps the number, 'Y' row
    }
    h = readHeader(tr, rq.wydPk);
    out.year = h.year;
    if (!isNew && !kind.shows(stelmar::documents::FieldUmowa)) {
        out.numbering.kept = true;
        out.numbering.number = h.dokument;
        out.numbering.year = h.year;
    }

    // 6. The receipt side of a transfer.
    const bool mmMinus = isTransfer && (isNew || h.rodzaj == QLatin1String("MM-"));
    if (mmMinus) {
        if (h.doMagPk.isNull())
            throw DocumentRefused(QStringLiteral("Wybierz magazyn"));
        out.transferReceipt = createTransferReceipt(tr, rq.wydPk, h.doMagPk.toInt());
        tools |= documentTools(tr, *out.transferReceipt);
    }
    if (isNew)
        out.printouts.append(Printout{rq.wydPk, kind.name, Printout::Form::Document});

    // 7. Hand-over forms of a tool's first issue.
    if (isNew && rq.otForms && kind.name == QLatin1String("WYDANIE")) {
        out.otOnLines = assignOtOnNumbers(tr, rq.wydPk, rq.workingYear);
        out.printouts.append(Printout{rq.wydPk, kind.name, Printout::Form::OtForm});
    }

    // 8. The liquidation made from a return.
    if (isReturn && rq.createLiquidation) {
        Savepoint step(tr, QStringLiteral("ZAPIS_LIKWIDACJI"));
        try {
            out.liquidation = createLiquidationFromReturn(tr, rq.wydPk, rq.magPk);
            step.release();
            if (isNew)
                out.printouts.append(
                    Printout{*out.liquidation, QStringLiteral("LIKWIDACJA"), Printout::Form::Document});
        } catch (const std::exception&) {
            step.rollback();
            out.liquidation.reset();
            out.liquidationError = QString::fromUtf8(stelmar::documents::kLiquidationFailed);
        }
    }

    // 9. The returned tools go on to the follow-on warehouse, unless they were liquidated.
    if (isReturn && !rq.createLiquidation && h.linkCode != QLatin1String("L")) {
        if (const auto follow = followOnWarehouse(tr, rq.magPk)) {
            Savepoint step(tr, QStringLiteral("ZAPIS_PRZENIESIENIA"));
            try {
                const OnwardTransfer onward = passReturnToWarehouse(tr, rq.wydPk, *follow);
                tools |= documentTools(tr, onward.mmMinus) | documentTools(tr, onward.mmPlus);
                step.release();
                out.onward = onward;
            } catch (const std::exception& e) {
                step.rollback();
                out.onwardError = errorText(e);
            }
        }
    }

    // 10. The stored stock of every tool the save touched.
    recountDocumentStock(tr, rq.wydPk, tools);
    save.release();
    return out;
}

} // namespace stelmar::db::documents
