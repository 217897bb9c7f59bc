// The screens of identification: the PIN dialog, the wait dialog with both readers, the issue
// confirmation and the operator register's badge button, driven as an operator would.

#include "core/employees/pin.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/employees/authorization.h"
#include "db/firebird/statement.h"
#include "devices/tcom.h"
#include "support/devicefixtures.h"
#include "support/fakemessages.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"
#include "ui/app/tfrmkaropern.h"
#include "ui/documents/issueconfirmation.h"
#include "ui/employees/badgeinput.h"
#include "ui/employees/registryreaders.h"
#include "ui/employees/tfrmautoryzacja.h"
#include "ui/employees/tfrmautoryzacjapin.h"
#include "ui/employees/tfrmkarkont.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace stelmar;

namespace {

// Deletions requested with deleteLater wait in the event queue. A null receiver delivers those of
// all objects at once, so closed screens are gone before the next step changes or destroys the
// session they were given.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs `action` on the modal dialog as soon as one is shown (the caller then calls what opens it).
void whenModal(std::function<void(QWidget*)> action, int attempts = 500)
{
    // A modal dialog blocks its caller but runs its own event loop, and this timer fires inside
    // that loop. With the default of 500 there are up to 501 looks about 10 ms apart, so roughly
    // five seconds. After that the action is dropped without a failure. The action is copied into
    // the timer, but what it captured by reference must still exist when it runs.
    QTimer::singleShot(10, [action, attempts] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            action(w);
            return;
        }
        if (attempts > 0)
            whenModal(action, attempts - 1);
    });
}

// A touch-memory adapter with whatever button the test puts on the probe.
struct Probe
{
    // Tests change this list while a wait is running; an adapter sees the change the next time it
    // is asked for its devices.
    QList<TouchMemoryRom> buttons;
};

// Every adapter made by the factory shares one Probe, so a test can put a button on the probe
// without reaching into the reader. setUp accepts whatever port text it gets, so a start that is
// refused in a touch-memory test was not refused by the adapter.
class ProbeAdapter : public devices::OneWireAdapter
{
public:
    explicit ProbeAdapter(std::shared_ptr<Probe> probe) : m_probe(std::move(probe)) {}
    bool setUp(const QString&) override { return true; }
    QList<TouchMemoryRom> devices() override { return m_probe->buttons; }
    void close() override {}

private:
    std::shared_ptr<Probe> m_probe;
};

// With STELMAR_SCREENSHOT_DIR set (under xvfb-run), the dialogs are saved there to be looked at.
void saveScreenshot(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("STELMAR_SCREENSHOT_DIR");
    // Without the variable nothing is grabbed. The result of the save is not checked, so a picture
    // that could not be written does not fail the test.
    if (!dir.isEmpty())
        w->grab().save(dir + "/" + name);
}

// All eight bytes differ, so the byte order is visible in the code that is read: the tests expect
// EFCDAB8967452301, with the last byte first and the 01 at the end.
const TouchMemoryRom kButton{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// Returns the new KONT_PK, which the generator supplies. A null karta makes an employee with no
// code on record. The caller commits.
int addEmployee(db::Transaction& tr, const QString& name, const QVariant& karta)
{
    db::Statement st(tr, "INSERT INTO KONT (KONT_PK, NAZWA, AKTYWNY, KARTA_MAGN) "
                         "VALUES (GEN_ID(GEN_KONT_PK, 1), :nazwa, 'T', :karta) RETURNING KONT_PK");
    st.bind("nazwa", name).bind("karta", karta);
    st.execute();
    // The row from RETURNING is read straight after execute, with no next() as in the SELECT of
    // value() below.
    return st.value(0).toInt();
}

// Stores the code exactly as given and, like addEmployee, leaves the commit to the caller.
void setOperatorBadge(db::Transaction& tr, int oper, const QString& badge)
{
    db::Statement st(tr, "UPDATE OPER SET KARTA_MAGN = :k WHERE OPER_PK = :o");
    st.bind("k", badge).bind("o", oper);
    st.execute();
}

} // namespace

class TestBadgeScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    // Takes the messages the session would show, so no message box stops a test. Tests look at the
    // count and at the last text.
    test::FakeMessages m_messages;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<test::PtyPair> m_pty;
    QTemporaryDir m_dir;
    // The adapter factory holds a copy of this pointer. Tests must change the contents of the
    // Probe; a new Probe assigned here would not be seen by the adapters.
    std::shared_ptr<Probe> m_probe;
    // The operator signed on in the session, with badge AD000001. m_other is a second
    // administrator, with AD000002, whose badge must not confirm for the first.
    int m_admin = 0;
    int m_other = 0;
    int m_jan = 0;   // badge 12345678
    int m_ewa = 0;   // PIN 4711 (digest)
    int m_stary = 0; // PIN AB7 in plain text
    int m_brak = 0;  // no code

    // Call it before the reader or screen is made. AUTORYZACJA has to be T, because with P or N no
    // reader is used whatever the kind. The port path is set for both kinds, though touch memory
    // takes its port from the workstation file.
    void useReader(const QString& kind)
    {
        m_session->parameters.insert("AUTORYZACJA", "T");
        m_session->readerKind = kind;
        m_session->readerPort = m_pty->readerPath();
    }

    // Replaces the whole file, so keys from an earlier call do not remain. The file is closed when
    // f goes out of scope, and a reader started afterwards finds the complete text.
    void writeWorkstationFile(const QString& body)
    {
        QFile f(m_dir.filePath("stanowisko.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(body.toUtf8());
    }

    // Gives the first column of the first row. A missing row and a NULL column both come back as a
    // null QVariant. The query must have one positional parameter, which takes the key.
    QVariant value(const QString& sql, int key)
    {
        db::Statement st(m_db->transaction(), sql);
        st.bind(0, key);
        st.execute();
        const QVariant v = st.next() ? st.value(0) : QVariant();
        st.close();
        return v;
    }

private slots:
    void initTestCase()
    {
        // Set before the first session exists, so that the tests work with the file in the
        // temporary directory and not with one belonging to the machine.
        qputenv("STELMAR_STANOWISKO_INI", QFile::encodeName(m_dir.filePath("stanowisko.ini")));
        m_probe = std::make_shared<Probe>();
        // The factory is static and stays in force for all tests. It makes a new adapter on each
        // call, and all of them look at the same Probe.
        ui::BadgeInput::setAdapterFactory(
            [probe = m_probe] { return std::make_unique<ProbeAdapter>(probe); });
    }

    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        db::Transaction& tr = m_db->transaction();
        m_admin = test::addOperator(tr, {"ADMIN", "Admin-1", 0});
        setOperatorBadge(tr, m_admin, "AD000001");
        m_other = test::addOperator(tr, {"ADMIN2", "Admin-2", 0});
        setOperatorBadge(tr, m_other, "AD000002");
        // The false makes this operator inactive. The badge is still on record, so its refusal in
        // badgeConfirmation comes from the state of the operator and not from an unknown code.
        setOperatorBadge(tr, test::addOperator(tr, {"STARY", "Stary-1", 0, false}), "AD000003");
        m_jan = addEmployee(tr, "JAN NOWAK", "12345678");
        // Stored as a digest, while the next employee keeps a plain code, so PIN checks are tried
        // against both forms.
        m_ewa = addEmployee(tr, "EWA LIS", pinDigest("4711"));
        m_stary = addEmployee(tr, "STARY PIN", "AB7");
        m_brak = addEmployee(tr, "BEZ KARTY", QVariant());
        // Committed so that other transactions can see the rows and a rollback during a test does
        // not remove them.
        tr.commit();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), m_db->transaction(), m_messages);
        m_session->workingDirectory = m_dir.path();
        m_session->oper.key = m_admin;
        m_session->oper.login = "ADMIN";
        // Level 0 is the administrator; operatorBadgeRefusals raises it to 1 to be turned away.
        m_session->oper.level = 0;
        // Starts with no confirmation at all. A test that needs badges or PINs sets the mode
        // itself, through useReader or directly.
        m_session->parameters.insert("AUTORYZACJA", "N");
        m_pty = std::make_unique<test::PtyPair>();
        QVERIFY(m_pty->start());
        // The OWFS entry gives touch memory a port to start with. No server has to run there,
        // since the fake adapter does not connect.
        writeWorkstationFile("[CZYTNIK]\nOWFS=127.0.0.1:4304\n");
        // The probe outlives the test, and a button left on it would be read at once by the next
        // touch-memory wait.
        m_probe->buttons.clear();
    }

    // The order matters: pending screens go first because they were given the session, then the
    // session, which was built on the attachment and transaction of the database, then the
    // database.
    void cleanup()
    {
        flushDeletes();
        m_session.reset();
        m_db.reset();
        m_pty.reset();
    }

    // ---- PIN dialog ---------------------------------------------------------------------------------

    void pinDialogEntry()
    {
        auto* dialog = new ui::TfrmAutoryzacjaPin(*m_session);
        QPointer<ui::TfrmAutoryzacjaPin> guard(dialog);
        dialog->setRepeatVisible(false);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->windowTitle(), QString("Autoryzacja PIN"));
        QCOMPARE(dialog->findChild<QLabel*>("Label1")->text(), QString("Pin: "));
        QVERIFY(dialog->findChild<QLabel*>("Label2")->isHidden());
        QCOMPARE(dialog->focusWidget(), dialog->edPin());
        QCOMPARE(dialog->edPin()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(dialog->edPin(), "ab1");
        // keyClicks turns each character into Latin-1, which has no ź, so this key event is built
        // by hand with its text. It shows that upper-casing covers Polish letters too.
        QTest::sendKeyEvent(QTest::Click, dialog->edPin(), Qt::Key_unknown, QString("ź"), Qt::NoModifier);
        QCOMPARE(dialog->edPin()->text(), QString("AB1Ź")); // upper case as typed
        // Four characters are already there and 24 more are typed, 28 in all. The limit of 20
        // leaves room for 16 of them, c to r, so s to z are lost.
        QTest::keyClicks(dialog->edPin(), "cdefghijklmnopqrstuvwxyz");
        QCOMPARE(dialog->edPin()->text().size(), kPinMaxLength);  // a 21st character is not taken
        QCOMPARE(dialog->pin(), QString("AB1ŹCDEFGHIJKLMNOPQR")); // 20 characters
        saveScreenshot(dialog, "autoryzacjapin.png");
        // Neither Accepted (1) nor Rejected (0), so -1 means the dialog has not finished. The slot
        // is called directly while the key or click is handled, and the result can be checked on
        // the next line.
        int result = -1;
        connect(dialog, &QDialog::finished, this, [&result](int r) { result = r; });
        QTest::keyClick(dialog->edPin(), Qt::Key_Return); // Enter presses OK
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(m_messages.count(), 0);
    }

    // The repeat field is shown unless setRepeatVisible(false) is called, as a new PIN has to be
    // typed twice. OK compares the two fields and refuses to close while they differ.
    void pinDialogRepeat()
    {
        auto* dialog = new ui::TfrmAutoryzacjaPin(*m_session);
        int result = -1;
        connect(dialog, &QDialog::finished, this, [&result](int r) { result = r; });
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->repeatVisible());
        QCOMPARE(dialog->findChild<QLabel*>("Label2")->text(), QString("Powtórz PIN:"));
        QTest::keyClicks(dialog->edPin(), "1234");
        QTest::keyClicks(dialog->edPin2(), "1235");
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QCOMPARE(result, -1); // stays open, both texts as typed
        QCOMPARE(m_messages.last().text, QString("Powtórzony Pin nie jest taki sam jak wprowadzony Pin!"));
        QCOMPARE(dialog->edPin()->text(), QString("1234"));
        QCOMPARE(dialog->edPin2()->text(), QString("1235"));
        // Backspace turns 1235 into 123 and the 4 makes it 1234, so the same dialog can be
        // corrected and accepted after a refusal.
        QTest::keyClick(dialog->edPin2(), Qt::Key_Backspace);
        QTest::keyClicks(dialog->edPin2(), "4");
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog->pin(), QString("1234"));
        // Cancel is never held back.
        auto* second = new ui::TfrmAutoryzacjaPin(*m_session);
        int cancelled = -1;
        connect(second, &QDialog::finished, this, [&cancelled](int r) { cancelled = r; });
        second->show();
        // The repeat field stays empty, so the fields differ and OK would be refused here.
        QTest::keyClicks(second->edPin(), "1");
        QTest::mouseClick(second->cancelButton(), Qt::LeftButton);
        QCOMPARE(cancelled, int(QDialog::Rejected));
    }

    // ---- Wait dialog and readers ------------------------------------------------------------------------

    void waitDialogLayout()
    {
        auto* dialog = new ui::TfrmAutoryzacja(*m_session);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->windowTitle(), QString("Autoryzacja"));
        QCOMPARE(dialog->prompt()->text(), QString("Odczytaj kartę identyfikacyjną"));
        QVERIFY(dialog->prompt()->wordWrap());
        // With OK hidden, an operator can leave the wait by presenting a badge or by pressing
        // Anuluj.
        QVERIFY(dialog->okButton()->isHidden());
        QVERIFY(dialog->cancelButton()->isVisible());
        QCOMPARE(dialog->cancelButton()->text(), QString("Anuluj"));
        saveScreenshot(dialog, "autoryzacja.png");
        dialog->close();
    }

    // The mode is decided before the kind. The P and N rows name readers that do exist, so their
    // None can come from the mode alone; an unknown kind in mode T also gives None.
    void readerKinds_data()
    {
        QTest::addColumn<QString>("autoryzacja");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expected");
        QTest::newRow("serial") << "T"
                                << "skinder" << int(ui::BadgeInput::Kind::Serial);
        QTest::newRow("touch memory") << "T"
                                      << "dallas" << int(ui::BadgeInput::Kind::TouchMemory);
        QTest::newRow("unknown kind") << "T"
                                      << "inny" << int(ui::BadgeInput::Kind::None);
        QTest::newRow("PIN mode uses no reader") << "P"
                                                 << "skinder" << int(ui::BadgeInput::Kind::None);
        QTest::newRow("no confirmation") << "N"
                                         << "dallas" << int(ui::BadgeInput::Kind::None);
    }

    void readerKinds()
    {
        QFETCH(QString, autoryzacja);
        QFETCH(QString, kind);
        QFETCH(int, expected);
        m_session->parameters.insert("AUTORYZACJA", autoryzacja);
        m_session->readerKind = kind;
        QCOMPARE(int(ui::BadgeInput::kindFor(*m_session)), expected);
    }

    // Follows one open port through three owners of the code: the handler while browsing, the wait
    // dialog while it is shown, then the handler again.
    void serialWait()
    {
        useReader("skinder");
        ui::BadgeInput reader(*m_session);
        QStringList browsing;
        reader.setHandler([&browsing](const QString& code) { browsing.append(code); });
        QVERIFY(reader.start());
        QVERIFY(m_pty->send("BROWSE01"));
        // Serial data arrives through the event loop, so the comparison is retried until the code
        // has come in.
        QTRY_COMPARE(browsing, QStringList{"BROWSE01"});
        // Queued before waitForBadge, which does not return until the dialog closes. The code is
        // sent once the dialog is up; sent earlier, it would go to the browsing handler.
        whenModal([this](QWidget* w) {
            QCOMPARE(w->windowTitle(), QString("Autoryzacja"));
            m_pty->send("WAIT0001");
        });
        QCOMPARE(reader.waitForBadge(nullptr), std::optional<QString>("WAIT0001"));
        QCOMPARE(browsing, QStringList{"BROWSE01"}); // the wait took the code
        QVERIFY(m_pty->send("BROWSE02"));
        QTRY_COMPARE(browsing, (QStringList{"BROWSE01", "BROWSE02"})); // handler back in force
        whenModal(
            [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("btnAnuluj"), Qt::LeftButton); });
        // Cancelling gives nullopt, not an empty code, and shows no message.
        QCOMPARE(reader.waitForBadge(nullptr), std::nullopt);
        QCOMPARE(m_messages.count(), 0);
    }

    void serialPortHeldElsewhere()
    {
        useReader("skinder");
        devices::TCom other(m_pty->readerPath());
        QVERIFY(other.setActive(true));
        ui::BadgeInput reader(*m_session);
        QVERIFY(!reader.start());
        QCOMPARE(m_messages.last().text,
                 QString("Niewłaściwa nazwa portu %1 lub jest on aktywny ").arg(m_pty->readerPath()));
        QVERIFY(!reader.isReading());
        // No wait for a badge that cannot come: the port is tried again, its message shown, and no
        // wait dialog opens.
        m_messages.clear();
        QCOMPARE(reader.waitForBadge(nullptr), std::nullopt);
        QCOMPARE(reader.waitDialog(), nullptr);
        QCOMPARE(
            m_messages.texts(),
            QStringList{QString("Niewłaściwa nazwa portu %1 lub jest on aktywny ").arg(m_pty->readerPath())});
    }

    // start() is not called here: waitForBadge begins the polling itself and stops it when it
    // returns. Its result is the code of the button in text form.
    void touchMemoryWait()
    {
        useReader("dallas");
        ui::BadgeInput reader(*m_session);
        reader.setPickUpInterval(50);
        // The button is put on only when the dialog is showing, so the code must come from a poll
        // made during the wait.
        whenModal([this](QWidget*) { m_probe->buttons = {kButton}; });
        QCOMPARE(reader.waitForBadge(nullptr), std::optional<QString>("EFCDAB8967452301"));
        QVERIFY(!reader.isReading()); // polled only for the wait
        m_probe->buttons.clear();
        QCOMPARE(m_messages.count(), 0);
    }

    // No default 1-Wire port: the message, and the program goes on without the reader.
    void touchMemoryWithoutPort()
    {
        useReader("dallas");
        writeWorkstationFile("[CZYTNIK]\nCOM=/dev/ttyUSB0\n");
        ui::BadgeInput reader(*m_session);
        QVERIFY(!reader.start());
        QCOMPARE(m_messages.last().text, QString("Proszę ustawić najpier numer portu"));
        // "wprowadź kod" says so again and opens no wait dialog.
        m_messages.clear();
        bool dialogShown = false;
        whenModal(
            [&dialogShown](QWidget* w) {
                dialogShown = true;
                QTest::mouseClick(w->findChild<QPushButton*>("btnAnuluj"), Qt::LeftButton);
            },
            20);
        QCOMPARE(reader.waitForBadge(nullptr), std::nullopt);
        QTest::qWait(300); // the watch above gives up after 200 ms
        QVERIFY(!dialogShown);
        QCOMPARE(m_messages.texts(), QStringList{"Proszę ustawić najpier numer portu"});
    }

    // ---- The employee register with the serial reader ------------------------------------------------

    // A badge code is stored and looked up the same way, whatever blanks the reader puts around it;
    // a code nobody holds (also a prefix of one, also one with bytes of 0x80 and more) moves nowhere
    // and reaches the database as text it can hold. "Anuluj" of the wait keeps the stored badge.
    void registerAssignsAndFindsBadges()
    {
        useReader("skinder");
        test::grantRights(m_db->transaction(), m_admin, {1, 2, 3});
        m_db->transaction().commit();
        auto* registry = new ui::TfrmKarKont1(*m_session);
        QPointer<ui::TfrmKarKont1> guard(registry);
        ui::attachRegistryReaders(*registry);
        registry->show();
        QVERIFY(QTest::qWaitForWindowExposed(registry));
        QVERIFY(registry->qrKar->locateKey(m_brak));
        whenModal([this](QWidget*) { m_pty->sendAtBaud("  00777\r\n"); });
        QTest::mouseClick(registry->findChild<QPushButton*>("btnWprowadzKod"), Qt::LeftButton);
        QCOMPARE(registry->qrKar->value("KARTA_MAGN").toString(), QString("00777"));
        // Cancelling the wait keeps it.
        whenModal(
            [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("btnAnuluj"), Qt::LeftButton); });
        QTest::mouseClick(registry->findChild<QPushButton*>("btnWprowadzKod"), Qt::LeftButton);
        QCOMPARE(registry->qrKar->value("KARTA_MAGN").toString(), QString("00777"));
        QTest::mouseClick(registry->okButton(), Qt::LeftButton);
        QTRY_VERIFY(!guard);
        QCOMPARE(value("SELECT KARTA_MAGN FROM KONT WHERE KONT_PK = ?", m_brak).toString(), QString("00777"));

        registry = new ui::TfrmKarKont1(*m_session);
        guard = registry;
        ui::attachRegistryReaders(*registry);
        registry->show();
        QVERIFY(QTest::qWaitForWindowExposed(registry));
        QVERIFY(registry->qrKar->locateKey(m_ewa));
        QVERIFY(m_pty->sendAtBaud("  00777\r\n"));
        QTRY_COMPARE(registry->qrKar->keyValue().toInt(), m_brak);
        QVERIFY(registry->qrKar->locateKey(m_ewa));
        devices::TCom* serial = registry->findChild<ui::BadgeInput*>()->serialReader();
        for (const auto& [sent, code] : {std::pair{QByteArray("0077\r\n"), QString("0077")},
                                         std::pair{QByteArray("1234\xE9\xFF\r\n"), QString("1234%E9%FF")}}) {
            QVERIFY(m_pty->sendAtBaud(sent));
            QTRY_COMPARE(serial->receivedText(), code);
            QCOMPARE(registry->qrKar->keyValue().toInt(), m_ewa);
        }
        QVERIFY(m_pty->sendAtBaud("12345678\r\n"));
        QTRY_COMPARE(registry->qrKar->keyValue().toInt(), m_jan);
        QCOMPARE(m_messages.count(), 0);
        registry->close();
    }

    // ---- Issue confirmation -------------------------------------------------------------------------

    void badgeConfirmation_data()
    {
        QTest::addColumn<QString>("employee"); // whose document
        QTest::addColumn<QString>("read");     // empty: the operator cancels the wait
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("message");
        const QString wrong = "     Błędny numer karty     ";
        QTest::newRow("employee's badge") << "JAN"
                                          << "12345678" << true << "";
        QTest::newRow("administrator's own badge") << "JAN"
                                                   << "AD000001" << true << "";
        QTest::newRow("own badge for an employee without one") << "BRAK"
                                                               << "AD000001" << true << "";
        QTest::newRow("another administrator's badge") << "JAN"
                                                       << "AD000002" << false << wrong;
        QTest::newRow("inactive operator's badge") << "JAN"
                                                   << "AD000003" << false << wrong;
        QTest::newRow("somebody else's badge") << "BRAK"
                                               << "12345678" << false << wrong;
        // A line of blanks is no code: the wait goes on until the operator cancels it.
        QTest::newRow("blank read, employee without badge") << "BRAK"
                                                            << "  \r\n"
                                                            << false << "";
        QTest::newRow("cancel") << "JAN"
                                << "" << false << "";
    }

    void badgeConfirmation()
    {
        QFETCH(QString, employee);
        QFETCH(QString, read);
        QFETCH(bool, confirmed);
        QFETCH(QString, message);
        useReader("skinder");
        ui::BadgeInput reader(*m_session);
        QVERIFY(reader.start());
        const int kont = employee == "JAN" ? m_jan : m_brak;
        ui::IssueConfirmation confirmation(*m_session, m_db->transaction(), &reader, nullptr);
        whenModal([this, read](QWidget* w) {
            if (!read.isEmpty())
                m_pty->send(read.toLatin1());
            if (read.trimmed().isEmpty()) {
                QTest::qWait(300); // longer than a code's pause: nothing came
                QVERIFY(QApplication::activeModalWidget() == w);
                QTest::mouseClick(w->findChild<QPushButton*>("btnAnuluj"), Qt::LeftButton);
            }
        });
        const std::optional<QString> kartaMagn =
            confirmation.confirm(kont, db::employeeBadgeCode(m_db->transaction(), kont));
        QCOMPARE(kartaMagn.has_value(), confirmed);
        if (confirmed)
            QCOMPARE(*kartaMagn, read); // what the editor writes into WYD.KARTA_MAGN
        if (message.isEmpty()) {
            QCOMPARE(m_messages.count(), 0);
        } else {
            QCOMPARE(m_messages.last().text, message);
            QCOMPARE(m_messages.last().caption, QString("Uwaga !"));
        }
    }

    // A right PIN may be stored as a digest or as plain text. The lower-case ab7 matches AB7
    // because the PIN field turns it into upper case. With no code on record, whatever is typed is
    // refused.
    void pinConfirmation_data()
    {
        QTest::addColumn<QString>("employee");
        QTest::addColumn<QString>("typed"); // empty: Anuluj
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("message");
        QTest::newRow("right") << "EWA"
                               << "4711" << true << "";
        QTest::newRow("wrong") << "EWA"
                               << "4712" << false << "Nieprawidłowy numer PIN";
        QTest::newRow("legacy plain, lower case typed") << "STARY"
                                                        << "ab7" << true << "";
        QTest::newRow("no PIN on record") << "BRAK"
                                          << "1" << false << "Nieprawidłowy numer PIN";
        QTest::newRow("a code from badge mode counts as a plain PIN") << "JAN"
                                                                      << "12345678" << true << "";
        QTest::newRow("cancel") << "EWA"
                                << "" << false << "";
    }

    void pinConfirmation()
    {
        QFETCH(QString, employee);
        QFETCH(QString, typed);
        QFETCH(bool, confirmed);
        QFETCH(QString, message);
        m_session->parameters.insert("AUTORYZACJA", "P");
        const int kont = employee == "EWA"     ? m_ewa
                         : employee == "STARY" ? m_stary
                         : employee == "JAN"   ? m_jan
                                               : m_brak;
        // No reader is passed, since PIN mode does not use one.
        ui::IssueConfirmation confirmation(*m_session, m_db->transaction(), nullptr, nullptr);
        // Starts as true and is set to false only by the dialog itself, so the check below also
        // fails if no PIN dialog was ever handled. When an existing PIN is asked for, the repeat
        // field must be hidden.
        bool repeatShown = true;
        whenModal([typed, &repeatShown](QWidget* w) {
            auto* pin = qobject_cast<ui::TfrmAutoryzacjaPin*>(w);
            QVERIFY(pin);
            repeatShown = pin->repeatVisible();
            if (typed.isEmpty()) {
                QTest::mouseClick(pin->cancelButton(), Qt::LeftButton);
                return;
            }
            QTest::keyClicks(pin->edPin(), typed);
            QTest::keyClick(pin->edPin(), Qt::Key_Return);
        });
        const std::optional<QString> kartaMagn = confirmation.confirm(kont);
        QVERIFY(!repeatShown);
        QCOMPARE(kartaMagn.has_value(), confirmed);
        // An empty string inside the optional means confirmed with no code to record, which is
        // different from the nullopt of a refusal or a cancel.
        if (confirmed)
            QCOMPARE(*kartaMagn, QString()); // a PIN is never written into the document
        QCOMPARE(m_messages.count(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(m_messages.last().text, message);
        // A confirmed plain PIN is replaced on record by its digest: AB7 goes in through init, and
        // a digest is read back here.
        if (employee == "STARY" && confirmed)
            QVERIFY(isPinDigest(value("SELECT KARTA_MAGN FROM KONT WHERE KONT_PK = ?", kont).toString()));
    }

    // ---- The operator register's badge button ----------------------------------------------------------

    void operatorBadgeButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("action"); // "read" or "cancel"
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("serial, read") << "skinder"
                                      << "read" << QVariant("NEW00001");
        QTest::newRow("serial, cancel keeps") << "skinder"
                                              << "cancel" << QVariant("AD000002");
        QTest::newRow("touch memory, read") << "dallas"
                                            << "read" << QVariant("EFCDAB8967452301");
        QTest::newRow("touch memory, cancel empties") << "dallas"
                                                      << "cancel" << QVariant();
    }

    void operatorBadgeButton()
    {
        QFETCH(QString, kind);
        QFETCH(QString, action);
        QFETCH(QVariant, stored);
        useReader(kind);
        auto* screen = new ui::TfrmKarOperN(*m_session);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen));
        // The button works on the current row, so the register is moved to the second
        // administrator first.
        QVERIFY(screen->qrKar->locateKey(m_other));
        QVERIFY(screen->badgeButton()->isEnabled());
        QCOMPARE(m_messages.count(), 0);
        // Has to be queued before the click, because the click does not return until the wait
        // dialog has been closed by a read or by Anuluj.
        whenModal([this, action, kind](QWidget* w) {
            QCOMPARE(w->windowTitle(), QString("Autoryzacja"));
            if (action == "cancel")
                QTest::mouseClick(w->findChild<QPushButton*>("btnAnuluj"), Qt::LeftButton);
            else if (kind == "skinder")
                m_pty->send("NEW00001");
            else
                m_probe->buttons = {kButton};
        });
        QTest::mouseClick(screen->badgeButton(), Qt::LeftButton);
        m_probe->buttons.clear();
        // Checked first in the dataset of the screen, before OK, and then in the table after OK,
        // to tell a wrong read from a failed save.
        const QVariant shown = screen->qrKar->value("KARTA_MAGN");
        QCOMPARE(shown.toString(), stored.toString());
        // A null and an empty string have the same text, and either one counts as emptied.
        QCOMPARE(shown.isNull() || shown.toString().isEmpty(), stored.isNull());
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        const QVariant saved = value("SELECT KARTA_MAGN FROM OPER WHERE OPER_PK = ?", m_other);
        QCOMPARE(saved.toString(), stored.toString());
        QCOMPARE(m_messages.count(), 0);
    }

    void operatorBadgeRefusals()
    {
        // Off unless the site confirms with badges.
        m_session->parameters.insert("AUTORYZACJA", "P");
        auto* off = new ui::TfrmKarOperN(*m_session);
        off->show();
        QVERIFY(!off->badgeButton()->isEnabled());
        off->close();
        // The first register is deleted before the session is changed, so only the second one
        // meets the new mode and level.
        flushDeletes();
        // Not an administrator.
        useReader("skinder");
        m_session->oper.level = 1;
        auto* screen = new ui::TfrmKarOperN(*m_session);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen));
        QVERIFY(screen->qrKar->locateKey(m_other));
        // No action is queued for a dialog: the refusal has to come before any wait opens, and the
        // click returns at once.
        QTest::mouseClick(screen->badgeButton(), Qt::LeftButton);
        QCOMPARE(m_messages.last().text, QString("Operator nie ma uprawnień administratora."));
        QCOMPARE(screen->qrKar->value("KARTA_MAGN").toString(), QString("AD000002"));
        screen->close();
    }

    // A register opened while another reader holds the port: the message, and the register works on.
    void operatorRegisterPortHeld()
    {
        useReader("skinder");
        devices::TCom other(m_pty->readerPath());
        QVERIFY(other.setActive(true));
        auto* screen = new ui::TfrmKarOperN(*m_session);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen));
        // The message may come after the window is shown, from the event loop, so the count is
        // retried. It must be exactly one.
        QTRY_COMPARE(m_messages.count(), 1);
        QCOMPARE(m_messages.last().text,
                 QString("Niewłaściwa nazwa portu %1 lub jest on aktywny ").arg(m_pty->readerPath()));
        QVERIFY(screen->qrKar->locateKey(m_other));
        // The row is put into edit mode before the value is set, and OK then saves it, which shows
        // that the missing reader does not hold back ordinary edits.
        QVERIFY(screen->qrKar->edit());
        QVERIFY(screen->qrKar->setValue("NAZWISKO", "ZMIENIONY"));
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        QCOMPARE(value("SELECT NAZWISKO FROM OPER WHERE OPER_PK = ?", m_other).toString(),
                 QString("ZMIENIONY"));
    }
};

// With widgets in use this main creates a QApplication. The moc output is included below because
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestBadgeScreens)
#include "tst_badgescreens.moc"
