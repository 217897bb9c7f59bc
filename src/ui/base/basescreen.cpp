#include "ui/base/basescreen.h"

#include "core/app/gridlayoutfile.h"
#include "db/app/session.h"
#include "ui/base/gridlayouts.h"
#include "ui/data/datagrid.h"
#include "ui/data/datalink.h"
#include "ui/data/formfields.h"
#include "ui/data/gridexport.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>

namespace stelmar::ui {

namespace {

// Cuts the namespaces off a meta-object name: "stelmar::ui::TfrmArchKonfig" becomes
// "TfrmArchKonfig". A name without a colon is returned whole.
QString unqualified(const char* className)
{
    const QString name = QString::fromLatin1(className);
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

bool isMemo(const QWidget* w)
{
    return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// An edit inside a combo or spin box stands for its owner.
const QWidget* owningControl(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    if (parent && (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent)))
        return parent;
    return w;
}

} // namespace

BaseScreen::BaseScreen(db::Session& session, QWidget* parent) : QDialog(parent), m_session(&session)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Key presses go to the focused child, not to the dialog, so the filter sits on the
    // application, where it sees them before the control does.
    qApp->installEventFilter(this);
}

BaseScreen::~BaseScreen()
{
    qApp->removeEventFilter(this);
}

Messages& BaseScreen::messages() const
{
    return m_session->messages();
}

QString BaseScreen::screenName() const
{
    if (!objectName().isEmpty())
        return objectName();
    // The name keys the stored grid sections, so renaming a class, or setting another object name,
    // cuts the screen off from the layouts saved before.
    QString name = unqualified(metaObject()->className());
    if (name.startsWith(QLatin1Char('T')))
        name.remove(0, 1);
    return name;
}

bool BaseScreen::isScreen(const char* className) const
{
    const QString wanted = QString::fromLatin1(className);
    // Climbs from the actual class to QObject, so a screen also answers to the names of its base
    // classes.
    for (const QMetaObject* mo = metaObject(); mo; mo = mo->superClass())
        if (unqualified(mo->className()) == wanted)
            return true;
    return false;
}

void BaseScreen::setGridDataset(QTableView* grid, db::Dataset* dataset)
{
    m_gridDatasets.insert(grid, dataset);
}

QString BaseScreen::gridLayoutPath() const
{
    if (m_session->oper.login.trimmed().isEmpty())
        return {};
    return m_session->workingPath(GridLayoutFile::fileNameFor(m_session->oper.login));
}

namespace {

QList<ScreenGrid> screenGrids(const QWidget* screen,
                              const QHash<QTableView*, QPointer<db::Dataset>>& datasets)
{
    QList<ScreenGrid> grids;
    const QList<QTableView*> views = screen->findChildren<QTableView*>();
    for (QTableView* view : views)
        if (!view->objectName().isEmpty() && view->model()) {
            // A dataset registered through setGridDataset() takes precedence. The QPointer reads
            // as null once that dataset is deleted, and a DataGrid then falls back to its own.
            db::Dataset* dataset = datasets.value(view).data();
            if (!dataset)
                if (const auto* dataGrid = qobject_cast<const DataGrid*>(view))
                    dataset = dataGrid->dataset();
            grids.append({view, view->objectName(), dataset});
        }
    return grids;
}

} // namespace

void BaseScreen::saveGridLayouts()
{
    const QString path = gridLayoutPath();
    if (path.isEmpty())
        return;
    QString error;
    // The `ui::` is needed because the member of the same name hides the free function. A failed
    // save is only logged, so it does not keep the screen from closing.
    if (!ui::saveGridLayouts(path, screenName(), screenGrids(this, m_gridDatasets), {}, &error))
        qWarning("Grid layouts not saved: %s", qPrintable(error));
}

void BaseScreen::restoreGridLayouts()
{
    const QString path = gridLayoutPath();
    if (!path.isEmpty())
        ui::restoreGridLayouts(path, screenName(), screenGrids(this, m_gridDatasets));
}

bool BaseScreen::leavesEnterToControl(QWidget* control) const
{
    return isMemo(control) || qobject_cast<QAbstractItemView*>(control) ||
           qobject_cast<QPushButton*>(control);
}

QString BaseScreen::controlName(const QWidget* control)
{
    const QWidget* w = owningControl(control);
    // When the owning combo or spin box has no name, the inner edit's own name is used.
    if (w->objectName().isEmpty() && w != control)
        return control->objectName();
    return w->objectName();
}

QString BaseScreen::controlText(const QWidget* control)
{
    const QWidget* w = owningControl(control);
    // This tests `control` and not its owner, so the inner edit of a combo or spin box answers
    // with its own text.
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->currentText();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return spin->text();
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(w))
        return memo->toPlainText();
    if (const auto* memo = qobject_cast<const QTextEdit*>(w))
        return memo->toPlainText();
    return {};
}

void BaseScreen::done(int result)
{
    // The flag is set before the hook runs, so a done() called from within aboutToClose() does not
    // start the hook again.
    if (!m_closing) {
        m_closing = true;
        aboutToClose(result);
    }
    QDialog::done(result);
}

