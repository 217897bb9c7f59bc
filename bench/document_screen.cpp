// The document screen and the worn-tool exchange card through their real widgets on a generated
// crib: what a storekeeper at the counter waits for.
//
//   document_screen DATABASE [all|open|dodaj|ok|card] [ROUNDS] [--mag MAG_PK] [--year YEAR]
//                   (default all, 5 rounds, the warehouse with the most issues in the working
//                   year, the current year)
//
//   open   opening "WYDANIE" on the warehouse with the most issues in the working year: from the
//          construction to the first paint with the new document's header page shown;
//   dodaj  "Dodaj" on the lines page until the tool picker is painted with the focus in its filter
//          (ready for a keystroke); each keystroke of a scanner's barcode (exact search) and of a
//          name typed after a click on the "Nazwa" title; the scanner's Enter until the quantity
//          has the focus;
//   ok     OK on a new issue of 20 lines (made through the picker as a scanner does) until the
//          screen is closed, its form printed to a PDF folder instead of the preview; the same
//          without printing;
//   card   the exchange card "Karta narzędzia": opening it, "Narzędzie" until the lot picker is
//          ready, keystrokes of a name in its filter.
//
// Each figure is set beside the plain SQL the step cannot do without, run in the same process on
// the same transaction (the floor). Writes into DATABASE (an operator "BENCH" with every right, the
// issues saved by "ok"): give it a COPY of a crib (`stelmar-admin generate`). Run it with
// QT_QPA_PLATFORM=offscreen or under `xvfb-run -a`.

#include "benchtiming.h"
#include "core/app/documentaccess.h"
#include "core/app/messages.h"
#include "db/app/operators.h"
#include "db/app/parameters.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/documents/documentsave.h"
#include "db/firebird/attachment.h"
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "print/documents/documentprints.h"
#include "print/tools/toolprints.h"
#include "ui/base/tdictionary.h"
#include "ui/data/datagrid.h"
#include "ui/documents/tfrmexchangecard.h"
#include "ui/documents/tfrmwyd.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

using namespace stelmar;

namespace {

QTextStream out(stdout);

using bench::Figures;
using bench::ms;

void report(const QString& name, const Figures& f, const Figures* floor = nullptr)
{
    bench::report(out, name, f, floor);
}

QVariant scalar(db::Transaction& tr, const QString& sql, const QVariantMap& params = {})
{
    db::Statement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.bind(it.key(), it.value());
    st.execute();
    const QVariant v = st.next() ? st.value(0) : QVariant();
    st.close();
    return v;
}

// Times a plain statement: execute and read up to `rows` rows (all when 0).
double timeSql(db::Transaction& tr, const QString& sql, const QVariantMap& params, int rows = 0)
{
    QElapsedTimer t;
    t.start();
    db::Statement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.bind(it.key(), it.value());
    st.execute();
    int n = 0;
    while ((rows == 0 || n < rows) && st.next())
        ++n;
    st.close();
    return ms(t);
}

// The list of a picker shown by TDictionary (one list or the first of two).
ui::DictionaryList* pickerList(ui::TfrmMoja* dialog)
{
    if (auto* one = qobject_cast<ui::TfrmDictonary*>(dialog))
        return one->list();
    if (auto* two = qobject_cast<ui::TfrmDictonaryExt*>(dialog))
        return two->list(1);
    return nullptr;
}

// Runs `whenReady` once the picker is painted with the focus in its filter; `started` is the moment
// the operator's key went down.
void whenPickerReady(ui::TDictionary* dictionary, const QElapsedTimer& started, Figures* readyFigures,
                     std::function<void(ui::TfrmMoja*, ui::DictionaryList*)> whenReady)
{
    dictionary->aboutToShow = [&started, readyFigures, whenReady](ui::TfrmMoja* dialog) {
        auto check = std::make_shared<std::function<void()>>();
        *check = [&started, readyFigures, whenReady, dialog, check] {
            ui::DictionaryList* list = pickerList(dialog);
            if (!dialog->isVisible() || !list || !list->filterEdit()->hasFocus()) {
                QTimer::singleShot(0, dialog, *check);
                return;
            }
            dialog->repaint();
            if (readyFigures)
                readyFigures->add(ms(started));
            whenReady(dialog, list);
        };
        QTimer::singleShot(0, dialog, *check);
    };
}

// A character typed as the keyboard (or a scanner) types it; Polish letters included.
void typeChar(QWidget* control, QChar ch)
{
    const Qt::Key key = ch.isDigit()               ? Qt::Key(Qt::Key_0 + ch.digitValue())
                        : ch >= u'A' && ch <= u'Z' ? Qt::Key(Qt::Key_A + (ch.unicode() - u'A'))
                                                   : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Press, control, key, QString(ch), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, control, key, QString(ch), Qt::NoModifier);
}

