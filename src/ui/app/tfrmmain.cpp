#include "ui/app/tfrmmain.h"

#include "core/app/konfig.h"
#include "core/app/messages.h"
#include "core/documents/stockrules.h"
#include "db/app/login.h"
#include "db/app/parameters.h"
#include "db/app/rights.h"
#include "db/app/session.h"
#include "db/app/tdmmain.h"
#include "db/firebird/dberror.h"
#include "ui/app/programrun.h"
#include "ui/app/tfrmabout.h"
#include "ui/app/tfrmkaropern.h"
#include "ui/app/tfrmlogin.h"
#include "ui/app/tfrmparameters.h"
#include "ui/app/tfrmsplashscreen.h"
#include "ui/app/tfrmsysadm.h"
#include "ui/app/tfrmzmhasla.h"
#include "ui/archive/tfrmarchkonfig.h"
#include "ui/catalogue/dictionaries.h"
#include "ui/documents/tfrmexchangecard.h"
#include "ui/documents/tfrmwyd.h"
#include "ui/employees/tfrmkarkont.h"
#include "ui/exchange/tfrmimportdbf.h"
#include "ui/exchange/tfrmimportgmm.h"
#include "ui/exchange/tfrmkolektordanych_eksportbazy.h"
#include "ui/inspections/tfrmprzeglad.h"
#include "ui/inspections/tfrmprzegladkoszty.h"
#include "ui/inspections/tfrmslownikbadan.h"
#include "ui/inspections/tfrmwezwanianakontrole.h"
#include "ui/invoicing/invoicedictionaries.h"
#include "ui/invoicing/tfrmfaktura.h"
#include "ui/invoicing/tfrmfakturawynajem.h"
#include "ui/invoicing/tfrmrejestrfaktur.h"
#include "ui/rental/tfrmcennikwynajmu.h"
#include "ui/rental/tfrmokreswypozyczenia.h"
#include "ui/reports/reportdialogs.h"
#include "ui/reports/tfrmkarzlecen.h"
#include "ui/tools/tfrmetykiety.h"
#include "ui/tools/tfrmlista.h"
#include "ui/tools/tfrmtoolcard.h"
#include "ui/tools/tfrmzapo.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace stelmar::ui {

namespace {

const QString kDeveloperLogin = QStringLiteral("KWIRO");

// SP_CustomBase serves as the mark for "no fallback", so a theme without the icon then gives a
// null icon. buildButtonBar() relies on that: it tests the entry's icon for null and takes a
// standard picture of the style instead.
QIcon themeIcon(const QString& name, QStyle::StandardPixmap fallback = QStyle::SP_CustomBase)
{
    if (name.isEmpty())
        return {};
    if (fallback == QStyle::SP_CustomBase)
        return QIcon::fromTheme(name);
    return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

} // namespace

// The order of the steps matters. The button bar looks up the actions the menus have registered,
// the recalculation sign needs the widgets of the status bar, and runCreationSteps() writes into
// the company label. The window keeps a reference to the run, so the run must outlive it.
TfrmMain::TfrmMain(ProgramRun& run, QWidget* parent) : QMainWindow(parent), m_run(run)
{
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose, false); // the program's host decides when a main window goes
    const QString maker = m_run.installation.maker;
    // With the maker "ABC" the title is "Kirvano - ABC"; without a maker it is the program name
    // alone.
    setWindowTitle(maker.isEmpty() ? QStringLiteral("Kirvano") : QStringLiteral("Kirvano - %1").arg(maker));
    setWindowIcon(themeIcon(QStringLiteral("applications-engineering"), QStyle::SP_ComputerIcon));

    buildMenus();
    buildButtonBar();
    buildStatusBar();

    m_companyLabel = new QLabel(this);
    m_companyLabel->setObjectName(QStringLiteral("lblFirma"));
    m_companyLabel->setContentsMargins(12, 4, 12, 4);
    m_companyLabel->setTextFormat(Qt::PlainText);
    setCentralWidget(m_companyLabel);

    // The runner belongs to the run and not to this window. Qt drops both connections when the
    // window is destroyed, so a recalculation that outlasts the window does not call into it.
    connect(&m_run.recalculation, &db::StockRecalculationRunner::recalculationStarted, this,
            &TfrmMain::recalculationStarted);
    connect(&m_run.recalculation, &db::StockRecalculationRunner::finished, this,
            &TfrmMain::recalculationDone);
    // A recalculation started by the window an operator change replaced is still running.
    showRecalculationSign(m_run.recalculation.isRecalculating());

    runCreationSteps();
}

TfrmMain::~TfrmMain() = default;

db::Session& TfrmMain::session() const
{
    // The session is the run's own, so a window that replaces this one within the same run works
    // on the same object.
    return m_run.session;
}

QAction* TfrmMain::action(const QString& name) const
{
    // Gives a null pointer for an unknown name. Besides the menu entries the map holds the buttons
    // of the bar and the separators that were given a name.
    return m_actions.value(name);
}

QList<QAction*> TfrmMain::menuEntries() const
{
    // Only what addEntry() created, in the order of creation; buttons and separators are left out,
    // while hidden and disabled entries are included.
    return m_entries;
}

// Creates a menu entry and registers it under its name, which is both the object name and the key
// in m_actions. The action is returned so that the caller can add a shortcut or hide it. A name
// used twice would replace the first action in the map while both stayed in the menu.
QAction* TfrmMain::addEntry(QMenu* menu, const QString& name, const QString& caption,
                            std::function<void()> open, const QString& icon)
{
    auto* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!icon.isEmpty())
        a->setIcon(themeIcon(icon));
    if (open)
        connect(a, &QAction::triggered, this, std::move(open));
    else
        a->setEnabled(false); // its screen is not part of the program yet
    m_actions.insert(name, a);
    m_entries.append(a);
    return a;
}

