/*
 * Takes SIGINT and SIGTERM from a signalfd and turns them into calls. TerminationNotifier reads
 * the descriptor when the Qt event loop reports it readable and emits a signal; TerminationWatcher
 * waits in select() on its own thread and calls a function. Both depend on block() having run
 * first and share the helpers that open the descriptor, read it and form the exit code.
 */
#include "core/app/terminationsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/select.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace stelmar {

namespace {

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

int openSignalFd()
{
    const sigset_t set = terminationSet();
    // Non-blocking, so that nextSignal() can return 0 when nothing is pending instead of hanging
    // the event loop or the watcher thread.
    return ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

// The number of the next pending signal on `fd`, 0 when none is pending.
int nextSignal(int fd)
{
    signalfd_siginfo info{};
    const ssize_t n = ::read(fd, &info, sizeof info);
    return n == ssize_t(sizeof info) ? int(info.ssi_signo) : 0;
}

} // namespace

namespace terminationsignals {

// A signalfd delivers only blocked signals; without this call their normal handling would act
// before either class could read them.
void block()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void unblockInChild()
{
    const sigset_t set = terminationSet();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int exitCodeFor(int signalNumber)
{
    // SIGINT (2) gives 130 and SIGTERM (15) gives 143.
    return 128 + signalNumber;
}

QString nameOf(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    default:
        return QStringLiteral("sygnał %1").arg(signalNumber);
    }
}

} // namespace terminationsignals

TerminationNotifier::TerminationNotifier(QObject* parent) : QObject(parent), m_fd(openSignalFd())
{
    if (m_fd < 0) {
        qWarning("SIGINT and SIGTERM cannot be taken from a signalfd");
        return;
    }
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationNotifier::readSignal);
}

TerminationNotifier::~TerminationNotifier()
{
    // The notifier goes before the descriptor it watches is closed, so that it never watches a
    // closed or reused number.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void TerminationNotifier::quitApplicationOnSignal()
{
    connect(this, &TerminationNotifier::received, this, [this](int signo) {
        // The first signal fixes the code and later ones are ignored. The code doubles as the flag
        // because 128 + number is never 0.
        if (m_exitCode)
            return;
        m_exitCode = terminationsignals::exitCodeFor(signo);
        qWarning("%s: %s, ending: work not committed is rolled back",
                 qPrintable(QCoreApplication::applicationName()),
                 qPrintable(terminationsignals::nameOf(signo)));
        QCoreApplication::exit(m_exitCode);
    });
}

void TerminationNotifier::readSignal()
{
    // Both signals may be pending at one activation, so the descriptor is read until it is empty.
    while (const int signo = nextSignal(m_fd))
        emit received(signo);
}

struct TerminationWatcher::Impl
{
    mutable std::mutex mutex;
    std::function<void(int)> onSignal;
    std::atomic<int> received{0};
    int fd = -1;
    // Pipe by which the destructor wakes the thread out of select(): [0] is watched by the thread,
    // [1] is written.
    int wakeFds[2] = {-1, -1};
    std::thread thread;
};

TerminationWatcher::TerminationWatcher(std::function<void(int)> onSignal) : d(new Impl)
{
    // Set before the thread exists, so the mutex is not needed yet.
    d->onSignal = std::move(onSignal);
    d->fd = openSignalFd();
    // On failure no thread is started: received() stays 0, and the destructor finds nothing to
    // join and closes whatever was opened.
    if (d->fd < 0 || ::pipe2(d->wakeFds, O_CLOEXEC) != 0) {
        qWarning("SIGINT and SIGTERM cannot be taken from a signalfd");
        return;
    }
    Impl* impl = d;
    d->thread = std::thread([impl] {
        for (;;) {
            fd_set fds;
            // select() overwrites the set, so it is filled anew in each round.
            FD_ZERO(&fds);
            FD_SET(impl->fd, &fds);
            FD_SET(impl->wakeFds[0], &fds);
            if (::select(std::max(impl->fd, impl->wakeFds[0]) + 1, &fds, nullptr, nullptr, nullptr) < 0)
                continue;
            // Tested before the signal descriptor, so a stop request wins when both are ready.
            if (FD_ISSET(impl->wakeFds[0], &fds))
                return;
            const int signo = nextSignal(impl->fd);
            if (!signo)
                continue;
            int expected = 0;
            // The value leaves 0 only once: a first SIGINT stores 2 and goes on to the reaction, a
            // later SIGTERM finds the 2 and ends the process with 143.
            if (!impl->received.compare_exchange_strong(expected, signo))
                ::_exit(terminationsignals::exitCodeFor(signo)); // asked twice: no more waiting
            std::function<void(int)> react;
            {
                std::lock_guard lock(impl->mutex);
                // Copied under the lock but called outside it, so the reaction may itself call
                // setOnSignal() without a deadlock, and a replacement does not destroy a function
                // that is running.
                react = impl->onSignal;
            }
            if (!react)
                ::_exit(terminationsignals::exitCodeFor(signo));
            // Runs on this thread, so a following signal is read only after the reaction returns.
            react(signo);
        }
    });
}

TerminationWatcher::~TerminationWatcher()
{
    if (d->thread.joinable()) {
        const char stop = 0;
        if (::write(d->wakeFds[1], &stop, 1) == 1)
            d->thread.join();
        else
            d->thread.detach();
    }
    for (const int fd : {d->fd, d->wakeFds[0], d->wakeFds[1]})
        if (fd >= 0)
            ::close(fd);
    delete d;
}

void TerminationWatcher::setOnSignal(std::function<void(int)> onSignal)
{
    std::lock_guard lock(d->mutex);
    d->onSignal = std::move(onSignal);
}

int TerminationWatcher::received() const
{
    return d->received.load();
}

} // namespace stelmar
