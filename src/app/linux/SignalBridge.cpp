#include "SignalBridge.h"

#include <QDebug>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace lumetra {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read on the loop.
int g_pipe[2] = {-1, -1};

extern "C" void onSignal(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request; nothing else is safe to do here.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

SignalBridge::SignalBridge(QObject* parent)
    : QObject(parent) {}

SignalBridge::~SignalBridge() {
    if (!m_installed) {
        return;
    }
    for (const int signalNumber : kSignals) {
        std::signal(signalNumber, SIG_DFL);
    }
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

bool SignalBridge::install() {
    if (m_installed) {
        return true;
    }
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning().noquote() << QStringLiteral(
                                    "[Shutdown] Cannot watch for termination signals: ") +
                                    QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SignalBridge::drain);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals) {
        ::sigaction(signalNumber, &action, nullptr);
    }
    m_installed = true;
    return true;
}

void SignalBridge::drain() {
    unsigned char byte = 0;
    while (::read(g_pipe[0], &byte, 1) == 1) {
        qInfo().noquote() << QStringLiteral("[Shutdown] Received %1")
                                 .arg(QString::fromLatin1(sigabbrev_np(byte)).prepend(u"SIG"));
        Q_EMIT terminationRequested(byte);
    }
}

} // namespace lumetra
