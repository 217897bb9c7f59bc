#pragma once

#include "devices/touchmemory.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace stelmar::db {
class Session;
}

namespace stelmar::devices {
class TCom;
}

namespace stelmar::ui {

// The badge reader of one screen. It is used only when the site confirms with badges
// (AUTORYZACJA "T"); the kind comes from the reader kind: "skinder" is the serial reader on the
// session's reader port (a TCom of the screen's own), "dallas" the touch-memory reader on the
// workstation's default 1-Wire port ([CZYTNIK] OWFS), polled on its own thread and picked up by a
// timer (500 ms unless set) that beeps when it takes a code. Anything else: no reader.
//
// The screen sets the handler for what a code should do now (locate, identify, assign, confirm)
// and swaps it at will. A reader that cannot be started says why ("Niewłaściwa nazwa portu ...",
// "Proszę ustawić najpier numer portu") and the screen works on without it.
class BadgeInput : public QObject
{
    Q_OBJECT

public:
    enum class Kind { None, Serial, TouchMemory };
    using Handler = std::function<void(const QString& code)>;
    using AdapterFactory = std::function<std::unique_ptr<devices::OneWireAdapter>()>;

    explicit BadgeInput(db::Session& session, QObject* parent = nullptr);
    ~BadgeInput() override;

    // The kind the session's parameters ask for.
    static Kind kindFor(const db::Session& session);
    Kind kind() const { return m_kind; }

    // Opens the reader. False (with the message shown) when it cannot be used; then no code comes.
    bool start();
    void stop();
    bool isReading() const;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const Handler& handler() const { return m_handler; }
    // How often the touch-memory reader's latest code is looked at (ms).
    void setPickUpInterval(int ms);

    // Waits for one badge in the wait dialog "Autoryzacja": the code read, or nothing when the
    // operator cancelled. The touch-memory reader is started for the wait when it was not reading
    // and stopped afterwards; the handler set before is in force again afterwards. A reader that
    // cannot be started shows its message and no wait dialog (nothing is returned).
    std::optional<QString> waitForBadge(QWidget* parent);
    // The wait dialog while waitForBadge runs (for tests), else null.
    QWidget* waitDialog() const { return m_waitDialog; }

    devices::TCom* serialReader() const { return m_serial.get(); }
    devices::TouchMemoryPoller* touchMemoryReader() const { return m_poller.get(); }

    // Tests replace the 1-Wire adapter (the program uses the owfs one).
    static void setAdapterFactory(AdapterFactory factory);

    static QString noOneWirePortText();

private:
    void pickUp();
    void take(const QString& code);

    db::Session& m_session;
    Kind m_kind = Kind::None;
    Handler m_handler;
    std::unique_ptr<devices::TCom> m_serial;
    std::unique_ptr<devices::TouchMemoryPoller> m_poller;
    QTimer* m_timer;
    QPointer<QWidget> m_waitDialog;
};

} // namespace stelmar::ui
