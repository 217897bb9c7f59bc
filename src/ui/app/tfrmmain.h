#pragma once

#include <QMainWindow>

namespace stelmar::db {
class TdmMain;
}

namespace stelmar::ui {

// The main window. For now it shows which database the program works on; the menus of the crib's
// functions are added as their screens are built.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    TfrmMain(db::TdmMain& dm, int schemaVersion, QWidget* parent = nullptr);
};

} // namespace stelmar::ui