void typeText(QWidget* control, const QString& text)
{
    for (const QChar ch : text)
        typeChar(control, ch);
}

// One keystroke into the picker's filter, painted.
double keystroke(ui::TfrmMoja* dialog, QLineEdit* filter, QChar ch)
{
    QElapsedTimer t;
    t.start();
    typeChar(filter, ch);
    dialog->repaint();
    return ms(t);
}

struct Bench
{
    db::Attachment& att;
    db::Transaction& tr;
    db::Session& session;
    QString folder;
    int rounds = 5;
    int mag = 0;
    int person = 0;
    QString personName;
    // Picker rows of tools whose first lot row has at least 1 in stock: barcode, tool record.
    QList<std::pair<QString, int>> stocked;
    QString lastBarcode; // the tool whose name comes last in the warehouse: the picker reaches it last
    QString lastName;

    const DocumentAccess access{true, true, false, {}};

    ui::TfrmWyd* openIssue()
    {
        auto* screen = new ui::TfrmWyd(session, QStringLiteral("WYDANIE"), access);
        screen->setAttribute(Qt::WA_DeleteOnClose);
        screen->show();
        QApplication::processEvents();
        screen->repaint();
        return screen;
    }

    void close(ui::TfrmWyd* screen)
    {
        if (screen && screen->isVisible())
            screen->cancel();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The party typed into the name field and the lines page shown.
    bool toLines(ui::TfrmWyd* screen)
    {
        screen->partyEdit()->setFocus();
        typeText(screen->partyEdit(), personName.left(12));
        QTest::keyClick(screen->partyEdit(), Qt::Key_Return);
        if (screen->datasets().qrWyd->value(QStringLiteral("KONT_PK")).toInt() != person) {
            out << "the party was not found by its name" << Qt::endl;
            return false;
        }
        return screen->goToPage(3);
    }

    // A line of 1 of the tool `barcode`, as a scanner and the keyboard make it.
    // `firstKey` takes the first keystroke after "Dodaj", `keys` the others.
    bool scanLine(ui::TfrmWyd* screen, const QString& barcode, Figures* ready = nullptr,
                  Figures* keys = nullptr, Figures* enter = nullptr, Figures* firstKey = nullptr)
    {
        QElapsedTimer started;
        QElapsedTimer enterTimer;
        whenPickerReady(screen->toolPicker(), started, ready,
                        [&](ui::TfrmMoja* dialog, ui::DictionaryList* list) {
                            bool first = true;
                            for (const QChar ch : barcode) {
                                const double t = keystroke(dialog, list->filterEdit(), ch);
                                if (Figures* f = first && firstKey ? firstKey : keys)
                                    f->add(t);
                                first = false;
                            }
                            enterTimer.start();
                            QTest::keyClick(list->filterEdit(), Qt::Key_Return);
                            if (dialog->isVisible()) {
                                out << "the picker did not pick " << barcode << Qt::endl;
                                dialog->cancel();
                            }
                        });
        started.start();
        QPushButton* dodaj = screen->button(QStringLiteral("btnDodaj"));
        dodaj->setFocus();
        QTest::keyClick(dodaj, Qt::Key_Return);
        screen->toolPicker()->aboutToShow = nullptr;
        // The picked tool's line: posted with one piece and kept in edit for the quantity (being
        // inserted when the tool has no stock).
        auto* quantity = qobject_cast<QLineEdit*>(screen->focusWidget());
        const db::Dataset::State state = screen->datasets().qrWydP->state();
        if (!quantity || (state != db::Dataset::State::Insert && state != db::Dataset::State::Edit))
            return false;
        screen->repaint();
        if (enter)
            enter->add(ms(enterTimer));
        quantity->selectAll();
        typeText(quantity, QStringLiteral("1"));
        QTest::keyClick(quantity, Qt::Key_Return);
        return screen->datasets().qrWydP->state() == db::Dataset::State::Browse;
    }

    void open()
    {
        const QString countSql =
            QStringLiteral("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'W' AND MAG_PK = :M AND ROK = :R");
        out << "issues of warehouse " << mag << " in " << session.year << ": "
            << scalar(tr, countSql, {{QStringLiteral("M"), mag}, {QStringLiteral("R"), session.year}}).toInt()
            << Qt::endl;
        Figures opening, list, first, latest;
        QString listSql;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            QPointer<ui::TfrmWyd> screen = openIssue();
            opening.add(ms(t));
            if (screen->pages()->currentIndex() != 1 || !screen->newDocumentKey().isValid())
                out << "the new document's header is not shown" << Qt::endl;
            listSql = screen->datasets().qrWyd->selectSql();
            close(screen);
            tr.rollback();
            // The floor: the list of the kind read whole (the screen goes to its last document),
            // and its first screenful alone.
            const QVariantMap p{{QStringLiteral("RODZAJ"), QStringLiteral("W")},
                                {QStringLiteral("MAG_PK"), mag},
                                {QStringLiteral("ROK"), session.year}};
            list.add(timeSql(tr, listSql, p));
            first.add(timeSql(tr, listSql, p, 50));
            latest.add(timeSql(tr,
                               QStringLiteral("SELECT MAX(DATA) FROM WYD WHERE MAG_PK = :M AND RODZAJ = 'W'"),
                               {{QStringLiteral("M"), mag}}));
            tr.rollback();
        }
        report(QStringLiteral("open \"WYDANIE\" to the header page painted"), opening, &list);
        report(QStringLiteral("  floor: the first 50 documents of the list"), first);
        report(QStringLiteral("  floor: the latest date of the kind"), latest);
    }

