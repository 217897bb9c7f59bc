#include "db/archive/archivedb.h"

#include "db/firebird/attachment.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QCoreApplication>

namespace stelmar::db {

namespace {
constexpr qint64 kMb = 1024 * 1024;
}

BackupSchedule readBackupSchedule(Transaction& tr)
{
    BackupSchedule s;
    Statement st(tr, QStringLiteral("SELECT ARCHIWUM_DNI,ARCHIWUM_DYSK,ARCHIWUM_DATA FROM KONFIG"));
    st.execute();
    // A null column, or a KONFIG without rows, leaves the defaults of BackupSchedule in place.
    if (st.next()) {
        if (!st.isNull(0))
            s.days = st.value(0).toInt();
        if (!st.isNull(1))
            s.thresholdMb = st.value(1).toLongLong();
        if (!st.isNull(2))
            s.lastDate = st.value(2).toDate();
        st.close();
    }
    return s;
}

void storeBackupDate(Attachment& cnMain, const QDate& date)
{
    TransactionOptions options;
    // Keeps the wait short when another transaction holds the row; the error then reaches the
    // caller and no date is stored.
    options.lockTimeoutSeconds = 2;
    Transaction tr(cnMain, options);
    Statement st(tr, QStringLiteral("UPDATE KONFIG SET ARCHIWUM_DATA=:DATA"));
    st.bind(QStringLiteral("DATA"), date);
    st.execute();
    tr.commit();
}

qint64 readSpaceThresholdMb(Attachment& attachment)
{
    Transaction tr(attachment, TransactionOptions{.readOnly = true});
    Statement st(tr, QStringLiteral("SELECT ARCHIWUM_DYSK FROM KONFIG"));
    st.execute();
    // Used when KONFIG has no row or the column is null; a stored 0 is returned as 0.
    qint64 mb = 1;
    if (st.next() && !st.isNull(0))
        mb = st.value(0).toLongLong();
    st.close();
    tr.commit();
    return mb;
}

int countOtherAttachments(Attachment& attachment)
{
    Transaction tr(attachment, TransactionOptions{.readOnly = true});
    // An embedded attachment has no remote process; the engine runs in the attaching process, whose
    // id is MON$SERVER_PID. Over TCP the client's process id is MON$REMOTE_PID.
    Statement st(tr, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                    "WHERE MON$SYSTEM_FLAG = 0 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                    "AND COALESCE(MON$REMOTE_PID, MON$SERVER_PID) IS DISTINCT FROM :PID"));
    // Comparing process ids leaves out this program's other connections too, not just the current
    // one. IS DISTINCT FROM still counts an attachment whose process id is null, which <> would
    // drop.
    st.bind(QStringLiteral("PID"), qint64(QCoreApplication::applicationPid()));
    st.execute();
    int n = 0;
    if (st.next())
        n = st.value(0).toInt();
    st.close();
    tr.commit();
    return n;
}

void convertBackupThresholdToMegabytes(Transaction& tr, bool allAreBytes)
{
    Statement st(tr, QStringLiteral("UPDATE KONFIG SET ARCHIWUM_DYSK = (ARCHIWUM_DYSK + %1 - 1) / %1 "
                                    "WHERE ARCHIWUM_DYSK >= :FROM")
                         .arg(kMb));
    st.bind(QStringLiteral("FROM"), allAreBytes ? qint64(1) : kMb);
    st.execute();
}

bool enoughFreeSpace(qint64 freeBytes, qint64 thresholdMb)
{
    // The comparison is strict: with a threshold of 1, 1048576 free bytes are not enough and
    // 1048577 are. A negative threshold counts as 0, so a completely full disk still fails.
    return freeBytes > std::max<qint64>(0, thresholdMb) * kMb;
}

} // namespace stelmar::db

#include "db/dataset/dataset.h"

namespace stelmar::db {

Dataset* createArchKonfigDataset(Transaction& trMain, QObject* parent)
{
    // Edits go through trMain, so they are stored only when that transaction is committed. The
    // parent, if given, owns the dataset.
    auto* ds = new Dataset(trMain, parent);
    ds->setObjectName(QStringLiteral("qrKonfig"));
    ds->setSelectSql(
        QStringLiteral("SELECT ARCHIWUM_DNI,ARCHIWUM_DYSK,ARCHIWUM_DATA FROM KONFIG for update"));
    ds->setInsertSql(QStringLiteral("INSERT INTO KONFIG (ARCHIWUM_DNI, ARCHIWUM_DYSK) VALUES (:ARCHIWUM_DNI, "
                                    ":ARCHIWUM_DYSK)"));
    // There is no WHERE clause, so KONFIG is treated as a table with a single row of settings.
    ds->setUpdateSql(
        QStringLiteral("UPDATE KONFIG SET ARCHIWUM_DNI = :ARCHIWUM_DNI, ARCHIWUM_DYSK = :ARCHIWUM_DYSK"));
    // The date is shown but is in neither the insert nor the update; storeBackupDate() writes it.
    ds->setReadOnlyColumns({QStringLiteral("ARCHIWUM_DATA")});
    ds->setPreventDelete(true);
    return ds;
}

} // namespace stelmar::db
