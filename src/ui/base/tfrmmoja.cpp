#include "ui/base/tfrmmoja.h"

#include "core/app/gridlayoutfile.h"
#include "core/app/inifile.h"
#include "core/app/messages.h"
#include "core/app/safefile.h"
#include "db/app/session.h"
#include "db/app/transactionlink.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

const QString kDefaultCancelPrompt = QStringLiteral("Czy na pewno chcesz pominąć wprowadzone zmiany?");
const QString kCloseQuery = QStringLiteral("Zapisać zmiany?");

QString settingsSection(const QString& key)
{
    return key + QStringLiteral("\\Settings");
}

} // namespace

TfrmMoja::TfrmMoja(db::Session& session, QWidget* parent) : TfrmMoja(session, parent, Binding{}) {}

TfrmMoja::TfrmMoja(db::Session& session, QWidget* parent, Binding binding)
    : BaseScreen(session, parent), m_storageKey(binding.storageKey)
{
    // The connection is settled first because the screen's own transaction is built on it.
    // Whichever branch runs, m_link is set for the methods that use it later.
    m_connection = binding.connection ? binding.connection : &session.cnMain();
    if (binding.transaction) {
        m_link = binding.transaction;
    } else {
        m_ownTransaction = std::make_unique<db::Transaction>(*m_connection);
        m_ownLink = std::make_unique<db::TransactionLink>(*m_ownTransaction);
        m_link = m_ownLink.get();
    }
    build();
}

// Left to Qt, the children would be deleted in the base class destructor, after m_ownLink and
// m_ownTransaction are already gone.
TfrmMoja::~TfrmMoja()
{
    // Datasets are children and may hold statements on the default transaction: end them first.
    const QList<db::Dataset*> datasets = findChildren<db::Dataset*>();
    qDeleteAll(datasets);
}