    void dodaj()
    {
        Figures ready, readyAfterList, firstKeys, scanKeys, scanEnter, lastFirst, lastKeys, nameKeys,
            floorOpen, floorCode, floorName, floorList;
        for (int r = 0; r < rounds; ++r) {
            QPointer<ui::TfrmWyd> screen = openIssue();
            if (!toLines(screen)) {
                close(screen);
                return;
            }
            // Three lines a round: two tools spread over the alphabet, then the last tool by name.
            for (int i = 0; i < 2; ++i)
                if (!scanLine(screen, stocked.at((r * 7 + i * 3) % stocked.size()).first, &ready, &scanKeys,
                              &scanEnter, &firstKeys))
                    out << "no line for " << stocked.at((r * 7 + i * 3) % stocked.size()).first << Qt::endl;
            if (!scanLine(screen, lastBarcode, &ready, &lastKeys, &scanEnter, &lastFirst))
                out << "no line for the last tool " << lastBarcode << Qt::endl;
            // "Dodaj" after the picker's list was read to its end (what a search that reads the
            // list leaves behind): the list held is thrown away or kept.
            screen->datasets().qrNarz->fetchAll();
            if (!scanLine(screen, stocked.at((r * 7 + 11) % stocked.size()).first, &readyAfterList, &scanKeys,
                          &scanEnter, &firstKeys))
                out << "no line after the list was read" << Qt::endl;
            // A name typed after a click on the title "Nazwa"; the picker is then cancelled.
            QElapsedTimer started;
            whenPickerReady(
                screen->toolPicker(), started, &ready, [&](ui::TfrmMoja* dialog, ui::DictionaryList* list) {
                    const int column = list->grid()->datasetModel()->columnOf(QStringLiteral("NAZWA"));
                    emit list->grid()->horizontalHeader()->sectionClicked(column);
                    for (const QChar ch : lastName.left(8))
                        nameKeys.add(keystroke(dialog, list->filterEdit(), ch));
                    dialog->cancel();
                });
            started.start();
            screen->addLine();
            screen->toolPicker()->aboutToShow = nullptr;
            // The picker's own select (the lots and the card's columns it shows) is the floor.
            const QString pickerSql = screen->datasets().qrNarz->selectSql();
            close(screen);
            tr.rollback();

            const QVariantMap p{{QStringLiteral("M"), mag}};
            const QVariantMap pickerParams{{QStringLiteral("MAG_PK"), mag},
                                           {QStringLiteral("W"), QStringLiteral("T")},
                                           {QStringLiteral("Z"), QStringLiteral("N")},
                                           {QStringLiteral("OD_NAZWY"), QVariant()},
                                           {QStringLiteral("OD_NARZ_PK"), QVariant()},
                                           {QStringLiteral("WSTECZ"), QStringLiteral("N")}};
            floorOpen.add(timeSql(tr, pickerSql, pickerParams, 200));
            floorCode.add(timeSql(
                tr,
                QStringLiteral(
                    "SELECT FIRST 1 KLUCZ, NAZWA, NARZ_PK FROM PARTIE_NARZ_KODU(:M, 'T', 'N', :B, NULL)"),
                {{QStringLiteral("M"), mag}, {QStringLiteral("B"), lastBarcode}}));
            QVariantMap fromName = pickerParams;
            fromName.insert(QStringLiteral("OD_NAZWY"), lastName.left(8));
            floorName.add(timeSql(tr, pickerSql, fromName, 200));
            if (r == 0)
                floorList.add(timeSql(
                    tr, QStringLiteral("SELECT NARZ_PK FROM PARTIE_MAGAZYNU(:M, 'T', 'N', NULL)"), p));
            tr.rollback();
        }
        report(QStringLiteral("\"Dodaj\" to the picker ready for a key"), ready, &floorOpen);
        report(QStringLiteral("\"Dodaj\" after the list was read whole"), readyAfterList, &floorOpen);
        report(QStringLiteral("  first keystroke after \"Dodaj\" (scanner)"), firstKeys, &floorCode);
        report(QStringLiteral("  other keystrokes of a scanned barcode"), scanKeys, &floorCode);
        report(QStringLiteral("  first keystroke, last tool by name"), lastFirst, &floorCode);
        report(QStringLiteral("  other keystrokes, last tool by name"), lastKeys, &floorCode);
        report(QStringLiteral("  scanner's Enter to the quantity focused"), scanEnter);
        report(QStringLiteral("  keystroke of a name (title \"Nazwa\")"), nameKeys, &floorName);
        report(QStringLiteral("  floor: the by-barcode lookup"), floorCode);
        report(QStringLiteral("  floor: 200 rows from the name"), floorName);
        report(QStringLiteral("  for comparison: the whole picker list"), floorList);
    }

