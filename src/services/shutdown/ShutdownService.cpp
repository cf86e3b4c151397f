#include "ShutdownService.h"

#include "ClosingDialog.h"
#include "core/Clock.h"
#include "core/ui/DialogHost.h"
#include "core/utils/Completion.h"
#include "core/utils/Detached.h"
#include "core/utils/ErrorText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <exception>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace lumetra {

namespace {

void log(const QString& line) {
    qInfo().noquote() << QStringLiteral("[Shutdown] ") + line;
}

// Runs the action to its end on its own, whoever stops waiting for it.
QCoro::Task<void> runToEnd(std::function<QCoro::Task<void>()> action,
                           std::shared_ptr<std::exception_ptr> failure, QPointer<Completion> done) {
    try {
        co_await action();
    } catch (...) {
        *failure = std::current_exception();
    }
    if (Completion* d = done.data()) {
        d->finish();
    }
}

} // namespace

ShutdownService::ShutdownService(QObject* parent)
    : ShutdownService(Clock::system(), parent) {}

ShutdownService::ShutdownService(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_status(QStringLiteral("Preparing to close…")) {}

ShutdownService::~ShutdownService() = default;

ShutdownService& ShutdownService::instance() {
    static ShutdownService service;
    return service;
}

void ShutdownService::registerHook(const QString& name, std::function<bool()> isBusy,
                                   std::function<QCoro::Task<void>()> stop) {
    std::erase_if(m_hooks, [&](const ShutdownHook& hook) { return hook.name == name; });
    m_hooks.push_back(ShutdownHook{name, std::move(isBusy), std::move(stop)});
    log(QStringLiteral("Registered: ") + name);
}

void ShutdownService::setStatus(const QString& text) {
    log(text);
    m_status = text;
    Q_EMIT statusChanged(text);
}

void ShutdownService::showDialog() {
    if (m_dialogHost == nullptr || m_dialogHost->currentContext() == nullptr) {
        return;
    }
    m_dialogHost->pushDialog(new ClosingDialog(*this), false);
}

void ShutdownService::requestShutdown(std::optional<qint64> budgetMs) {
    runDetached(shutdown(budgetMs), QStringLiteral("ShutdownService.shutdown"));
}

QCoro::Task<void> ShutdownService::shutdown(std::optional<qint64> budgetMs) {
    if (m_isShuttingDown) {
        co_return;
    }
    m_isShuttingDown = true;
    std::optional<qint64> deadlineMs;
    if (budgetMs) {
        deadlineMs = m_clock.nowMs() + *budgetMs;
    }
    log(QStringLiteral("── Graceful shutdown initiated ──"));
    showDialog();
    setStatus(QStringLiteral("Stopping background services…"));
    co_await stopHooks();

    setStatus(QStringLiteral("Waiting for active jobs to finish…"));
    co_await drain(remainingMs(deadlineMs, kDrainLimitMs));

    if (m_finalSync) {
        co_await runFinalSync(remainingMs(deadlineMs, kFinalSyncLimitMs));
    }

    setStatus(QStringLiteral("Done. Closing…"));
    co_await m_clock.sleep(kClosingPauseMs, this);
    log(QStringLiteral("── Exiting ──"));

    // The store is closed last, after every component that writes to it has stopped.
    if (m_exitSteps.releaseResources) {
        try {
            co_await m_exitSteps.releaseResources();
        } catch (...) {
            log(QStringLiteral("Error releasing resources: ") +
                errorText(std::current_exception()));
        }
    }
    if (m_exitSteps.destroyWindow) {
        m_exitSteps.destroyWindow();
    }
    Q_EMIT finished();
    if (m_exitSteps.exitProcess) {
        m_exitSteps.exitProcess(0);
    } else {
        QCoreApplication::exit(0);
    }
}

QCoro::Task<void> ShutdownService::stopHooks() {
    // A copy: a component may register (and so replace its hook) while we stop the others.
    const std::vector<ShutdownHook> hooks = m_hooks;
    for (const ShutdownHook& hook : hooks) {
        try {
            co_await hook.stop();
            log(QStringLiteral("Stopped: ") + hook.name);
        } catch (...) {
            log(QStringLiteral("Error stopping %1: %2")
                    .arg(hook.name, errorText(std::current_exception())));
        }
    }
}

QCoro::Task<void> ShutdownService::drain(qint64 limitMs) {
    const qint64 deadline = m_clock.nowMs() + limitMs;
    while (m_clock.nowMs() < deadline) {
        const QStringList busy = busyHookNames();
        if (busy.isEmpty()) {
            break;
        }
        const QString text =
            QStringLiteral("Finishing: ") + busy.join(QStringLiteral(", ")) + QStringLiteral("…");
        setStatus(text);
        log(QStringLiteral("Waiting for: ") + busy.join(QStringLiteral(", ")));
        co_await m_clock.sleep(kDrainCheckMs, this);
    }
    if (!busyHookNames().isEmpty()) {
        log(QStringLiteral("Drain timeout — proceeding anyway"));
    } else {
        log(QStringLiteral("All jobs drained"));
    }
}

QCoro::Task<void> ShutdownService::runFinalSync(qint64 limitMs) {
    setStatus(QStringLiteral("Syncing pending data to server…"));
    log(QStringLiteral("Running final sync…"));
    // The synchronisation is not cancelled at the limit: it only stops being waited for.
    Completion done;
    auto failure = std::make_shared<std::exception_ptr>();
    bool timedOut = false;
    runToEnd(m_finalSync, failure, QPointer<Completion>(&done));
    TimerHandle limit = m_clock.singleShot(std::max<qint64>(limitMs, 0), &done, [&] {
        timedOut = !done.isFinished();
        done.finish();
    });
    if (!done.isFinished()) {
        co_await qCoro(&done, &Completion::finished);
    }
    limit.cancel();
    if (timedOut) {
        log(QStringLiteral("Final sync timed out"));
    } else if (*failure) {
        log(QStringLiteral("Final sync error: ") + errorText(*failure));
        co_return;
    }
    log(QStringLiteral("Final sync complete"));
}

QStringList ShutdownService::busyHookNames() const {
    QStringList names;
    for (const ShutdownHook& hook : m_hooks) {
        if (hook.isBusy && hook.isBusy()) {
            names << hook.name;
        }
    }
    return names;
}

qint64 ShutdownService::remainingMs(std::optional<qint64> deadlineMs, qint64 limitMs) const {
    if (!deadlineMs) {
        return limitMs;
    }
    return std::clamp<qint64>(*deadlineMs - m_clock.nowMs(), 0, limitMs);
}

} // namespace lumetra
