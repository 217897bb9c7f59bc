#pragma once

#include "core/app/installation.h"
#include "db/firebird/attachment.h"

#include <QDialog>

class QLabel;

namespace stelmar::ui {

// "O programie ...": the product and maker lines, the server and the path of the database the
// program works on, the help web page (the logo links to it too) and the support address, which
// starts a new message in the system's mail program.
class TFrmAbout : public QDialog
{
    Q_OBJECT

public:
    TFrmAbout(const InstallationInfo& installation, const db::ConnectionParams& database,
              QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openWebPage();
    InstallationInfo m_installation;
    QLabel* m_logo = nullptr;
};

} // namespace stelmar::ui
