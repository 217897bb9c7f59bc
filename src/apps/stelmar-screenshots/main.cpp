// Pictures of the program's screens for the documentation: opens a (generated) crib, logs in an
// operator of its own and saves what the screens show as PNG files. Run it on a real display or
// under xvfb-run (scripts/screenshots.sh); never on a crib in use, it adds the operator "POKAZ".
//
//   stelmar-screenshots DATABASE OUTPUT_DIRECTORY

#include "core/app/installation.h"
#include "core/decimal.h"
#include "db/app/login.h"
#include "db/app/operators.h"
#include "db/app/session.h"
#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/tools/toollabels.h"
#include "print/reportrenderer.h"
#include "ui/app/application.h"
#include "ui/app/programrun.h"
#include "ui/app/tfrmlogin.h"
#include "ui/app/tfrmmain.h"
#include "ui/app/tfrmnowehaslo.h"
#include "ui/app/tfrmparameters.h"
#include "ui/app/tfrmsysadm.h"
#include "ui/archive/tfrmarchiwizacja.h"
#include "ui/archive/tfrmarchkonfig.h"
#include "ui/base/messages.h"
#include "ui/base/tdictionary.h"
#include "ui/catalogue/dictionaries.h"
#include "ui/data/databars.h"
#include "ui/data/dbcontrols.h"
#include "ui/documents/tfrmexchangecard.h"
#include "ui/documents/tfrmwyd.h"
#include "ui/employees/tfrmkarkont.h"
#include "ui/tools/tfrmetykiety.h"
#include "ui/tools/tfrmlista.h"
#include "ui/tools/tfrmtoolcard.h"
#include "ui/tools/toollabelprinting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

using namespace stelmar;

namespace {

// The run goes on only when the session's login equals this exact spelling after the login dialog,
// which is given the lower-case form. The search and the creation in ensureOperator use the same
// constant.
const QString kLogin = QStringLiteral("POKAZ");
// Used both to create the operator and to log in. An operator that is already in the crib keeps
// the password it was created with, so a changed value here does not match an old POKAZ.
const QString kPassword = QStringLiteral("pokaz-zrzuty");

// Runs a local event loop for the given time, so that queued repaints, layouts and zero timers are
// handled before the caller goes on. A plain sleep would leave them all waiting.
void settle(int ms = 300)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets the widget settle, renders it with grab() and writes the image into `dir`. A failure is
// only printed and returned; callers gather it with &= so that one bad picture does not stop the
// ones after it.
bool save(QWidget* w, const QString& dir, const QString& name)
{
    settle();
    const QString path = QDir(dir).filePath(name);
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "zapisano" : "BŁĄD", qPrintable(path));
    return ok;
}

// Closes a screen that holds work not saved: "Anuluj", and its question about throwing the work
// away answered "Tak".
void throwAway(ui::TfrmMoja* screen)
{
    QTimer::singleShot(0, screen, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::YesRole)
                    b->click();
    });
    screen->cancel();
}

// Types text into a control as the keyboard would.
void typeInto(QWidget* control, const QString& text)
{
    // Callers may pass focusWidget(), which is null when nothing has the focus.
    if (!control)
        return;
    // The character travels as the event's text while the key code stays Qt::Key_unknown. That is
    // enough for an edit that inserts text, but keys recognised by their code, such as Return,
    // have to be sent separately. sendEvent delivers at once and takes no ownership, so the events
    // can live on the stack.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(control, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(control, &release);
    }
}