    void ok()
    {
        Figures withPrint, withoutPrint, floor;
        const QString pdfFolder = QDir(folder).filePath(QStringLiteral("pdf"));
        QDir().mkpath(pdfFolder);
        int pdfs = 0;
        for (int r = 0; r < 2 * rounds; ++r) {
            const bool print = r % 2 == 0;
            QPointer<ui::TfrmWyd> screen = openIssue();
            if (!toLines(screen)) {
                close(screen);
                return;
            }
            if (print)
                screen->setPrintHandler(
                    [this, pdfFolder, &pdfs](ui::TfrmWyd& w, const QList<db::documents::Printout>&) {
                        const auto result = print::printSaveOutcome(
                            tr, w.lastSave(), print::documentPrintSettings(session, true),
                            print::companyBlock(session), print::DocumentPrintOutput::pdf(pdfFolder));
                        if (!result.ok())
                            out << "printing failed: " << result.error << Qt::endl;
                        pdfs += int(result.pdfFiles.size());
                    });
            for (int i = 0; i < 20; ++i)
                if (!scanLine(screen, stocked.at((r * 20 + i) % stocked.size()).first)) {
                    out << "a line was not added" << Qt::endl;
                    close(screen);
                    return;
                }
            const int lines = screen->datasets().qrWydP->rowCount();
            QElapsedTimer t;
            t.start();
            QTest::keyClick(screen, Qt::Key_F10);
            const double took = ms(t);
            if (screen && screen->isVisible()) {
                out << "OK did not close the screen (" << lines << " lines)" << Qt::endl;
                close(screen);
                tr.rollback();
                continue;
            }
            (print ? withPrint : withoutPrint).add(took);
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        out << "PDF files written: " << pdfs << Qt::endl;
        // The floor: the service save alone (number, recount, commit) of a 20-line issue made the
        // same way.
        const auto* issue = stelmar::documents::findDocumentKind(QStringLiteral("WYDANIE"));
        for (int r = 0; r < rounds; ++r) {
            db::documents::HeaderDraft h =
                db::documents::createHeader(tr, *issue, QVariant(), QDate::currentDate());
            h.kontPk = person;
            db::documents::insertHeader(tr, h, mag);
            db::Statement line(tr, QStringLiteral("INSERT INTO WYDP (WYD_PK, NARZ_PK, ROZCHOD, PRZYCHOD, "
                                                  "WYDP_PK_ZAKUP, CENA_ZAKUPU) SELECT FIRST 1 :W, :N, 1, 0, "
                                                  "P.WYDP_PK_ZAKUP, P.CENA FROM PARTIE_NARZ(:N, 'N') P"));
            for (int i = 0; i < 20; ++i) {
                line.bind(QStringLiteral("W"), h.wydPk)
                    .bind(QStringLiteral("N"), stocked.at((r * 20 + 100 + i) % stocked.size()).second);
                line.execute();
            }
            tr.commit();
            db::documents::SaveRequest rq;
            rq.kind = issue;
            rq.wydPk = h.wydPk;
            rq.newDocument = true;
            rq.magPk = mag;
            rq.workingYear = session.year;
            QElapsedTimer t;
            t.start();
            db::documents::saveDocument(tr, rq);
            tr.commit();
            floor.add(ms(t));
        }
        report(QStringLiteral("OK on 20 lines, printed to PDF, to closed"), withPrint, &floor);
        report(QStringLiteral("OK on 20 lines without printing"), withoutPrint, &floor);
        report(QStringLiteral("  floor: saveDocument and commit alone"), floor);
    }

    void card()
    {
        Figures opening, ready, keys, floorOpen, floorPicker, floorName;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            QPointer<ui::TfrmExchangeCard> screen = new ui::TfrmExchangeCard(session);
            screen->setAttribute(Qt::WA_DeleteOnClose);
            screen->show();
            QApplication::processEvents();
            screen->repaint();
            opening.add(ms(t));
            QElapsedTimer started;
            whenPickerReady(screen->dictNarz(), started, &ready,
                            [&](ui::TfrmMoja* dialog, ui::DictionaryList* list) {
                                for (const QChar ch : lastName.left(8))
                                    keys.add(keystroke(dialog, list->filterEdit(), ch));
                                dialog->cancel();
                            });
            started.start();
            QTest::mouseClick(screen->toolButton(), Qt::LeftButton);
            screen->dictNarz()->aboutToShow = nullptr;
            const QString pickerSql = screen->qrNarz()->selectSql();
            screen->cancel();
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            tr.rollback();
            const QVariantMap p{{QStringLiteral("M"), mag}};
            floorOpen.add(timeSql(
                tr,
                QStringLiteral(
                    "SELECT W.WYD_PK, W.DOKUMENT, W.DATA, P.ROZCHOD, P.NARZ_PK FROM WYD W LEFT JOIN WYDP P "
                    "ON "
                    "P.WYD_PK = W.WYD_PK WHERE W.RODZAJ = 'KZ' AND W.MAG_PK = :M AND W.ROK = :R ORDER BY "
                    "W.DOKUMENT"),
                {{QStringLiteral("M"), mag}, {QStringLiteral("R"), session.year}}, 200));
            // The lot picker's own select: its first 200 rows, and 200 from the name typed.
            QVariantMap pickerParams{{QStringLiteral("MAG_PK"), mag},
                                     {QStringLiteral("W"), QStringLiteral("T")},
                                     {QStringLiteral("Z"), QStringLiteral("N")},
                                     {QStringLiteral("OD_NAZWY"), QVariant()},
                                     {QStringLiteral("OD_NARZ_PK"), QVariant()},
                                     {QStringLiteral("WSTECZ"), QStringLiteral("N")}};
            floorPicker.add(timeSql(tr, pickerSql, pickerParams, 200));
            pickerParams.insert(QStringLiteral("OD_NAZWY"), lastName.left(8));
            floorName.add(timeSql(tr, pickerSql, pickerParams, 200));
            tr.rollback();
        }
        report(QStringLiteral("exchange card: open to painted"), opening, &floorOpen);
        report(QStringLiteral("  \"Narzędzie\" to the lot picker ready"), ready, &floorPicker);
        report(QStringLiteral("  keystroke of a name in the lot picker"), keys, &floorName);
    }
};

} // namespace

