#include "db/firebird/dberror.h"
#include "db/firebird/savepoint.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "support/emptydatabase.h"

#include <QTest>
#include <memory>
#include <stdexcept>

using namespace stelmar;
using namespace stelmar::db;
using stelmar::test::EmptyDatabase;

namespace {

void insert(Transaction& tr, int id)
{
    Statement st(tr, QStringLiteral("INSERT INTO T (ID) VALUES (:ID)"));
    st.bind(QStringLiteral("ID"), id);
    st.execute();
}

// The keys the transaction sees, in order.
QList<int> keys(Transaction& tr)
{
    Statement st(tr, QStringLiteral("SELECT ID FROM T ORDER BY ID"));
    st.execute();
    QList<int> ids;
    while (st.next())
        ids << st.value(0).toInt();
    return ids;
}

} // namespace

class TestSavepoint : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EmptyDatabase> m_db;

private slots:
    void init()
    {
        m_db = std::make_unique<EmptyDatabase>();
        m_db->exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"));
    }
    void cleanup() { m_db.reset(); }

    void releaseKeepsTheWork()
    {
        Transaction tr(m_db->attachment());
        insert(tr, 1);
        Savepoint sp(tr, QStringLiteral("IMPORT_KOLEKTORA"));
        insert(tr, 2);
        sp.release();
        QVERIFY(!sp.isActive());
        tr.commit();
        Transaction check(m_db->attachment());
        QCOMPARE(keys(check), (QList<int>{1, 2}));
    }

    // Only the work after the savepoint goes; what the transaction did before stays, and the
    // transaction goes on.
    void rollbackUndoesOnlyWhatCameAfter()
    {
        Transaction tr(m_db->attachment());
        insert(tr, 1);
        Savepoint sp(tr, QStringLiteral("SP1"));
        insert(tr, 2);
        insert(tr, 3);
        sp.rollback();
        QCOMPARE(keys(tr), (QList<int>{1}));
        insert(tr, 4);
        tr.commit();
        Transaction check(m_db->attachment());
        QCOMPARE(keys(check), (QList<int>{1, 4}));
    }

    // A unit left by an exception is undone by the destructor; the transaction stays usable.
    void destructorUndoesUnfinishedWork()
    {
        Transaction tr(m_db->attachment());
        insert(tr, 1);
        try {
            Savepoint sp(tr, QStringLiteral("SP1"));
            insert(tr, 2);
            insert(tr, 1); // duplicate key
            sp.release();
            QFAIL("the duplicate was accepted");
        } catch (const DbError& e) {
            QVERIFY(e.isUniqueViolation());
        }
        QCOMPARE(keys(tr), (QList<int>{1}));
        tr.commit();
    }

    void nestedSavepoints()
    {
        Transaction tr(m_db->attachment());
        {
            Savepoint outer(tr, QStringLiteral("OUTER_SP"));
            insert(tr, 1);
            {
                Savepoint inner(tr, QStringLiteral("INNER_SP"));
                insert(tr, 2);
                inner.rollback();
            }
            insert(tr, 3);
            outer.release();
        }
        QCOMPARE(keys(tr), (QList<int>{1, 3}));
        {
            Savepoint outer(tr, QStringLiteral("OUTER_SP"));
            insert(tr, 4);
            Savepoint inner(tr, QStringLiteral("INNER_SP"));
            insert(tr, 5);
            inner.release();
            outer.rollback(); // takes the released inner work with it
        }
        QCOMPARE(keys(tr), (QList<int>{1, 3}));
        tr.commit();
    }

    // A name used again after a rollback is a new savepoint: its own work is kept by its release.
    void nameCanBeUsedAgain()
    {
        Transaction tr(m_db->attachment());
        for (int round = 0; round < 3; ++round) {
            Savepoint sp(tr, QStringLiteral("ZAPISZ"));
            insert(tr, 10 + round);
            if (round == 1)
                sp.rollback();
            else
                sp.release();
        }
        QCOMPARE(keys(tr), (QList<int>{10, 12}));
        tr.commit();
    }

    void refusesNamesThatWouldChangeTheSql_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("digit first") << QStringLiteral("1SP");
        QTest::newRow("blank") << QStringLiteral("SP X");
        QTest::newRow("statement") << QStringLiteral("SP; DELETE FROM T");
        QTest::newRow("quote") << QStringLiteral("SP\"");
        QTest::newRow("Polish letter") << QStringLiteral("ZAPIS_ŻÓŁW");
        QTest::newRow("too long") << QString(32, u'S');
    }
    void refusesNamesThatWouldChangeTheSql()
    {
        QFETCH(QString, name);
        Transaction tr(m_db->attachment());
        insert(tr, 1);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Savepoint(tr, name));
        QCOMPARE(keys(tr), (QList<int>{1}));
    }
};

QTEST_GUILESS_MAIN(TestSavepoint)
#include "tst_savepoint.moc"
