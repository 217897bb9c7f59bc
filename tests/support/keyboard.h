#pragma once

#include <QString>

class QWidget;

namespace stelmar::test {

// Types text into the widget as the keyboard would, one key press and release per character with
// the character as its text, so Polish letters arrive too (QTest::keyClicks takes ASCII only).
void typeText(QWidget* widget, const QString& text);

// With STELMAR_SCREENSHOT_DIR set (a test run under xvfb-run) the widget is saved there as `name`
// (PNG) after the pending events were processed, to be looked at; otherwise nothing happens.
void screenshot(QWidget* widget, const QString& name);

} // namespace stelmar::test