int main(int argc, char** argv)
{
    db::ensureFirebirdEnvironment();
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    int chosenMag = 0;
    if (const int i = args.indexOf(QStringLiteral("--mag")); i > 0 && i + 1 < args.size()) {
        chosenMag = args[i + 1].toInt();
        args.remove(i, 2);
    }
    // The working year (default: the current one): a crib generated in the first days of a year
    // holds its full year of documents in the year before.
    int chosenYear = QDate::currentDate().year();
    if (const int i = args.indexOf(QStringLiteral("--year")); i > 0 && i + 1 < args.size()) {
        chosenYear = args[i + 1].toInt();
        args.remove(i, 2);
    }
    if (args.size() < 2) {
        out << "usage: document_screen DATABASE [all|open|dodaj|ok|card] [ROUNDS] [--mag MAG_PK] [--year "
               "YEAR]"
            << Qt::endl;
        return 2;
    }
    const QString what = args.size() > 2 ? args[2] : QStringLiteral("all");
    db::ConnectionParams params;
    params.path = args[1];
    db::Attachment att = db::Attachment::connect(params);
    db::Transaction trMain(att);
    bench::PrintedMessages messages(out);
    db::Session session(att, trMain, messages);
    QTemporaryDir dir;
    session.workingDirectory = dir.path();

    // The operator: every right (the document entries and the screen's own rights are read from the
    // database).
    const QVariant oper = scalar(trMain, QStringLiteral("SELECT OPER_PK FROM OPER WHERE LOGIN = 'BENCH'"));
    if (oper.isValid() && !oper.isNull()) {
        session.oper.key = oper.toInt();
    } else {
        db::NewOperator op;
        op.login = QStringLiteral("BENCH");
        op.password = QStringLiteral("bench-dokumenty");
        op.nazwisko = QStringLiteral("Pomiar");
        session.oper.key = db::createAdministrator(trMain, op);
        trMain.commit();
    }
    session.oper.login = QStringLiteral("BENCH");
    db::loadCompanyAndParameters(session);
    // The counter as the figures want it: one picker per "Dodaj", no employee confirmation.
    session.parameters.insert(QStringLiteral("WIELOKROTNE_WYDAWANIE"), QStringLiteral("N"));
    session.parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("N"));
    session.year = chosenYear;

    Bench b{att, trMain, session, dir.path()};
    if (args.size() > 3)
        b.rounds = std::max(1, args[3].toInt());
    b.mag = scalar(trMain,
                   QStringLiteral(
                       "SELECT FIRST 1 MAG_PK FROM WYD WHERE RODZAJ = 'W' AND ROK = :R GROUP BY MAG_PK "
                       "ORDER BY COUNT(*) DESC"),
                   {{QStringLiteral("R"), session.year}})
                .toInt();
    if (chosenMag != 0)
        b.mag = chosenMag;
    session.warehouseKey = b.mag;
    {
        db::Statement st(trMain,
                         QStringLiteral("SELECT FIRST 1 KONT_PK, NAZWA FROM KONT WHERE AKTYWNY = 'T' AND "
                                        "NAZWA NOT STARTING WITH 'LIKWIDACJA' ORDER BY NAZWA DESC"));
        st.execute();
        if (st.next()) {
            b.person = st.value(0).toInt();
            b.personName = st.value(1).toString();
        }
    }
    {
        // Tools spread over the warehouse (about 400 records) whose first picker row (lots in key
        // order, as the picker lists them) holds 1 or more.
        const int step =
            std::max(1, scalar(trMain, QStringLiteral("SELECT COUNT(*) FROM NARZ WHERE MAG_PK = :M"),
                               {{QStringLiteral("M"), b.mag}})
                                .toInt() /
                            400);
        db::Statement st(trMain, QStringLiteral("SELECT FIRST 400 N.NARZ_PK, N.BARCODE FROM NARZ N WHERE "
                                                "N.MAG_PK = :M AND N.STAN_AKT >= 1 AND N.SKLADANE = 'N' AND "
                                                "N.BARCODE IS NOT NULL AND MOD(N.NARZ_PK, :S) = 0 ORDER BY "
                                                "N.NARZ_PK"));
        st.bind(QStringLiteral("M"), b.mag).bind(QStringLiteral("S"), step);
        st.execute();
        QList<std::pair<QString, int>> candidates;
        while (st.next())
            candidates.append({st.value(1).toString(), st.value(0).toInt()});
        st.close();
        for (const auto& [barcode, narz] : candidates) {
            const QVariant first = scalar(
                trMain,
                QStringLiteral("SELECT FIRST 1 STAN FROM (SELECT WYDP_PK_ZAKUP, SUM(ILOSC) AS STAN FROM "
                               "NARZ_PARTIE_STAN WHERE NARZ_PK = :N GROUP BY WYDP_PK_ZAKUP) WHERE STAN > 0 "
                               "ORDER BY WYDP_PK_ZAKUP"),
                {{QStringLiteral("N"), narz}});
            if (first.isValid() && first.value<Decimal>() >= Decimal::fromInt(1))
                b.stocked.append({barcode, narz});
        }
        db::Statement last(trMain,
                           QStringLiteral("SELECT FIRST 1 N.BARCODE, N.NAZWA FROM NARZ N WHERE N.MAG_PK = :M "
                                          "AND N.STAN_AKT >= 1 AND N.SKLADANE = 'N' ORDER BY N.NAZWA "
                                          "DESC, N.NARZ_PK DESC"));
        last.bind(QStringLiteral("M"), b.mag);
        last.execute();
        if (last.next()) {
            b.lastBarcode = last.value(0).toString();
            b.lastName = last.value(1).toString();
        }
        last.close();
        trMain.rollback();
    }
    out << "warehouse " << b.mag << ", person " << b.personName << ", " << b.stocked.size()
        << " tools to scan, last by name: " << b.lastName << " (" << b.lastBarcode << ")" << Qt::endl;
    if (b.stocked.size() < 40 || b.person == 0) {
        out << "the crib has too few tools in stock or no person" << Qt::endl;
        return 1;
    }

    if (what == u"all" || what == u"open")
        b.open();
    if (what == u"all" || what == u"dodaj")
        b.dodaj();
    if (what == u"all" || what == u"ok")
        b.ok();
    if (what == u"all" || what == u"card")
        b.card();
    return 0;
}