void TfrmMoja::build()
{
    auto* layout = new QVBoxLayout(this);
    m_pnlMain = new QWidget(this);
    m_pnlMain->setObjectName(QStringLiteral("pnlMain"));
    // The stretch factor gives the panel the spare height; the button row and status bar keep
    // their own.
    layout->addWidget(m_pnlMain, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btOK = new QPushButton(QStringLiteral("OK"), this);
    m_btOK->setObjectName(QStringLiteral("btOK"));
    m_btCancel = new QPushButton(QStringLiteral("Anuluj"), this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    m_btApply = new QPushButton(QStringLiteral("Zastosuj"), this);
    m_btApply->setObjectName(QStringLiteral("btApply"));
    for (QPushButton* b : {m_btOK, m_btCancel, m_btApply}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    m_sbMain = new QStatusBar(this);
    m_sbMain->setObjectName(QStringLiteral("sbMain"));
    m_sbMain->setSizeGripEnabled(false);
    layout->addWidget(m_sbMain);

    connect(m_btOK, &QPushButton::clicked, this, &TfrmMoja::ok);
    connect(m_btCancel, &QPushButton::clicked, this, &TfrmMoja::cancel);
    connect(m_btApply, &QPushButton::clicked, this, &TfrmMoja::apply);
}

db::Transaction& TfrmMoja::transaction() const
{
    return m_link->transaction();
}

bool TfrmMoja::ownsTransaction() const
{
    return m_ownTransaction != nullptr || m_ownsWork;
}

void TfrmMoja::setOwnsTransactionWork(bool owns)
{
    m_ownsWork = owns;
}

QList<db::Dataset*> TfrmMoja::screenDatasets() const
{
    QList<db::Dataset*> result;
    const QList<db::Dataset*> datasets = findChildren<db::Dataset*>();
    // Transactions are compared by address, so a child dataset working on another transaction is
    // left out and is neither posted nor cancelled with the screen.
    for (db::Dataset* ds : datasets)
        if (&ds->transaction() == &transaction())
            result.append(ds);
    return result;
}

bool TfrmMoja::hasPendingChanges() const
{
    for (db::Dataset* ds : screenDatasets()) {
        // Text still being typed counts as a change (a number not yet taken into the row).
        if (ds->state() != db::Dataset::State::Search && !ds->takePendingInput().isEmpty())
            return true;
        const auto state = ds->state();
        // An inserted row counts even when nothing was typed in it; an edited row counts only once
        // modified.
        if (state == db::Dataset::State::Insert || (state == db::Dataset::State::Edit && ds->isModified()))
            return true;
    }
    try {
        return m_link->hasPendingChanges();
    } catch (const db::DbError&) {
        return true;
    }
}

bool TfrmMoja::postDatasets()
{
    // Posting stops at the first failure. Datasets posted before it stay posted but uncommitted,
    // and the failing one is not cancelled, so the operator can correct it and try again.
    for (db::Dataset* ds : screenDatasets()) {
        const auto state = ds->state();
        if (state != db::Dataset::State::Edit && state != db::Dataset::State::Insert)
            continue;
        if (!ds->post()) {
            messages().error(ds->lastErrorText());
            return false;
        }
    }
    return true;
}

void TfrmMoja::cancelDatasets()
{
    for (db::Dataset* ds : screenDatasets()) {
        const auto state = ds->state();
        if (state == db::Dataset::State::Edit || state == db::Dataset::State::Insert)
            ds->cancel();
    }
}

bool TfrmMoja::commitWork()
{
    // A row still in edit would not be part of the commit, so everything is posted first and a
    // failed post prevents the commit.
    if (!postDatasets())
        return false;
    try {
        m_link->commit();
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    return true;
}

void TfrmMoja::rollbackWork()
{
    // Rows in edit are dropped before the transaction under them is rolled back. A rollback error
    // is only shown; callers go on to close the screen.
    cancelDatasets();
    try {
        m_link->rollback();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

void TfrmMoja::ok()
{
    m_storePlacement = true;
    m_storeLayout = true;
    // The commit is tried only when the screen owns the work and something is pending. In other
    // cases the screen closes as accepted without touching the transaction.
    if (ownsTransaction() && hasPendingChanges() && !commitWork())
        return; // the record stays in edit, the screen open
    done(QDialog::Accepted);
}

void TfrmMoja::cancel()
{
    m_storePlacement = m_storeOnCancel;
    m_storeLayout = m_storeOnCancel;
    if (ownsTransaction() && hasPendingChanges()) {
        // A prompt set on the link takes precedence over the default text. Declining it leaves the
        // datasets and the transaction as they were.
        const QString prompt =
            m_link->cancelPrompt().isEmpty() ? kDefaultCancelPrompt : m_link->cancelPrompt();
        if (!messages().confirm(prompt))
            return;
        rollbackWork();
    }
    done(QDialog::Rejected);
}

void TfrmMoja::reject()
{
    if (!isClosing())
        cancel();
}

void TfrmMoja::apply()
{
    m_storePlacement = true;
    m_storeLayout = true;
    // Placement is written before the database work, so a failed post or commit does not lose it.
    storePlacement();
    if (ownsTransaction()) {
        // Unlike OK, this does not check for pending changes first: when the screen owns the work,
        // it posts and commits each time.
        if (!postDatasets())
            return;
        try {
            m_link->commitRetaining();
        } catch (const db::DbError& e) {
            messages().error(e.message());
            return;
        }
    }
}

void TfrmMoja::closeEvent(QCloseEvent* event)
{
    if (isClosing()) {
        event->accept();
        return;
    }
    // The result is Accepted only after "Yes" and a successful commit. "No" rolls back and closes
    // as rejected, as does closing with nothing pending. A failed commit or the remaining answer
    // keeps the window open.
    int result = QDialog::Rejected;
    if (ownsTransaction() && hasPendingChanges()) {
        switch (messages().askYesNoCancel(kCloseQuery)) {
        case Messages::Answer::Yes:
            if (!commitWork()) {
                event->ignore();
                return;
            }
            result = QDialog::Accepted;
            break;
        case Messages::Answer::No:
            rollbackWork();
            break;
        default:
            event->ignore();
            return;
        }
    }
    done(result);
    event->accept();
}

void TfrmMoja::aboutToClose(int result)
{
    // The two flags work separately: placement is written here, while the layout flag decides
    // whether the base class handler runs at all.
    if (m_storePlacement)
        storePlacement();
    if (m_storeLayout)
        BaseScreen::aboutToClose(result);
}

QRect TfrmMoja::desktopGeometry() const
{
    if (!m_desktop.isEmpty())
        return m_desktop;
    const QScreen* s = screen();
    // Without a screen the rectangle is empty, and firstShown then skips the fitting.
    return s ? s->availableGeometry() : QRect();
}

void TfrmMoja::firstShown()
{
    // Restoring comes before fitting, so a stored position outside the present desktop is brought
    // back into it. A maximized window is left alone.
    restorePlacement();
    const QRect available = desktopGeometry();
    if (!available.isEmpty() && !isMaximized()) {
        const QRect fitted = fitOnDesktop(QRect(pos(), size()), available);
        if (fitted.size() != size())
            resize(fitted.size());
        if (fitted.topLeft() != pos())
            move(fitted.topLeft());
    }
}

bool TfrmMoja::leavesEnterToControl(QWidget* control) const
{
    if (BaseScreen::leavesEnterToControl(control))
        return true;
    const QString name = controlName(control);
    if (name == QLatin1String("edCenaCennik"))
        return true;
    if (isScreen("TfrmToolCard")) {
        if (name == QLatin1String("ebIndeks") || name == QLatin1String("ebNazwa"))
            return true;
        // These two fields keep Enter only while empty. Once they hold text, the checks fall
        // through to false, whereas ebIndeks and ebNazwa above keep Enter whatever they contain.
        if ((name == QLatin1String("ebBarcode") || name == QLatin1String("IB_IncSearch1")) &&
            controlText(control).isEmpty())
            return true;
    }
    if ((isScreen("TfrmDictonary") || isScreen("TfrmDictonaryExt")) && name == QLatin1String("ebFiltr") &&
        controlText(control).isEmpty())
        return true;
    if (isScreen("TfrmWyd") && name == QLatin1String("edFiltr"))
        return true;
    return false;
}

// ---- Placement -----------------------------------------------------------------------------------

namespace {

// The operator's placement file, never read through a symbolic link (it is written back into the
// working folder); anything unusable reads as empty.
IniFile loadPlacementFile(const QString& path)
{
    QByteArray bytes;
    QString error;
    const FileRead read = readSmallFile(path, &bytes, &error, ReadOptions{IniFile::kMaxFileBytes, false});
    if (read == FileRead::Ok) {
        const IniFile ini = IniFile::fromBytes(bytes, &error);
        if (error.isEmpty())
            return ini;
    }
    // A missing file is normal before the first save and gives no warning. Other read failures and
    // unparsable contents are logged and read as empty.
    if (read != FileRead::Missing)
        qWarning("Window placement not read: %s", qPrintable(error));
    return {};
}

} // namespace

// With an owner key "Main", an empty key in class stelmar::ui::TfrmWyd gives "Main\TfrmWyd" and
// "\List" gives "Main\List", while "Cards" is used unchanged. The owner's key is resolved the same
// way, so keys can chain through several screens. Without a TfrmMoja parent the key is returned as
// it stands, and an empty one turns storing off.
QString TfrmMoja::resolvedStorageKey() const
{
    if (!m_storageKey)
        return {};
    const QString key = *m_storageKey;
    if (key.isEmpty() || key.startsWith(QLatin1Char('\\'))) {
        if (const auto* owner = qobject_cast<const TfrmMoja*>(parentWidget())) {
            if (const auto ownerKey = owner->storageKey()) {
                if (key.isEmpty()) {
                    QString cls = QString::fromLatin1(metaObject()->className());
                    // The class name carries its namespace, so only the part after the last colon
                    // is kept. Without a colon, lastIndexOf gives -1 and the whole name stays.
                    cls = cls.mid(cls.lastIndexOf(QLatin1Char(':')) + 1);
                    return *ownerKey + QLatin1Char('\\') + cls;
                }
                return *ownerKey + key;
            }
        }
    }
    return key;
}

std::optional<QString> TfrmMoja::storageKey() const
{
    if (!m_storageKey)
        return std::nullopt;
    return resolvedStorageKey();
}

void TfrmMoja::setCurrentLayout(const QString& name)
{
    m_layoutName = name;
    // The duplicate check is case-sensitive but the sort is not, so "Wide" and "wide" are both
    // kept, side by side. An empty name clears the current layout without entering the list.
    if (!name.isEmpty() && !m_layoutNames.contains(name)) {
        m_layoutNames.append(name);
        m_layoutNames.sort(Qt::CaseInsensitive);
    }
}

QString TfrmMoja::placementPath() const
{
    // With no operator login the path is empty, which makes both storing and restoring do nothing.
    if (session().oper.login.trimmed().isEmpty())
        return {};
    return session().workingPath(GridLayoutFile::fileNameFor(session().oper.login) + QStringLiteral(".ini"));
}

void TfrmMoja::storePlacement()
{
    const auto key = storageKey();
    const QString path = placementPath();
    if (!key || key->isEmpty() || path.isEmpty())
        return;
    IniFile ini = loadPlacementFile(path);
    const QString section = settingsSection(*key);
    // The window's own rectangle, without the window manager's frame: it is given back with
    // setGeometry(), which places exactly that rectangle. pos() (the frame's corner) restored with
    // move() before the manager had framed the window put the window a title bar higher at every
    // opening (the pickers climbed 20 px each time).
    const QRect bounds = isMaximized() ? normalGeometry() : geometry();
    ini.setValue(section, QStringLiteral("Maximized"),
                 isMaximized() ? QStringLiteral("1") : QStringLiteral("0"));
    ini.setValue(section, QStringLiteral("TOP"), QString::number(bounds.y()));
    ini.setValue(section, QStringLiteral("LEFT"), QString::number(bounds.x()));
    ini.setValue(section, QStringLiteral("HEIGHT"), QString::number(bounds.height()));
    ini.setValue(section, QStringLiteral("WIDTH"), QString::number(bounds.width()));
    ini.setValue(section, QStringLiteral("LAYOUT"), m_layoutName);
    ini.setValue(section, QStringLiteral("LayoutNames"), m_layoutNames.join(QLatin1Char(',')));
    QString error;
    if (!writeFileReplacing(path, ini.toText().toUtf8(), &error))
        qWarning("Window placement not saved: %s", qPrintable(error));
}

void TfrmMoja::restorePlacement()
{
    const auto key = storageKey();
    const QString path = placementPath();
    if (!key || key->isEmpty() || path.isEmpty())
        return;
    const IniFile ini = loadPlacementFile(path);
    const QString section = settingsSection(*key);
    auto number = [&](const char* name, int fallback) {
        bool ok = false;
        const int v = ini.value(section, QString::fromLatin1(name)).toInt(&ok);
        return ok ? v : fallback;
    };
    const QRect now = geometry();
    const int top = number("TOP", now.y());
    const int left = number("LEFT", now.x());
    const int height = number("HEIGHT", now.height());
    const int width = number("WIDTH", now.width());
    if (height != 0 && width != 0)
        setGeometry(left, top, width, height);
    m_layoutName = ini.value(section, QStringLiteral("LAYOUT"));
    m_layoutNames =
        ini.value(section, QStringLiteral("LayoutNames")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (number("Maximized", 0) != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}

} // namespace stelmar::ui