void BaseScreen::aboutToClose(int)
{
    if (m_storesGridLayouts)
        saveGridLayouts();
}

// Runs before QDialog::setVisible(), which chooses the default button while showing the dialog. A
// button made default explicitly keeps that role.
void BaseScreen::setVisible(bool visible)
{
    // No button is pressed by an Enter meant for another control (a grid or a memo that lets it
    // pass): QDialog would otherwise make the first button the default one.
    if (visible)
        for (QPushButton* button : findChildren<QPushButton*>())
            if (!button->isDefault())
                button->setAutoDefault(false);
    QDialog::setVisible(visible);
}

void BaseScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can come again, for instance after the window was hidden; without the flag the
    // export entries would be added twice.
    if (!m_shown) {
        m_shown = true;
        // Every registry and list grid offers its rows to a spreadsheet.
        const QString directory = m_session->workingPath(QString());
        for (DataGrid* grid : findChildren<DataGrid*>())
            addExportEntry(grid, windowTitle(), directory, messages());
        if (m_storesGridLayouts)
            restoreGridLayouts();
        firstShown();
    }
}

bool BaseScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return redirectTypingFromButton(static_cast<QWidget*>(watched), key);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* control = static_cast<QWidget*>(watched);
    // Key events travel up the parents; act once, for the control that has the focus.
    if (control->window() != this || focusWidget() != control)
        return false;
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        button->click(); // Enter presses the button that has the focus, and only that one
        return true;
    }
    if (leavesEnterToControl(control))
        return false;
    // Enter goes from field to field: never onto a button, where the next Enter would press it.
    for (QWidget* next = control->nextInFocusChain(); next && next != control;
         next = next->nextInFocusChain()) {
        if (next->window() != this || !next->isVisible() || !next->isEnabled() ||
            !(next->focusPolicy() & Qt::TabFocus) || next->focusProxy())
            continue;
        if (qobject_cast<QPushButton*>(next))
            continue;
        next->setFocus(Qt::TabFocusReason);
        return true;
    }
    focusNextChild();
    return true;
}

bool BaseScreen::redirectTypingFromButton(QWidget* control, QKeyEvent* key)
{
    // A letter or a Space typed while a row is being inserted belongs to the row, never to the
    // button that happens to have the focus (a Space on OK would store an empty row and close).
    if (control->window() != this || focusWidget() != control || !qobject_cast<QAbstractButton*>(control) ||
        qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control))
        return false;
    if ((key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier)
        return false;
    const QString text = key->text();
    if (key->key() != Qt::Key_Space && (text.isEmpty() || !text.at(0).isPrint()))
        return false;
    // A field's button ("+ nr", "...", "Nowy") and a data bar's button are pressed by Space, as
    // any button reached by Tab; a letter typed on a field's button goes into its field.
    auto* field = qobject_cast<QWidget*>(control->property(kFieldOfButton).value<QObject*>());
    if (key->key() == Qt::Key_Space && (field || qobject_cast<QToolBar*>(control->parentWidget())))
        return false;
    if (field) {
        const DataLink* link = DataLink::of(field);
        if (!link || !link->canWrite() || !field->isEnabled())
            return false;
        DataLink::focusControl(field);
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->end(false); // after what the field holds
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), text, key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(field, &copy);
        return true;
    }
    const QList<db::Dataset*> datasets = findChildren<db::Dataset*>();
    for (db::Dataset* ds : datasets) {
        if (ds->state() != db::Dataset::State::Insert)
            continue;
        QWidget* field = DataLink::firstEditableControl(this, ds);
        if (!field)
            continue;
        DataLink::focusControl(field);
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), text, key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(field, &copy);
        return true;
    }
    return false;
}

// Size is cut first, since the moves depend on it, and the left and top edges are checked last, so
// they win. On an area of 1000 pixels starting at 0, a window 300 wide at x = 900 would end at
// 1200, so it moves to 1000 - 300 - 1 = 699.
QRect fitOnDesktop(const QRect& geometry, const QRect& available)
{
    QRect g = geometry;
    if (g.width() > available.width())
        g.setWidth(available.width() - 2);
    if (g.x() - available.x() + g.width() > available.width())
        g.moveLeft(available.x() + available.width() - g.width() - 1);
    if (g.x() < available.x())
        g.moveLeft(available.x());
    if (g.height() > available.height())
        g.setHeight(available.height() - 2);
    if (g.y() - available.y() + g.height() > available.height())
        g.moveTop(available.y() + available.height() - g.height() - 1);
    if (g.y() < available.y())
        g.moveTop(available.y());
    return g;
}

// For a form 520 wide, OK starts at 260 - 100 = 160 and Cancel at 260 + 25 = 285. Integer division
// drops the half pixel of an odd width.
int okButtonLeft(int formWidth)
{
    return formWidth / 2 - 100;
}

int cancelButtonLeft(int formWidth)
{
    return formWidth / 2 + 25;
}

} // namespace stelmar::ui