void TfrmMain::buildMenus()
{
    QMenuBar* bar = menuBar();

    // The catalogue dictionaries check their own rights; the warehouse dictionary refills the selector.
    const auto dictionary = [this](const char* className) {
        return std::function<void()>([this, c = QString::fromLatin1(className)] {
            openDictionary(session(), c, this);
            if (refillsWarehouseSelector(c))
                refillWarehousesAfterDictionary();
        });
    };
    QMenu* kartoteki = bar->addMenu(QStringLiteral("&Kartoteki"));
    addEntry(
        kartoteki, QStringLiteral("actKarKont1"), QStringLiteral("Kartoteka pracowników"),
        [this] { openEmployeeRegistry(session(), this, m_run.employeeRegistryOpened); },
        QStringLiteral("system-users"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    kartoteki->addSeparator();
    addEntry(kartoteki, QStringLiteral("actKont_grupy"), QStringLiteral("Słownik grup kontrahentów"),
             dictionary("TfrmKont_grupy"));
    addEntry(kartoteki, QStringLiteral("actKarWydzial"), QStringLiteral("Słownik wydziałów"),
             dictionary("TfrmKarWydzial"));
    addEntry(kartoteki, QStringLiteral("actKarStanowiskoRob"), QStringLiteral("Słownik stanowisk roboczych"),
             dictionary("TfrmKarStanowiskoRob"));
    addEntry(kartoteki, QStringLiteral("actNarz_nazwa"), QStringLiteral("Wzory nazw w kartotece"),
             dictionary("TfrmNarz_nazwa"));
    addEntry(kartoteki, QStringLiteral("actNarz_indeks"), QStringLiteral("Wzory indeksów w kartotece"),
             dictionary("TfrmNarz_indeks"));
    addEntry(kartoteki, QStringLiteral("actKarRodzaj"), QStringLiteral("Słownik rodzajów narzędzi"),
             dictionary("TfrmKarRodzaj"));
    addEntry(kartoteki, QStringLiteral("actKarGrupa"), QStringLiteral("Słownik grup narzędzi"),
             dictionary("TfrmKarGrupa"));
    addEntry(kartoteki, QStringLiteral("actKarMiejsce"), QStringLiteral("Słownik miejsc użytkowania"),
             dictionary("TfrmKarMiejsce"));
    addEntry(kartoteki, QStringLiteral("actkarStatus"), QStringLiteral("Słownik statusów  narzędzi"),
             dictionary("TfrmkarStatus"));
    addEntry(kartoteki, QStringLiteral("actKarCzasookres"), QStringLiteral("Słownik czasookresów kontroli"),
             dictionary("TfrmKarCzasookres"));
    addEntry(kartoteki, QStringLiteral("actMPK"), QStringLiteral("Słownik miejsc powstawania kosztów  MPK"),
             dictionary("TfrmMPK"));
    kartoteki->addSeparator();
    addEntry(kartoteki, QStringLiteral("actKarZlecen"), QStringLiteral("Kartoteka zleceń"),
             [this] { (new TfrmKarZlecen(session(), this))->exec(); });
    addEntry(kartoteki, QStringLiteral("actKosztyZlecen"), QStringLiteral("Zestawienie kosztów wg zleceń"),
             [this] { (new TfrmKosztyZlecen(session(), this))->exec(); });
    QAction* sepMagazyny = kartoteki->addSeparator();
    sepMagazyny->setObjectName(QStringLiteral("sepKarMagazyny"));
    addEntry(kartoteki, QStringLiteral("actKarMagazyny"), QStringLiteral("Słownik magazynów"),
             dictionary("TfrmKarMagazyny"));
    m_actions.insert(sepMagazyny->objectName(), sepMagazyny);

    QMenu* narzedzia = bar->addMenu(QStringLiteral("&Narzędzia"));
    addEntry(
        narzedzia, QStringLiteral("actToolCard"), QStringLiteral("Kartoteka narzędziowa"),
        [this] {
            // The entry and its button stay off while the card is open.
            QAction* entry = action(QStringLiteral("actToolCard"));
            entry->setEnabled(false);
            (new TfrmToolCard(session(), this))->exec();
            entry->setEnabled(true);
        },
        QStringLiteral("system-file-manager"));
    addEntry(narzedzia, QStringLiteral("actZapo"), QStringLiteral("Zestawienie zapotrzebowań narzędzi"),
             [this] { (new TfrmZapo(session(), this))->exec(); });
    addEntry(narzedzia, QStringLiteral("actLista"), QStringLiteral("Lista narzędziowa"),
             [this] { (new TfrmLista(session(), this))->exec(); });
    narzedzia->addSeparator();
    // The inspections: right 17 with its message, the cost report for everybody.
    addEntry(narzedzia, QStringLiteral("actPrzeglad"), QStringLiteral("Przegląd techniczny/legalizacja"),
             [this] {
                 if (hasRight(db::Right::PrzegladyTechniczne, true))
                     (new TfrmPrzeglad(session(), this))->exec();
             });
    addEntry(narzedzia, QStringLiteral("actPrzegladKoszty"), QStringLiteral("Koszty przeglądów technicznych"),
             [this] { (new TfrmPrzegladKoszty(session(), this))->exec(); });
    addEntry(narzedzia, QStringLiteral("actSlownikBadan"), QStringLiteral("Słownik rodzajów badań"), [this] {
        if (hasRight(db::Right::PrzegladyTechniczne, true))
            (new TfrmSlownikBadan(session(), this))->exec();
    });
    addEntry(narzedzia, QStringLiteral("actWezwaniaNaKontrole"),
             QStringLiteral("Przyrządy do wezwania na kontrolę"), [this] {
                 if (hasRight(db::Right::PrzegladyTechniczne, true))
                     (new TfrmWezwaniaNaKontrole(session(), this))->exec();
             });

    // The document entries open TfrmWyd with a kind; their rights are documentEntryAccess().
    const auto documents = [this](const char* kindName) {
        return std::function<void()>([this, k = QString::fromLatin1(kindName)] { openDocuments(k); });
    };
    QMenu* obrot = bar->addMenu(QStringLiteral("&Obrót"));
    addEntry(obrot, QStringLiteral("actWydanie"), QStringLiteral("Rejestracja rozchodów"),
             documents("WYDANIE"), QStringLiteral("go-next"));
    addEntry(obrot, QStringLiteral("actZwrot"), QStringLiteral("Rejestracja zwrotów"), documents("ZWROT"),
             QStringLiteral("go-previous"));
    addEntry(obrot, QStringLiteral("actPrzyjecie"), QStringLiteral("Rejestracja przyjęć"),
             documents("PRZYJECIE"), QStringLiteral("go-down"));
    addEntry(obrot, QStringLiteral("actKorektaZakupu"), QStringLiteral("Korekty zakupów"),
             documents("KOREKTA_ZAKUPU"));
    addEntry(obrot, QStringLiteral("actLikwidacja"), QStringLiteral("Likwidacja"), documents("LIKWIDACJA"),
             QStringLiteral("edit-delete"));
    addEntry(obrot, QStringLiteral("actPrzeniesienie"), QStringLiteral("Przeniesienie międzymagazynowe"),
             documents("Przeniesienie"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    addEntry(obrot, QStringLiteral("actZuzycie"), QStringLiteral("Wydanie do zużycia"), documents("ZUZYCIE"),
             QStringLiteral("edit-cut"));
    // The reservation entry exists but is never shown: no screen of the main window opens the kind.
    addEntry(obrot, QStringLiteral("actRezerwacja"), QStringLiteral("Rezerwacja"))->setVisible(false);
    addEntry(obrot, QStringLiteral("actExchangeCard"), QStringLiteral("Karta wymiany zużytego narzędzia"),
             [this] { (new TfrmExchangeCard(session(), this))->exec(); });
    obrot->addSeparator();
    addEntry(obrot, QStringLiteral("actFakturaSprzedazy"),
             QStringLiteral("Fakturowanie sprzedaży z magazynu"),
             [this] { (new TfrmFaktura(session(), TfrmFaktura::Mode::Sales, this))->exec(); });
    addEntry(obrot, QStringLiteral("actFakturaKorygujaca"), QStringLiteral("Faktura korygująca"),
             [this] { (new TfrmFaktura(session(), TfrmFaktura::Mode::Correction, this))->exec(); });
    addEntry(obrot, QStringLiteral("actRejVat_stawki"), QStringLiteral("Definowanie stawek VAT"),
             [this] { (new TfrmRejVat_stawki(session(), this))->exec(); });
    addEntry(obrot, QStringLiteral("actKarFirmy"), QStringLiteral("Definiowanie kont  bankowych"),
             [this] { (new TfrmKarFirmy(session(), this))->exec(); });
    addEntry(obrot, QStringLiteral("actFaKar_sposobzap"), QStringLiteral("Definiowanie sposobów płatności"),
             [this] { (new TfrmFaKar_sposobzap(session(), this))->exec(); });
    obrot->addSeparator();
    addEntry(obrot, QStringLiteral("actWynajem"), QStringLiteral("Wynajem"), documents("WYNAJEM"));
    addEntry(obrot, QStringLiteral("actFakturaWynajem"), QStringLiteral("Podgląd faktur wynajmu"),
             [this] { TfrmFakturaWynajem::browseRentalInvoices(session(), this); });
    addEntry(obrot, QStringLiteral("actCennikWynajmu"), QStringLiteral("Kartoteka cen najmu"),
             [this] { (new TfrmCennikWynajmu(session(), this))->exec(); });
    addEntry(obrot, QStringLiteral("actSlownikJednostekWynajmu"), QStringLiteral("Słownik jednostek wynajmu"),
             dictionary("TfrmSlownikJednostekWynajmu"));

    QMenu* raporty = bar->addMenu(QStringLiteral("&Raporty"));
    // The stock reports: one dialog, opened with the variant of its entry.
    const auto stockReport = [this](const char* variant) {
        return std::function<void()>([this, v = QString::fromUtf8(variant)] {
            auto* screen = new TfrmStanyWydruk(session(), this);
            screen->setVariant(v);
            screen->exec();
        });
    };
    addEntry(raporty, QStringLiteral("actStany"), QStringLiteral("Stany narzędzi w Kirvano"),
             stockReport("stany"), QStringLiteral("x-office-spreadsheet"));
    addEntry(raporty, QStringLiteral("actStanyInfo"), QStringLiteral("Stany narzędzi u użytkowników"),
             stockReport("info"));
    addEntry(raporty, QStringLiteral("actStanyMinimalne"),
             QStringLiteral("Narzędzia z przekroczonymi stanami minimalnymi"), stockReport("minimalne"));
    addEntry(raporty, QStringLiteral("actStanyIso"),
             QStringLiteral("Narzędzia przewidziane do kontroli ISO / przeglądu technicznego"),
             stockReport("iso"));
    addEntry(raporty, QStringLiteral("actStanyWgCelow"), QStringLiteral("Narzędzia wg celu wypożyczenia"),
             stockReport("wg_celów"));
    addEntry(raporty, QStringLiteral("actStanyHarmonogram"), QStringLiteral("Harmonogram kontroli narzędzi"),
             stockReport("harmonogram"));
    raporty->addSeparator();
    addEntry(raporty, QStringLiteral("actToolTurnover"), QStringLiteral("Obrót narzędziami "),
             [this] { (new TfrmToolTurnover(session(), this))->exec(); });
    addEntry(raporty, QStringLiteral("actTerminyZwrotow"), QStringLiteral("Terminy zwrotów narzędzi"),
             [this] { (new TfrmTerminyZwrotow(session(), this))->exec(); });
    raporty->addSeparator();
    addEntry(
        raporty, QStringLiteral("actEtykiety"), QStringLiteral("Drukowanie etykiet"),
        [this] { (new TfrmEtykiety(session(), this))->exec(); }, QStringLiteral("document-print"));
    addEntry(raporty, QStringLiteral("actEtykietyKod"), QStringLiteral("Oznaczanie narzędzi kodem kreskowym"),
             [this] {
                 auto* screen = new TfrmEtykiety(session(), this);
                 screen->setMode(TfrmEtykiety::kBarcodeMode);
                 screen->exec();
             });
    raporty->addSeparator();
    addEntry(raporty, QStringLiteral("actRejestrDokumentow"), QStringLiteral("Rejestr dokumentów"),
             [this] { (new TfrmRejestrDokumentow(session(), this))->exec(); });
    addEntry(raporty, QStringLiteral("actRejestrFaktur"), QStringLiteral("Rejestr Faktur VAT"),
             [this] { (new TfrmRejestrFaktur(session(), this))->exec(); });
    raporty->addSeparator();
    addEntry(raporty, QStringLiteral("actOkresWypozyczenia"),
             QStringLiteral("Okres wypożyczenia narzędzi unikatowych"),
             [this] { (new TfrmOkresWypozyczenia(session(), this))->exec(); });
    addEntry(raporty, QStringLiteral("actOverdueTools"),
             QStringLiteral("Narzędzia unikatowe z przekroczonym terminem zwrotu"),
             [this] { (new TfrmOverdueTools(session(), this))->exec(); });
    addEntry(raporty, QStringLiteral("actToolsOutside"),
             QStringLiteral("Przebieg lub zużycie narzędzi unikatowych"),
             [this] { (new TfrmToolsOutside(session(), this))->exec(); });
    addEntry(raporty, QStringLiteral("actExchangeCardReport"),
             QStringLiteral("Raport-zestawienie kart zwrotu"),
             [this] { (new TfrmExchangeCardReport(session(), this))->exec(); });

    // Every menu of the bar has its own Alt letter: "P&omoc" shared O with "&Obrót" and "Ko&niec" N
    // with "&Narzędzia", so Alt+O opened one and then the other.
    QMenu* admin = bar->addMenu(QStringLiteral("&Administrator"));
    addEntry(
        admin, QStringLiteral("actParameters"), QStringLiteral("Parametry programu"),
        [this] { (new TfrmParameters(session(), this))->exec(); }, QStringLiteral("preferences-system"));
    addEntry(admin, QStringLiteral("actKarOperN"), QStringLiteral("Operatorzy systemu"), [this] {
        if (hasRight(db::Right::NadawaniePrawDostepu, true))
            (new TfrmKarOperN(session(), this))->exec();
    });
    addEntry(admin, QStringLiteral("actZmHasla"), QStringLiteral("Zmiana hasła operatora"),
             [this] { (new TfrmZmHasla(session(), this))->exec(); });
    addEntry(
        admin, QStringLiteral("actZmianaOperatora"), QStringLiteral("Zmiana operatora systemu"),
        [this] { changeOperator(); }, QStringLiteral("system-log-out"));
    admin->addSeparator();
    addEntry(admin, QStringLiteral("actSysAdm"), QStringLiteral("System Administrator"), [this] {
        // Only the developer's own login ever reaches the SQL window, even if the entry were shown.
        if (!TfrmSysAdm::isAllowed(session()))
            return;
        auto* screen = new TfrmSysAdm(session(), this);
        screen->show(); // not modal
    });
    addEntry(admin, QStringLiteral("actImportDBF"), QStringLiteral("Import danych"), [this] {
        // The takeover of the earlier program's tables: the developer's own login only, as the SQL window.
        if (!TfrmSysAdm::isAllowed(session()))
            return;
        auto* screen = new TfrmImportDBF(session(), this);
        screen->show(); // not modal
    });
    QAction* sepEksport = admin->addSeparator();
    sepEksport->setObjectName(QStringLiteral("sepEksportKolektor"));
    m_actions.insert(sepEksport->objectName(), sepEksport);
    addEntry(admin, QStringLiteral("actKolektorEksport"),
             QStringLiteral("Eksport kartoteki do kolektora danych"),
             [this] { (new TfrmKolektorDanych_EksportBazy(session(), this))->exec(); });
    addEntry(admin, QStringLiteral("actImportGMM"), QStringLiteral("Import danych z GMM"),
             [this] { (new TfrmImportGMM(session(), this))->exec(); });
    admin->addSeparator();
    addEntry(admin, QStringLiteral("actArchKonfig"), QStringLiteral("Konfiguracja archiwizacji"),
             [this] { TfrmArchKonfig::run(session(), this); });

    const InstallationInfo& inst = m_run.installation;
    QMenu* pomoc = bar->addMenu(QStringLiteral("&Pomoc"));
    addEntry(
        pomoc, QStringLiteral("actPodstawy"), QStringLiteral("Podstawy pracy z programem"),
        [this] { openFile(m_run.installation.guideFile); }, QStringLiteral("help-contents"))
        ->setShortcut(QKeySequence::HelpContents);
    addEntry(
        pomoc, QStringLiteral("actDokumentacja"), QStringLiteral("Dokumentacja programu"),
        [this] { openFile(documentationFile(m_edition)); }, QStringLiteral("help-browser"));
    addEntry(pomoc, QStringLiteral("actStronaGlowna"), QStringLiteral("Strona główna"),
             helpWebPageUrl(inst).isEmpty() ? std::function<void()>()
                                            : std::function<void()>([this] { openWebPage(); }),
             QStringLiteral("internet-web-browser"));
    pomoc->addSeparator();
    addEntry(
        pomoc, QStringLiteral("actAbout"), QStringLiteral("O programie ..."), [this] { showAbout(); },
        QStringLiteral("help-about"));

    QMenu* koniec = bar->addMenu(QStringLiteral("Koni&ec"));
    addEntry(
        koniec, QStringLiteral("actKoniec"), QStringLiteral("Koniec pracy"), [this] { close(); },
        QStringLiteral("application-exit"))
        ->setShortcut(QKeySequence::Quit);
}

// Needs the menus to exist already, since every button is tied to a menu entry. The button has no
// function of its own: it triggers the entry, so there is one handler for both and a new button
// needs only a row in the table.
void TfrmMain::buildButtonBar()
{
    m_buttonBar = addToolBar(QStringLiteral("Przyciski"));
    m_buttonBar->setObjectName(QStringLiteral("ToolBar2"));
    m_buttonBar->setMovable(false);
    m_buttonBar->setFloatable(false);
    m_buttonBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_buttonBar->setIconSize(QSize(32, 32));
    m_buttonBar->setContextMenuPolicy(Qt::PreventContextMenu);
    struct Button
    {
        const char* name;
        const char* caption;
        const char* action;
        QStyle::StandardPixmap fallback;
    };
    const Button buttons[] = {
        {"btnKlient", "Pracownik", "actKarKont1", QStyle::SP_DirHomeIcon},
        {"btnNarz", "Kartoteka", "actToolCard", QStyle::SP_FileDialogDetailedView},
        {"btnWydanie", "Wydanie", "actWydanie", QStyle::SP_ArrowRight},
        {"btnZwrot", "Zwrot", "actZwrot", QStyle::SP_ArrowLeft},
        {"btnPrzyjecie", "Przyjęcie", "actPrzyjecie", QStyle::SP_ArrowDown},
        {"btnLikwidacja", "Likwidacja", "actLikwidacja", QStyle::SP_TrashIcon},
        {"btnDoZuzycia", "Do zużycia", "actZuzycie", QStyle::SP_DialogDiscardButton},
        {"btnStany", "Stany", "actStany", QStyle::SP_FileDialogListView},
        {"btnKoniec", "Koniec", "actKoniec", QStyle::SP_DialogCloseButton},
    };
    for (const Button& b : buttons) {
        // The action named in the table must be registered in m_actions. A misspelt name gives a
        // null pointer, which the lines below use without a test.
        QAction* entry = m_actions.value(QString::fromLatin1(b.action));
        // The button does what the menu entry does, with the button's own caption; it follows the
        // entry's enabled state.
        auto* button = new QAction(QString::fromUtf8(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setIcon(entry->icon().isNull() ? style()->standardIcon(b.fallback) : entry->icon());
        // For btnKlient the tip is the entry's text with its shortcut, such as "Kartoteka
        // pracowników (Ctrl+K)"; for btnWydanie, whose entry has no shortcut, it is just
        // "Rejestracja rozchodów".
        button->setToolTip(
            entry->text().trimmed() +
            (entry->shortcut().isEmpty()
                 ? QString()
                 : QStringLiteral(" (%1)").arg(entry->shortcut().toString(QKeySequence::NativeText))));
        // enabledChanged reports later changes only, so the present state is copied first. Without
        // this line the button of an entry that is disabled from the start, such as btnStany,
        // would look usable.
        button->setEnabled(entry->isEnabled());
        connect(entry, &QAction::enabledChanged, button, &QAction::setEnabled);
        connect(button, &QAction::triggered, entry, &QAction::trigger);
        m_buttonBar->addAction(button);
        m_actions.insert(button->objectName(), button);
        // Sets the last button, btnKoniec, apart from the ones that open screens.
        if (qstrcmp(b.name, "btnStany") == 0)
            m_buttonBar->addSeparator();
    }
}

void TfrmMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setSizeGripEnabled(false);

    auto* panel = new QWidget(bar);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(6);

    auto* lblRok = new QLabel(QStringLiteral("Rok"), panel);
    m_cbRok = new QComboBox(panel);
    m_cbRok->setObjectName(QStringLiteral("cbRok"));
    m_cbRok->setMinimumContentsLength(5);
    m_cbRok->setToolTip(QStringLiteral("Rok roboczy (Ctrl+R)"));
    lblRok->setBuddy(m_cbRok);

    m_lblMagazyn = new QLabel(QStringLiteral("Magazyn"), panel);
    m_lblMagazyn->setObjectName(QStringLiteral("lblMagazyn"));
    m_cbMagazyn = new QComboBox(panel);
    m_cbMagazyn->setObjectName(QStringLiteral("cbMagazyn"));
    m_cbMagazyn->setMinimumContentsLength(24);
    // Keeps the width tied to the 24 characters set above, so a long warehouse name does not widen
    // the selector when the list is filled.
    m_cbMagazyn->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cbMagazyn->setToolTip(QStringLiteral("Bieżący magazyn (Ctrl+M)"));
    m_lblMagazyn->setBuddy(m_cbMagazyn);

    auto* lblOperator = new QLabel(QStringLiteral("Operator"), panel);
    m_ebOperator = new QLineEdit(panel);
    m_ebOperator->setObjectName(QStringLiteral("ebOperator"));
    m_ebOperator->setReadOnly(true);
    // The field can be clicked, for instance to copy the login, but the Tab key passes it by.
    m_ebOperator->setFocusPolicy(Qt::ClickFocus);
    m_ebOperator->setMaximumWidth(m_ebOperator->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 12);
    lblOperator->setBuddy(m_ebOperator);

    layout->addWidget(lblRok);
    layout->addWidget(m_cbRok);
    layout->addSpacing(12);
    layout->addWidget(m_lblMagazyn);
    layout->addWidget(m_cbMagazyn);
    layout->addSpacing(12);
    layout->addWidget(lblOperator);
    layout->addWidget(m_ebOperator);
    layout->addStretch(1);
    bar->addWidget(panel);
    setTabOrder(m_cbRok, m_cbMagazyn);

    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this), &QShortcut::activated, m_cbRok,
            [this] { m_cbRok->setFocus(Qt::ShortcutFocusReason); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this), &QShortcut::activated, m_cbMagazyn,
            [this] { m_cbMagazyn->setFocus(Qt::ShortcutFocusReason); });

    // Clearing the list reports index -1, which is ignored, so the session keeps its last year.
    // The item's text is the value itself: choosing "2024" sets the year 2024. fillYears() and
    // documentSaved() block this signal and set the session's year themselves.
    connect(m_cbRok, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            session().year = m_cbRok->itemText(index).toInt();
    });
    // The key travels as the item's data, put there by fillWarehouses(); the text is only the
    // name. An index of -1 leaves the session's warehouse alone.
    connect(m_cbMagazyn, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            session().warehouseKey = m_cbMagazyn->itemData(index).toInt();
    });

    // The sign of a running stock recalculation.
    auto* sign = new QWidget(bar);
    auto* signLayout = new QHBoxLayout(sign);
    signLayout->setContentsMargins(6, 0, 6, 0);
    m_recalculationLabel = new QLabel(QStringLiteral("Przeliczanie stanów magazynowych..."), sign);
    m_recalculationLabel->setObjectName(QStringLiteral("lblPrzeliczanie"));
    m_recalculationBusy = new QProgressBar(sign);
    m_recalculationBusy->setObjectName(QStringLiteral("pbPrzeliczanie"));
    // An empty range from 0 to 0 makes Qt show a moving busy indicator instead of a percentage.
    m_recalculationBusy->setRange(0, 0);
    m_recalculationBusy->setTextVisible(false);
    m_recalculationBusy->setMaximumSize(90, 14);
    signLayout->addWidget(m_recalculationLabel);
    signLayout->addWidget(m_recalculationBusy);
    // Added as a permanent widget because a text shown with showMessage() covers the ordinary
    // widgets of a status bar, but not the permanent ones.
    bar->addPermanentWidget(sign);
    showRecalculationSign(false);
}

// Runs inside the constructor, before any login. A window opened for an operator change skips the
// upgrade and administrator steps, while the parameters, the reader settings and the automatic
// backup are handled each time. If a start step refuses, the method stops early and leaves only
// m_closingAtStart for afterShown() to act on.
void TfrmMain::runCreationSteps()
{
    db::Session& s = session();
    m_edition = editionOf(s.workingPath(QString()));
    // Test mode and the identity before a login; the warehouse and year are chosen after it.
    db::setIdentityBeforeLogin(s);
    // No warehouse is chosen yet; fillWarehouses() sets the key after the login.
    s.warehouseKey = 0;
    s.year = QDate::currentDate().year();

    if (!m_run.operatorChange) {
        if (m_run.upgrade) {
            const bool goOn = m_run.upgrade(m_run, this);
            // Called whatever the upgrade step answered, and before its answer is acted on.
            s.reconnected();
            if (!goOn)
                m_closingAtStart = true;
        }
        // A step that was not supplied counts as passed. The administrator step is not asked at
        // all once the upgrade has refused to go on.
        if (!m_closingAtStart && m_run.ensureAdministrator && !m_run.ensureAdministrator(this))
            m_closingAtStart = true;
        if (m_closingAtStart)
            return; // the window closes when shown; the program ends
    }

    // A failure here is shown but does not end the start: the steps below go on with what the
    // session holds.
    try {
        db::loadCompanyAndParameters(s);
    } catch (const db::DbError& e) {
        s.messages().error(e.message());
    }
    s.readerKind = s.parameter(QStringLiteral("CZYTNIK_RODZAJ")).toString();
    s.readerPort = serialPortPath(readerPort(s.parameter(QStringLiteral("COM12")).toString()));
    const QString company = s.company.value(QStringLiteral("NAZWA")).toString().trimmed();
    m_companyLabel->setText(company);
    m_companyLabel->setVisible(!company.isEmpty());

    // Has to follow the loading of the parameters, since one of them decides whether the backup
    // runs.
    if (s.parameterOn(QStringLiteral("ARCHIWIZACJA")) && m_run.automaticBackup)
        m_run.automaticBackup(s, this);

    QCoreApplication::processEvents();
    // The flag is used up only here, after the test above has read it. Left set, it would make the
    // next window skip the upgrade and administrator steps as well.
    m_run.operatorChange = false;
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window is shown again, for example after being hidden.
    // The guard keeps the placing and the login to the first time.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    placeOnScreen();
    // The login runs once the window is on the screen.
    QTimer::singleShot(0, this, &TfrmMain::afterShown);
}

void TfrmMain::placeOnScreen()
{
    // Across the top of the screen, as wide as the screen and as tall as its contents.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    // The height never exceeds the free area. With an area of 1920 by 1040 and contents 150 high
    // the window becomes 1920 by 150; contents 1100 high are cut to 1040.
    const int height = qMin(sizeHint().height(), area.height());
    setGeometry(area.x(), area.y(), area.width(), height);
}

// Finishes the start and emits startupFinished on each way out: false when a creation step or the
// login refused, after which the window closes, and true once the window is ready for work.
void TfrmMain::afterShown()
{
    db::Session& s = session();
    if (m_closingAtStart) {
        emit startupFinished(false);
        close();
        return;
    }
    if (!s.testMode) {
        // A login function supplied by the run takes the place of the dialog. In test mode neither
        // is used, and the identity set by setIdentityBeforeLogin() stays in force.
        const bool loggedIn = m_run.login ? m_run.login(s, this) : [&] {
            auto* login = new TfrmLogin(s, this);
            return login->exec() == QDialog::Accepted;
        }();
        if (!loggedIn) {
            emit startupFinished(false);
            close();
            return;
        }
    }
    // From here on the session's operator is settled. The steps below depend on it: the menus
    // compare his login and the warehouse list is read by his key.
    m_ebOperator->setText(s.oper.login);
    applyLoginToMenus();
    fillWarehouses();
    fillYears();
    // Until now changeEvent() has ignored activations, including those caused by the login window
    // opening and closing. If the window is active at this point, that activation is made up for
    // below.
    m_ready = true;
    emit startupFinished(true);
    if (isActiveWindow())
        activated();
}

// Sets visibility only; whether an entry is enabled was decided by addEntry(). Each name listed
// here must be registered in m_actions, because the pointer looked up is used without a test.
void TfrmMain::applyLoginToMenus()
{
    const bool developer = session().oper.login == kDeveloperLogin;
    // The SQL window only for the developer identity itself (an administrator, level 0).
    m_actions.value(QStringLiteral("actSysAdm"))->setVisible(TfrmSysAdm::isAllowed(session()));
    for (const char* name : {"actImportDBF", "sepEksportKolektor"})
        m_actions.value(QString::fromLatin1(name))->setVisible(developer);
    // The warehouse selector and the warehouse entries are always offered.
    m_lblMagazyn->setVisible(true);
    m_cbMagazyn->setVisible(true);
    for (const char* name : {"actPrzeniesienie", "actKarMagazyny", "sepKarMagazyny"})
        m_actions.value(QString::fromLatin1(name))->setVisible(true);
    // In this edition the help menu keeps just one entry, actDokumentacja.
    if (m_edition == Edition::Dxr) {
        for (const char* name : {"actAbout", "actPodstawy", "actStronaGlowna"})
            m_actions.value(QString::fromLatin1(name))->setVisible(false);
    }
}

// Reads the warehouses of the logged-in operator, fills the selector and sets the session's
// warehouse to match. A failed read is shown and leaves an empty list, so entries of an earlier
// fill do not remain. A keepKey of 0 means there is no warehouse to hold on to.
void TfrmMain::fillWarehouses(int keepKey)
{
    db::Session& s = session();
    try {
        m_warehouses = db::operatorWarehouses(s.trMain().transaction(), s.oper.key);
    } catch (const db::DbError& e) {
        m_warehouses = {};
        s.messages().error(e.message());
    }
    if (keepKey != 0)
        m_warehouses.keep(keepKey);
    // Adding the first item to an empty combo box selects it, and the signal would write that
    // warehouse into the session before the right one is chosen. The signals are therefore blocked
    // and the key is set explicitly at the end.
    const QSignalBlocker block(m_cbMagazyn);
    m_cbMagazyn->clear();
    for (const auto& item : std::as_const(m_warehouses.items))
        m_cbMagazyn->addItem(item.name, item.key);
    m_cbMagazyn->setCurrentIndex(m_warehouses.selected);
    s.warehouseKey = m_warehouses.currentKey();
}

// The year list comes from the documents in the database. When the read fails the list stays
// empty, but the session still gets the current year, because it is set apart from the selection
// while the signals are blocked.
void TfrmMain::fillYears()
{
    db::Session& s = session();
    QStringList years;
    try {
        years = db::documentYears(s.trMain().transaction());
    } catch (const db::DbError& e) {
        s.messages().error(e.message());
    }
    const int year = QDate::currentDate().year();
    const QSignalBlocker block(m_cbRok);
    m_cbRok->clear();
    m_cbRok->addItems(years);
    m_cbRok->setCurrentIndex(db::yearIndex(years, year));
    s.year = year;
}

void TfrmMain::refillWarehousesAfterDictionary()
{
    // Passes the present warehouse as the one to keep, so editing the dictionary does not simply
    // put the operator back to the initial choice.
    fillWarehouses(session().warehouseKey);
}

bool TfrmMain::hasRight(int right, bool showMessage)
{
    return db::jestDostep(session(), right, showMessage);
}

DocumentAccess TfrmMain::documentEntryAccess(const QString& kindName)
{
    // Rights are tested without messages, since a kind may need more than one test. The result
    // carries a single text, which openDocuments() shows when access is refused.
    return documentAccess(kindName, [this](int right) { return hasRight(right, false); });
}

// The access worked out here is also handed to the screen, so the entry and the screen go by the
// same result.
void TfrmMain::openDocuments(const QString& kindName)
{
    const DocumentAccess access = documentEntryAccess(kindName);
    if (!access.open) {
        session().messages().warning(access.message);
        return;
    }
    auto* screen = new TfrmWyd(session(), kindName, access, this);
    if (m_run.documentScreenOpened)
        m_run.documentScreenOpened(*screen);
    // Must be connected before exec(), which returns only when the screen closes; otherwise
    // documents saved in it would not reach the year list.
    connect(screen, &TfrmWyd::documentSaved, this, &TfrmMain::documentSaved);
    screen->exec();
}

void TfrmMain::documentSaved(int year)
{
    // The year of a saved document joins the year list and becomes the working year.
    QStringList years;
    for (int i = 0; i < m_cbRok->count(); ++i)
        years << m_cbRok->itemText(i);
    const QStringList now = documents::yearsWithSavedDocument(years, year);
    const QSignalBlocker block(m_cbRok);
    // The list is rebuilt only when the year is new to it. If 2024 is listed and a document of
    // 2025 is saved, 2025 joins the list and is selected; for another document of 2024 only the
    // selection is set.
    if (now != years) {
        m_cbRok->clear();
        m_cbRok->addItems(now);
    }
    m_cbRok->setCurrentIndex(m_cbRok->findText(QString::number(year)));
    // The signal of the selector is blocked above, so the session has to be given the year here.
    session().year = year;
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event comes both on gaining and on losing activation, hence the test of
    // isActiveWindow(). Closing a dialog normally activates this window again, so the stock check
    // is also asked for after work in a screen.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_ready)
        activated();
}

void TfrmMain::activated()
{
    db::Session& s = session();
    if (!m_run.splashShown && m_run.splashEnabled && !s.testMode && m_edition == Edition::Tavr) {
        // The flag is kept in the run, so the window that follows an operator change does not show
        // the splash again. It is set before the splash opens, so an activation caused by the
        // splash itself finds it already set.
        m_run.splashShown = true;
        auto* splash = new TfrmSplashScreen(m_run.installation);
        splash->showFor(4000);
    }
    checkStockRecalculation();
}

void TfrmMain::checkStockRecalculation()
{
    // A check already running covers this activation too.
    m_run.recalculation.check();
}

void TfrmMain::recalculationStarted()
{
    showRecalculationSign(true);
}

// Takes the sign away for every outcome, and reports the outcome through recalculationFinished as
// the last step. Neither a failure nor a postponement interrupts the operator with a dialog.
void TfrmMain::recalculationDone(db::StockRecalculationRunner::Outcome outcome, const QString& error)
{
    showRecalculationSign(false);
    if (outcome == db::StockRecalculationRunner::Outcome::Failed) {
        // Not a box: the check runs in the background and must not take the focus of the screen
        // the operator works in. The next activation tries again.
        statusBar()->showMessage(QStringLiteral("Przeliczenie stanów magazynowych nie powiodło się: %1")
                                     .arg(error.section('\n', 0, 0)));
        // The log gets the whole error text, while the status bar shows only its first line.
        qWarning("stock recalculation failed: %s", qPrintable(error));
    } else if (outcome == db::StockRecalculationRunner::Outcome::Busy) {
        // Documents were being posted meanwhile; nothing was stored and nothing is wrong.
        qInfo("stock recalculation postponed: %s", qPrintable(error.section('\n', 0, 0)));
    }
    emit recalculationFinished(outcome);
}

void TfrmMain::showRecalculationSign(bool on)
{
    // The label and the busy bar share one parent widget, so switching that parent shows or hides
    // both at once.
    m_recalculationLabel->parentWidget()->setVisible(on);
}

void TfrmMain::changeOperator()
{
    // The window only asks for the change and does not close itself; whoever handles the signal
    // replaces it.
    emit operatorChangeRequested();
}

void TfrmMain::openFile(const QString& fileName)
{
    db::Session& s = session();
    const QString path = s.workingPath(fileName);
    if (!QFileInfo(path).isFile()) {
        // Where it was looked for, and how it gets there.
        const bool guide = fileName == m_run.installation.guideFile;
        s.messages().warning(
            QStringLiteral("Nie znaleziono pliku %1.\n\nPlik jest szukany w katalogu roboczym programu (%2). "
                           "Skopiuj go tam z płyty instalacyjnej lub od dostawcy programu%3.")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(QFileInfo(path).absolutePath()),
                     guide ? QStringLiteral(
                                 " albo wskaż inny plik w konfig.ini: sekcja [PROGRAM], klucz PODSTAWY")
                           : QString()));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        s.messages().warning(
            QStringLiteral("Nie mogę otworzyć pliku %1").arg(QDir::toNativeSeparators(path)));
}

void TfrmMain::openWebPage()
{
    // The address is worked out again from the installation data at each click. The empty test
    // comes first, so no empty address is handed to the desktop; the warning shows the page as it
    // is configured, not the address built from it.
    const QUrl url = helpWebPageUrl(m_run.installation);
    if (url.isEmpty() || !QDesktopServices::openUrl(url))
        session().messages().warning(
            QStringLiteral("Nie mogę otworzyć strony %1").arg(m_run.installation.webPage));
}

void TfrmMain::showAbout()
{
    // Lives on the stack, which works because exec() returns only after the window is closed.
    TFrmAbout about(m_run.installation, session().cnMain().params(), this);
    about.exec();
}

} // namespace stelmar::ui