// The operator the pictures are taken as: every right, the crib's warehouses, the first as default.
void ensureOperator(db::Transaction& tr)
{
    // An existing operator is left as it is, warehouse rows included, so a second run on the same
    // crib adds nothing.
    db::Statement find(tr, QStringLiteral("select oper_pk from oper where login = :login"));
    find.bind(QStringLiteral("login"), kLogin);
    find.execute();
    if (find.next())
        return;
    db::NewOperator op;
    op.login = kLogin;
    op.password = kPassword;
    op.nazwisko = QStringLiteral("Nowak");
    op.imie = QStringLiteral("Anna");
    const int key = db::createAdministrator(tr, op);
    db::Statement mags(tr, QStringLiteral("select mag_pk from mag where aktywny = 'T' and mag_pk <> 1"));
    mags.execute();
    QList<int> keys;
    while (mags.next())
        keys << mags.value(0).toInt();
    // Raised before each use: the first warehouse row gets key 1001, the second 1002. Rows are
    // matched on operator and warehouse, so a pair that is already there is updated instead of
    // doubled.
    int pk = 1000;
    for (int mag : keys) {
        db::Statement st(tr, QStringLiteral("update or insert into opermagazyny (opermagazyny_pk, oper_pk, "
                                            "mag_pk, domyslny) values (:pk, :oper, :mag, 'N') matching "
                                            "(oper_pk, mag_pk)"));
        st.bind(QStringLiteral("pk"), ++pk)
            .bind(QStringLiteral("oper"), key)
            .bind(QStringLiteral("mag"), mag);
        st.execute();
    }
    // Commits the operator together with the warehouse rows. A DbError thrown earlier skips this
    // line and ends the run in main's handler.
    tr.commit();
}

// "Konfiguracja archiwizacji", and the Archiwizacja window after a backup of the crib into an
// archive folder of its own (konfig.ini of a temporary folder, so the crib's own is left alone).
bool saveArchiveScreens(db::Session& session, const QString& database, QWidget* parent, const QString& out)
{
    bool ok = true;
    auto* konfig = new ui::TfrmArchKonfig(session, parent);
    ok &= konfig->prepare();
    konfig->show();
    ok &= save(konfig, out, QStringLiteral("konfiguracja-archiwizacji.png"));
    konfig->reject();
    delete konfig;

    // Removed with its contents when the function returns. It is declared before the window, so
    // the window that works in it is destroyed first.
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("konfig.ini")));
    ok &= ini.open(QIODevice::WriteOnly);
    // Both values go in through one arg() call, so a percent sign in the database path is not
    // taken for the second placeholder. For a temporary folder /tmp/x the archive path becomes
    // /tmp/x/Archiwum/.
    ini.write(
        QStringLiteral("[IBSERWER]\nPATH=%1\nARCH_PATH=%2/Archiwum/\n").arg(database, dir.path()).toUtf8());
    // Closing flushes the text to disk before the window below is given the folder.
    ini.close();
    ui::BoxMessages messages;
    ui::TfrmArchiwizacja window(messages, dir.path());
    ok &= window.start();
    window.show();
    QEventLoop done;
    QObject::connect(&window, &ui::TfrmArchiwizacja::workFinished, &done, &QEventLoop::quit);
    window.backupData();
    if (window.isBusy()) {
        ok &= save(&window, out, QStringLiteral("archiwizacja-w-toku.png"));
        done.exec();
    }
    ok &= save(&window, out, QStringLiteral("archiwizacja.png"));
    return ok;
}

// A picker answered at once: `answer` gets its first list when it is shown (type a code and Enter,
// or pick the current row).
void answerPicker(ui::TDictionary* dictionary, std::function<void(ui::TfrmMoja*, ui::DictionaryList*)> answer)
{
    // The hook stays on the dictionary until it is replaced or cleared, and it holds its own copy
    // of `answer`. The zero timer puts the answer off until events are processed again, after the
    // hook has returned; with the dialog as its context, it is dropped if the dialog is destroyed
    // first.
    dictionary->aboutToShow = [answer](ui::TfrmMoja* dialog) {
        QTimer::singleShot(0, dialog, [dialog, answer] {
            ui::DictionaryList* list = nullptr;
            // The two picker dialogs share no accessor for their list, so each is tried in turn.
            // With any other dialog `list` stays null, no answer is given and the dialog is
            // cancelled.
            if (auto* one = qobject_cast<ui::TfrmDictonary*>(dialog))
                list = one->list();
            else if (auto* two = qobject_cast<ui::TfrmDictonaryExt*>(dialog))
                list = two->list(1);
            if (list)
                answer(dialog, list);
            // A picker that the answer did not close, for instance because a code found nothing,
            // is cancelled here so that it does not wait for a user.
            if (dialog->isVisible())
                dialog->cancel();
        });
    };
}

