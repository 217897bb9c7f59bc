#pragma once

#include <QObject>
#include <QPointer>

namespace stelmar::ui {

struct ProgramRun;
class TfrmMain;

// Keeps the program's one main window: creates the first, and on an operator change destroys it
// and creates a new one, which repeats the start-up without the schema upgrade and asks for a login.
class MainWindowHost : public QObject
{
    Q_OBJECT

public:
    explicit MainWindowHost(ProgramRun& run, QObject* parent = nullptr);
    ~MainWindowHost() override;

    // Creates and shows the first main window.
    TfrmMain* start();
    TfrmMain* window() const;

signals:
    // A new main window replaced the one of the previous operator.
    void windowReplaced(stelmar::ui::TfrmMain* window);

private:
    TfrmMain* create();
    void changeOperator();

    ProgramRun& m_run;
    QPointer<TfrmMain> m_window;
};

} // namespace stelmar::ui
