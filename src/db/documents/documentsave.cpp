#include "db/documents/documentsave.h"

#include "core/documents/stockrules.h"
#include "db/documents/documentlines.h"
#include "db/documents/returns.h"
#include "db/documents/stock.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QDate>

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
};

Header readHeader(Transaction& tr, int wydPk)
{
    Statement st(tr, QStringLiteral("SELECT W.RODZAJ, W.DATA, W.ROK, W.DOMAG_PK, "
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
    return h;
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

SaveOutcome saveDocument(Transaction& tr, const SaveRequest& rq)
{
    if (!rq.kind)
        throw std::invalid_argument("saveDocument without a kind");
    const DocumentKind& kind = *rq.kind;
    const bool isReturn = kind.name == QLatin1String("ZWROT");
    const bool isTransfer = kind.shows(stelmar::documents::FieldDoMag);

    // 1. Nothing to save.
    if (!isReturn && !hasLines(tr, rq.wydPk))
        throw DocumentRefused(QString::fromUtf8(stelmar::documents::kNoLinesRefusal));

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

    // 3. Return rows into lines, the number, liquidated unique tools.
    if (rq.newDocument) {
        if (isReturn)
            turnReturnRowsIntoLines(tr, rq.wydPk);
        out.numbering = numberDocument(tr, rq.wydPk, kind);
        if (kind.name == QLatin1String("LIKWIDACJA"))
            markUniqueToolsLiquidated(tr, rq.wydPk, rq.magPk);
    } else if (kind.shows(stelmar::documents::FieldUmowa)) {
        out.numbering = numberDocument(tr, rq.wydPk, kind); // keeps the number, 'Y' row
    }
    Header h = readHeader(tr, rq.wydPk);
    out.year = h.year;
    if (!rq.newDocument && !kind.shows(stelmar::documents::FieldUmowa)) {
        out.numbering.kept = true;
        out.numbering.number = h.dokument;
        out.numbering.year = h.year;
    }

    // 4. The receipt side of a transfer.
    const bool mmMinus = isTransfer && (rq.newDocument || h.rodzaj == QLatin1String("MM-"));
    if (mmMinus) {
        if (h.doMagPk.isNull())
            throw DocumentRefused(QStringLiteral("Wybierz magazyn"));
        out.transferReceipt = createTransferReceipt(tr, rq.wydPk, h.doMagPk.toInt());
        tools |= documentTools(tr, *out.transferReceipt);
    }
    if (rq.newDocument)
        out.printouts.append(Printout{rq.wydPk, kind.name, Printout::Form::Document});

    // 5. Hand-over forms of a tool's first issue.
    if (rq.newDocument && rq.otForms && kind.name == QLatin1String("WYDANIE")) {
        out.otOnLines = assignOtOnNumbers(tr, rq.wydPk, rq.workingYear);
        out.printouts.append(Printout{rq.wydPk, kind.name, Printout::Form::OtForm});
    }

    // 6. The liquidation made from a return.
    if (isReturn && rq.createLiquidation) {
        Savepoint step(tr, QStringLiteral("ZAPIS_LIKWIDACJI"));
        try {
            out.liquidation = createLiquidationFromReturn(tr, rq.wydPk, rq.magPk);
            step.release();
            if (rq.newDocument)
                out.printouts.append(
                    Printout{*out.liquidation, QStringLiteral("LIKWIDACJA"), Printout::Form::Document});
        } catch (const std::exception&) {
            step.rollback();
            out.liquidation.reset();
            out.liquidationError = QString::fromUtf8(stelmar::documents::kLiquidationFailed);
        }
    }

    // 7. The returned tools go on to the follow-on warehouse, unless they were liquidated.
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

    // 8. The stored stock of every tool the save touched.
    recountDocumentStock(tr, rq.wydPk, tools);
    save.release();
    return out;
}

} // namespace stelmar::db::documents