// The document screen on a new issue: the header with the employee chosen, then the lines page with
// three tools scanned into the picker; and the worn-tool exchange card with a person and a lot
// chosen. Both are cancelled: nothing is saved.
bool saveDocumentScreens(db::Session& session, db::Transaction& tr, QWidget* parent, const QString& out)
{
    bool ok = true;
    QStringList codes;
    {
        // The first picker row of a tool is the one a scanned code finds: three with 1 or more in stock.
        db::Statement st(tr, QStringLiteral("SELECT BARCODE, STAN FROM PARTIE_MAGAZYNU(:M, 'T', 'N', NULL)"));
        st.bind(QStringLiteral("M"), session.warehouseKey);
        st.execute();
        QSet<QString> seen;
        int row = 0;
        while (codes.size() < 3 && st.next()) {
            const QString code = st.value(0).toString();
            if (seen.contains(code))
                continue;
            seen.insert(code);
            if (++row % 25 == 0 && st.value(1).value<Decimal>() >= Decimal::fromInt(1))
                codes << code;
        }
    }
    tr.rollback();
    QString person;
    {
        db::Statement st(
            tr, QStringLiteral("SELECT FIRST 1 NAZWA FROM KONT WHERE AKTYWNY = 'T' AND NAZWA NOT "
                               "STARTING WITH 'LIKWIDACJA' AND ID STARTING WITH 'P' ORDER BY NAZWA"));
        st.execute();
        if (st.next())
            person = st.value(0).toString();
    }
    tr.rollback();

    auto* wyd =
        new ui::TfrmWyd(session, QStringLiteral("WYDANIE"), DocumentAccess{true, true, false, {}}, parent);
    wyd->show();
    wyd->partyEdit()->setFocus();
    typeInto(wyd->partyEdit(), person.left(8));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(wyd->partyEdit(), &enter);
    ok &= save(wyd, out, QStringLiteral("dokument-wydanie.png"));
    for (const QString& code : codes) {
        answerPicker(wyd->toolPicker(), [code](ui::TfrmMoja*, ui::DictionaryList* list) {
            typeInto(list->filterEdit(), code);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(list->filterEdit(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(list->filterEdit(), &release);
        });
        if (!wyd->addLine())
            continue;
        QWidget* quantity = wyd->focusWidget();
        typeInto(quantity, QStringLiteral("1"));
        QKeyEvent qty(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(quantity, &qty);
    }
    wyd->toolPicker()->aboutToShow = nullptr;
    ok &= wyd->datasets().qrWydP->rowCount() == int(codes.size());
    ok &= save(wyd, out, QStringLiteral("dokument-wydanie-pozycje.png"));
    throwAway(wyd);
    delete wyd;

    auto* card = new ui::TfrmExchangeCard(session, parent);
    card->show();
    answerPicker(card->dictKont(), [person](ui::TfrmMoja* dialog, ui::DictionaryList* list) {
        list->dataset()->locate(QStringLiteral("NAZWA"), person);
        dialog->ok();
    });
    card->pickEmployee();
    answerPicker(card->dictNarz(), [](ui::TfrmMoja* dialog, ui::DictionaryList* list) {
        list->dataset()->next();
        list->dataset()->next();
        dialog->ok();
    });
    card->pickTool();
    card->damageCombo()->setFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(card->damageCombo(), &down);
    card->cardNumberEdit()->setFocus();
    typeInto(card->cardNumberEdit(), QStringLiteral("KW/117"));
    ok &= save(card, out, QStringLiteral("karta-wymiany.png"));
    throwAway(card);
    delete card;
    tr.rollback();
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    QString runtimeError;
    // Done before QApplication exists. An empty result means failure, with the reason in
    // runtimeError.
    if (db::ensureFirebirdEnvironment(&runtimeError).isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(runtimeError));
        return 1;
    }
    QApplication app(argc, argv);
    ui::setUpApplication(app, QStringLiteral("stelmar"));
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: stelmar-screenshots DATABASE OUTPUT_DIRECTORY\n");
        return 2;
    }
    const QString out = args.at(2);
    QDir().mkpath(out);
    try {
        db::ConnectionParams params;
        params.path = args.at(1);
        db::Attachment cnMain = db::Attachment::connect(params);
        db::Transaction trMain(cnMain);
        ensureOperator(trMain);

        ui::BoxMessages messages;
        ui::ProgramRun run(cnMain, trMain, messages);
        // The folder of the database file, not the current directory, so the installation data
        // loaded next comes from beside the crib: /crib/base.fdb gives /crib.
        run.session.workingDirectory = QFileInfo(args.at(1)).absolutePath();
        run.installation = InstallationInfo::load(run.session.workingDirectory);
        run.splashEnabled = false;
        bool ok = true;
        // Takes the place of an operator at the login window and is called during the main
        // window's start-up. It captures by reference, so `ok` and `out` must outlive
        // `run.login`'s use.
        run.login = [&](db::Session& s, QWidget* parent) {
            auto* login = new ui::TfrmLogin(s, parent);
            login->loginEdit()->setText(kLogin.toLower());
            login->passwordEdit()->setText(kPassword);
            login->show();
            ok &= save(login, out, QStringLiteral("logowanie.png"));
            // The window an operator of an older database without a password gets first.
            db::SessionOperator empty;
            empty.login = QStringLiteral("NOWAK");
            auto* choose = new ui::TfrmNoweHaslo(s, empty, parent);
            choose->newEdit()->setText(QStringLiteral("Nowe-haslo1"));
            choose->repeatEdit()->setText(QStringLiteral("Nowe-haslo1"));
            choose->show();
            ok &= save(choose, out, QStringLiteral("ustalenie-hasla.png"));
            // Closed, not confirmed: it was filled in only for its picture, and the login goes on
            // with the POKAZ operator.
            choose->close();
            login->ok();
            return s.oper.login == kLogin;
        };
        ui::TfrmMain window(run);
        // This program never calls app.exec(); each wait runs an event loop of its own, starting
        // with this one for the start-up.
        QEventLoop ready;
        QObject::connect(&window, &ui::TfrmMain::startupFinished, &ready, &QEventLoop::quit);
        window.show();
        ready.exec();
        if (!window.isReady())
            return 1;
        // Wait for the recalculation check of the activation, so that its sign is not in the picture.
        if (run.recalculation.isRunning()) {
            // Entered only while the check is running, since otherwise no signal would come to end
            // the loop.
            QEventLoop done;
            QObject::connect(&run.recalculation, &db::StockRecalculationRunner::finished, &done,
                             &QEventLoop::quit);
            done.exec();
        }
        ok &= save(&window, out, QStringLiteral("okno-glowne.png"));

        auto* parameters = new ui::TfrmParameters(run.session, &window);
        parameters->show();
        ok &= save(parameters, out, QStringLiteral("parametry.png"));
        delete parameters;

        // The screen is made from its class name. If none comes back, its picture is skipped and
        // `ok` stays unchanged.
        if (ui::BaseScreen* dictionary =
                ui::createDictionary(run.session, QStringLiteral("TfrmKarMagazyny"), &window)) {
            dictionary->show();
            ok &= save(dictionary, out, QStringLiteral("slownik-magazynow.png"));
            dictionary->reject();
        }
        // A new kind typed right after "Dodaj nowy wiersz": the focus is in the name.
        if (auto* kinds = qobject_cast<ui::DictionaryRegistry*>(
                ui::createDictionary(run.session, QStringLiteral("TfrmKarRodzaj"), &window))) {
            kinds->show();
            kinds->updateBar()->insert();
            typeInto(kinds->focusWidget(), QStringLiteral("wiertła kręte"));
            ok &= save(kinds, out, QStringLiteral("slownik-rodzajow-dodawanie.png"));
            // Gives up the row being added before the screen closes, so the typed name is not left
            // as a pending insert.
            kinds->updateBar()->cancel();
            kinds->reject();
        }

        auto* list = new ui::TfrmLista(run.session, &window);
        list->show();
        ok &= save(list, out, QStringLiteral("lista-narzedziowa.png"));
        ui::TDictionary* picker = list->dictNarze4();
        picker->aboutToShow = [&](ui::TfrmMoja* dialog) {
            // `dialog` is copied because it is a parameter of the outer function, which has
            // returned by the time the timer fires. The rest are locals of main and may be taken
            // by reference.
            QTimer::singleShot(0, dialog, [&, dialog] {
                ok &= save(dialog, out, QStringLiteral("slownik-narzedzi.png"));
                dialog->cancel();
            });
        };
        picker->DataSource->open();
        picker->Execute();
        list->reject();

        // The employee register: the list, one person's data and the tools the person holds.
        {
            // Changes the session's parameters before the register is created. It is not set back,
            // so the later screens see it too.
            run.session.parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("T"));
            auto* employees = new ui::TfrmKarKont1(run.session, &window);
            employees->show();
            ok &= save(employees, out, QStringLiteral("kartoteka-pracownikow.png"));
            employees->qrKar->last();
            employees->turnTo(employees->dataPage());
            ok &= save(employees, out, QStringLiteral("kartoteka-pracownikow-dane.png"));
            employees->pages()->setCurrentWidget(employees->holdingsPage());
            ok &= save(employees, out, QStringLiteral("kartoteka-pracownikow-stany.png"));
            employees->reject();
        }
        // The label dialog in barcode mode with an index prefix typed, and the first tool's 50 x 30 label
        // as printed (300 dpi).
        auto* labels = new ui::TfrmEtykiety(run.session, &window);
        labels->setMode(ui::TfrmEtykiety::kBarcodeMode);
        labels->show();
        labels->indexEdit()->setText(QStringLiteral("WIE"));
        ok &= save(labels, out, QStringLiteral("etykiety-kod-kreskowy.png"));
        labels->reject();
        db::tools::LabelSelection withBarcode;
        withBarcode.barcodes = true;
        const QList<ReportRecord> tools =
            db::tools::labelReportData(trMain, withBarcode).lists.value("etykiety");
        // A crib without such tools gives no label picture, and that does not count as a failure.
        if (!tools.isEmpty()) {
            const QVariant key = tools.first().values.value(QStringLiteral("NARZ_PK"));
            ok &= ui::printCardLabel50x30(
                &window, run.session, trMain, key, [&](std::shared_ptr<const print::RenderedReport> report) {
                    const double dpi = 300;
                    const QSizeF mm = report->pageLayout().fullRect(QPageLayout::Millimeter).size();
                    // Millimetres to pixels at 25.4 mm per inch: a 50 x 30 mm page at 300 dpi
                    // gives 590.55 x 354.33, rounded to 591 x 354.
                    QImage page(qRound(mm.width() / 25.4 * dpi), qRound(mm.height() / 25.4 * dpi),
                                QImage::Format_RGB32);
                    // A new QImage holds undefined pixels, so the paper has to be filled before
                    // the report is painted on it.
                    page.fill(Qt::white);
                    QPainter painter(&page);
                    report->paintPage(painter, 0, dpi, dpi);
                    // The painter must let go of the image before it is saved.
                    painter.end();
                    ok &= page.save(QDir(out).filePath(QStringLiteral("etykieta-50x30.png")));
                });
        }
        // The tool card as a storekeeper sees it: a card on "&Dane", the list, its turnover.
        auto* card = new ui::TfrmToolCard(run.session, &window);
        card->show();
        card->qrNarz()->next();
        card->qrNarz()->next();
        ok &= save(card, out, QStringLiteral("kartoteka-magazynowa.png"));
        card->pages()->setCurrentIndex(0);
        ok &= save(card, out, QStringLiteral("kartoteka-magazynowa-lista.png"));
        card->pages()->setCurrentWidget(card->page(QStringLiteral("tsObrot")));
        ok &= save(card, out, QStringLiteral("kartoteka-magazynowa-obrot.png"));
        card->reject();

        auto* sysAdm = new ui::TfrmSysAdm(run.session, &window);
        sysAdm->show();
        ok &= save(sysAdm, out, QStringLiteral("system-administrator.png"));
        sysAdm->pages()->setCurrentIndex(1);
        sysAdm->sqlEdit()->setPlainText(
            QStringLiteral("SELECT FIRST 20 NAZWA, INDEKS, STAN_AKT, JM FROM NARZ "
                           "ORDER BY NAZWA"));
        sysAdm->runSql();
        ok &= save(sysAdm, out, QStringLiteral("system-administrator-sql.png"));
        // Ends what runSql() started before the screen is closed.
        sysAdm->rollbackSql();
        sysAdm->reject();
        ok &= saveDocumentScreens(run.session, trMain, &window, out);
        // The path is made absolute because it is written into a konfig.ini in another folder,
        // where a relative one would point elsewhere.
        ok &= saveArchiveScreens(run.session, QFileInfo(args.at(1)).absoluteFilePath(), &window, out);
        // `ok` has gathered the results of the saves and checks, so one failure gives exit code 1
        // although the remaining pictures were still taken.
        return ok ? 0 : 1;
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
