#pragma once

#include "ShutdownHook.h"

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace lumetra {

class Clock;
class DialogHost;

// The process-wide coordinator of the agent's end: stops every registered component in the
// order they registered, waits for their work in progress, runs one final synchronisation and
// then lets the window go and ends the process.
class ShutdownService final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    using FinalSync = std::function<QCoro::Task<void>()>;

    // What happens once the sequence is through; the agent fills it, tests record it.
    struct ExitSteps {
        // Disposes the registry and closes the local store.
        std::function<QCoro::Task<void>()> releaseResources;
        std::function<void()> destroyWindow;
        // Ends the process with this status; QCoreApplication::exit when empty.
        std::function<void(int)> exitProcess;
    };

    static constexpr qint64 kDrainLimitMs = 30'000;
    static constexpr qint64 kDrainCheckMs = 200;
    static constexpr qint64 kFinalSyncLimitMs = 45'000;
    static constexpr qint64 kClosingPauseMs = 300;

    // Tests build their own (on a virtual clock where time matters); the agent uses instance().
    explicit ShutdownService(QObject* parent = nullptr);
    explicit ShutdownService(Clock& clock, QObject* parent = nullptr);
    ~ShutdownService() override;
    Q_DISABLE_COPY_MOVE(ShutdownService)

    static ShutdownService& instance();

    // Replaces any hook of the same name and moves it to the end.
    void registerHook(const QString& name, std::function<bool()> isBusy,
                      std::function<QCoro::Task<void>()> stop);
    const std::vector<ShutdownHook>& hooks() const { return m_hooks; }

    void setFinalSync(FinalSync finalSync) { m_finalSync = std::move(finalSync); }
    const FinalSync& finalSync() const { return m_finalSync; }

    void setDialogHost(DialogHost* host) { m_dialogHost = host; }
    void setExitSteps(ExitSteps steps) { m_exitSteps = std::move(steps); }

    // The whole sequence; runs once, a second call returns at once. With a time budget (the
    // desktop is ending the session and waits only so long), the stop actions still run in
    // full and the drain and the final sync get what is left of it.
    QCoro::Task<void> shutdown(std::optional<qint64> budgetMs = std::nullopt);
    // Starts the sequence without waiting for it.
    void requestShutdown(std::optional<qint64> budgetMs = std::nullopt);

    bool isShuttingDown() const { return m_isShuttingDown; }
    QString status() const { return m_status; }
    void setStatus(const QString& text);
    // Opens the closing dialog when the window can show one.
    void showDialog();

Q_SIGNALS:
    void statusChanged(const QString& status);
    // The sequence is through and the process is about to end.
    void finished();

private:
    QCoro::Task<void> stopHooks();
    QCoro::Task<void> drain(qint64 limitMs);
    QCoro::Task<void> runFinalSync(qint64 limitMs);
    QStringList busyHookNames() const;
    qint64 remainingMs(std::optional<qint64> deadlineMs, qint64 limitMs) const;

    Clock& m_clock;
    std::vector<ShutdownHook> m_hooks;
    FinalSync m_finalSync;
    DialogHost* m_dialogHost = nullptr;
    ExitSteps m_exitSteps;
    QString m_status;
    bool m_isShuttingDown = false;
};

} // namespace lumetra
