#include "ui/app/tfrmmain.h"

#include "db/app/tdmmain.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

namespace stelmar::ui {

TfrmMain::TfrmMain(db::TdmMain& dm, int schemaVersion, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QApplication::applicationDisplayName());
    QMenu* program = menuBar()->addMenu(QStringLiteral("&Program"));
    QAction* quit =
        program->addAction(QIcon::fromTheme(QStringLiteral("application-exit")), QStringLiteral("&Zakończ"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    auto* label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    label->setText(QStringLiteral("Baza danych: %1\nWersja bazy: %2")
                       .arg(dm.mainParams().databaseString())
                       .arg(schemaVersion));
    setCentralWidget(label);
    statusBar()->showMessage(dm.mainParams().databaseString());
    resize(1024, 700);
}

} // namespace stelmar::ui
