#include "ui/employees/badgeinput.h"

#include "core/app/konfig.h"
#include "core/app/messages.h"
#include "db/app/session.h"
#include "devices/tcom.h"
#include "ui/employees/tfrmautoryzacja.h"

#include <QApplication>
#include <QTimer>
#include <vector>

namespace stelmar::ui {

namespace {

BadgeInput::AdapterFactory& adapterFactory()
{
    static BadgeInput::AdapterFactory factory;
    return factory;
}

// The touch-memory readers polling, newest last: the application polls one reader at a time (the
// newest screen's); when it stops, the one below polls again.
std::vector<BadgeInput*>& pollingStack()
{
    static std::vector<BadgeInput*> stack;
    return stack;
}

} // namespace

BadgeInput::BadgeInput(db::Session& session, QObject* parent)
    : QObject(parent), m_session(session), m_kind(kindFor(session)), m_timer(new QTimer(this))
{
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &BadgeInput::pickUp);
}

BadgeInput::~BadgeInput()
{
    stop();
}

BadgeInput::Kind BadgeInput::kindFor(const db::Session& session)
{
    if (session.parameter(QStringLiteral("AUTORYZACJA")).toString().trimmed() != QLatin1String("T"))
        return Kind::None;
    // Case and surrounding spaces do not matter here: " Dallas " becomes "dallas" and gives
    // TouchMemory, while an unknown kind falls through to None.
    const QString kind = session.readerKind.trimmed().toLower();
    if (kind == QLatin1String("skinder"))
        return Kind::Serial;
    if (kind == QLatin1String("dallas"))
        return Kind::TouchMemory;
    return Kind::None;
}

QString BadgeInput::noOneWirePortText()
{
    return QStringLiteral("Proszę ustawić najpier numer portu");
}

void BadgeInput::setAdapterFactory(AdapterFactory factory)
{
    adapterFactory() = std::move(factory);
}

void BadgeInput::setPickUpInterval(int ms)
{
    m_timer->setInterval(ms);
}

bool BadgeInput::isReading() const
{
    return (m_serial && m_serial->isActive()) || (m_poller && m_poller->isRunning());
}

bool BadgeInput::start()
{
    if (isReading())
        return true;
    switch (m_kind) {
    case Kind::None:
        return false;
    case Kind::Serial: {
        m_serial = std::make_unique<devices::TCom>(m_session.readerPort);
        // Set before the port is opened, so that a card read right after activation already
        // reaches take().
        m_serial->setOnCardRead([this](devices::TCom*, const QString& code) { take(code); });
        if (!m_serial->setActive(true)) {
            m_serial.reset();
            m_session.messages().error(devices::TCom::portErrorText(m_session.readerPort));
            return false;
        }
        return true;
    }
    case Kind::TouchMemory: {
        devices::DallasState state;
        // The port is checked before the stack is touched: a failure here leaves the reader below
        // polling.
        if (!devices::dallasInit(state, oneWirePort())) {
            m_session.messages().error(noOneWirePortText());
            return false;
        }
        std::unique_ptr<devices::OneWireAdapter> adapter =
            adapterFactory() ? adapterFactory()() : std::make_unique<devices::OwfsAdapter>();
        auto& stack = pollingStack();
        if (!stack.empty() && stack.back()->m_poller)
            stack.back()->m_poller->stop();
        // A paused reader that is started again may already be listed; erasing it first keeps one
        // entry, now at the top.
        std::erase(stack, this);
        stack.push_back(this);
        m_poller = std::make_unique<devices::TouchMemoryPoller>(state, std::move(adapter));
        m_poller->start();
        m_timer->start();
        return true;
    }
    }
    return false;
}

void BadgeInput::stop()
{
    m_timer->stop();
    if (m_serial) {
        m_serial->setActive(false);
        m_serial->setOnCardRead({});
        m_serial.reset();
    }
    if (m_poller) {
        m_poller->stop();
        m_poller.reset();
        auto& stack = pollingStack();
        // Asked before the erase, which changes the last entry. A paused reader that stops further
        // down wakes nobody, since polling belongs to the top one.
        const bool wasTop = !stack.empty() && stack.back() == this;
        std::erase(stack, this);
        if (wasTop && !stack.empty() && stack.back()->m_poller)
            stack.back()->m_poller->start();
    }
}

void BadgeInput::pickUp()
{
    if (!m_poller)
        return;
    const QString code = m_poller->latestCode();
    if (code.isEmpty())
        return;
    // Cleared before the handler runs: the next tick does not deliver the same code twice, and a
    // code read while the handler works is not wiped.
    m_poller->clearLatestCode();
    QApplication::beep();
    take(code);
}

void BadgeInput::take(const QString& code)
{
    if (m_handler) {
        const Handler handler = m_handler; // the handler may replace itself
        handler(code);
    }
}

std::optional<QString> BadgeInput::waitForBadge(QWidget* parent)
{
    const bool startedHere = m_kind == Kind::TouchMemory && !isReading();
    // A reader that cannot read (no 1-Wire port set, the serial port missing or held elsewhere)
    // has said why when it was started: no wait for a badge that can never come.
    if (m_kind == Kind::None) {
        m_session.messages().warning(QStringLiteral("Czytnik kart nie jest dostępny."));
        return std::nullopt;
    }
    if (!isReading() && !start())
        return std::nullopt;
    if (!startedHere && m_poller)
        m_poller->clearLatestCode(); // a code read before the dialog opened is not the answer
    auto* dialog = new TfrmAutoryzacja(m_session, parent);
    m_waitDialog = dialog;
    const Handler previous = m_handler;
    std::optional<QString> code;
    QPointer<TfrmAutoryzacja> guard(dialog);
    m_handler = [&code, guard](const QString& read) {
        if (code)
            return;
        code = read;
        if (guard)
            guard->accept();
    };
    dialog->exec();
    m_handler = previous;
    m_waitDialog = nullptr;
    if (startedHere)
        stop();
    return code;
}

} // namespace stelmar::ui
