/*
 * Tests both implementations of the message interface: the real boxes, pressed by a timer while
 * they block, and the double that other tests use in their place. The boxes run from a table
 * giving kind, buttons, caption and key or button, with the captions and answer expected. The
 * double is checked for its queue, its record and its count of unanswered questions.
 */
#include "support/fakemessages.h"
#include "ui/base/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace stelmar;
using Answer = Messages::Answer;
using Buttons = Messages::Buttons;
using Kind = Messages::Kind;

class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    // The real boxes: Polish buttons, the caption given or the kind's own, the button pressed.
    void boxes_data()
    {
        // Enum values travel as int, so the enums need not be registered as meta types; boxes()
        // casts them back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("press"); // the button text pressed; empty: Esc
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("shownCaption");
        QTest::addColumn<int>("answer");

        QTest::newRow("information") << int(Kind::Information) << int(Buttons::Ok) << ""
                                     << "OK" << QStringList{"OK"} << "Informacja" << int(Answer::Ok);
        QTest::newRow("error with caption")
            << int(Kind::Error) << int(Buttons::Ok) << "Błąd logowania"
            << "OK" << QStringList{"OK"} << "Błąd logowania" << int(Answer::Ok);
        QTest::newRow("Tak") << int(Kind::Question) << int(Buttons::YesNo) << ""
                             << "Tak" << QStringList{"Tak", "Nie"} << "Potwierdzenie" << int(Answer::Yes);
        QTest::newRow("Nie") << int(Kind::Question) << int(Buttons::YesNo) << "Mail"
                             << "Nie" << QStringList{"Tak", "Nie"} << "Mail" << int(Answer::No);
        // Esc has to count as the cautious answer: No where there are two buttons, Cancel where
        // Anuluj is offered.
        QTest::newRow("Esc on Tak/Nie")
            << int(Kind::Question) << int(Buttons::YesNo) << ""
            << "" << QStringList{"Tak", "Nie"} << "Potwierdzenie" << int(Answer::No);
        QTest::newRow("Anuluj of three")
            << int(Kind::Question) << int(Buttons::YesNoCancel) << ""
            << "Anuluj" << QStringList{"Tak", "Nie", "Anuluj"} << "Potwierdzenie" << int(Answer::Cancel);
        QTest::newRow("Esc of three")
            << int(Kind::Question) << int(Buttons::YesNoCancel) << ""
            << "" << QStringList{"Tak", "Nie", "Anuluj"} << "Potwierdzenie" << int(Answer::Cancel);
        QTest::newRow("OK of OK/Anuluj")
            << int(Kind::Warning) << int(Buttons::OkCancel) << "Uwaga !!!"
            << "OK" << QStringList{"OK", "Anuluj"} << "Uwaga !!!" << int(Answer::Ok);
    }

    void boxes()
    {
        QFETCH(int, kind);
        QFETCH(int, buttons);
        QFETCH(QString, caption);
        QFETCH(QString, press);
        QFETCH(QStringList, texts);
        QFETCH(QString, shownCaption);
        QFETCH(int, answer);

        QStringList seenTexts;
        QString seenCaption;
        QString seenText;
        // Must be scheduled before show(), which blocks until the box closes; the timer fires
        // inside the box's own event loop. The captured locals are still alive then, because
        // show() has not returned.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Returns from the lambda only. The captions and texts would then stay empty and the
            // comparisons below fail as well.
            QVERIFY(box);
            seenCaption = box->windowTitle();
            seenText = box->text();
            // Collected before anything is pressed, while the box is certainly still open.
            for (QAbstractButton* b : box->buttons())
                seenTexts << b->text();
            if (press.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == press)
                    b->click();
        });
        ui::BoxMessages messages;
        // Ok is passed in each row, even where the box has no OK button, and still the answer must
        // come from the button pressed or from Esc.
        const Answer got =
            messages.show(Kind(kind), caption, "Zapisać zmiany?", Buttons(buttons), Answer::Ok);
        QCOMPARE(int(got), answer);
        // The order of buttons in a message box depends on the platform, so both lists are sorted
        // and only their content is compared.
        seenTexts.sort();
        texts.sort();
        QCOMPARE(seenTexts, texts);
        QCOMPARE(seenCaption, shownCaption);
        QCOMPARE(seenText, QString("Zapisać zmiany?"));
    }

    // The double answers from its queue, records everything, and counts questions nobody answered.
    void fakeMessages()
    {
        test::FakeMessages fake;
        // One answer for three questions: information() takes none, the first confirm() uses up
        // No, and the other two find the queue empty. That gives unexpected() 2, while count() is
        // 4 because the information is recorded too.
        fake.answer(Answer::No);
        fake.information("Zapisano.");
        QVERIFY(!fake.confirm("Czy na pewno chcesz usunąć te dane ???"));
        QCOMPARE(fake.askYesNoCancel("Zapisać zmiany?"), Answer::Cancel); // queue empty: escape answer
        // With nothing queued, confirm() gives false, so a forgotten answer never counts as
        // consent.
        QVERIFY(!fake.confirm("Jeszcze raz?"));
        QCOMPARE(fake.count(), 4);
        QCOMPARE(fake.unexpected(), 2);
        QCOMPARE(fake.texts(), (QStringList{"Zapisano.", "Czy na pewno chcesz usunąć te dane ???",
                                            "Zapisać zmiany?", "Jeszcze raz?"}));
        QCOMPARE(fake.shown().at(0).kind, Kind::Information);
        QCOMPARE(fake.shown().at(2).buttons, Buttons::YesNoCancel);
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
