#pragma once

#include "core/app/installation.h"

#include <QWidget>

namespace stelmar::ui {

// The splash screen of the first activation: borderless, centred on the screen, closing (and
// freeing) itself after the given time. It never takes the activation from the main window.
class TfrmSplashScreen : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmSplashScreen(const InstallationInfo& installation, QWidget* parent = nullptr);
    void showFor(int milliseconds);
};

} // namespace stelmar::ui
