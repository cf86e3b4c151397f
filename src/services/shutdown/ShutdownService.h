#pragma once

#include "ShutdownHook.h"

#include <QObject>
#include <vector>

namespace lumetra {

// The process-wide list of components to stop at exit, in the order they registered, and the
// final synchronisation that runs after them.
class ShutdownService final : public QObject {
    Q_OBJECT

public:
    using FinalSync = std::function<QCoro::Task<void>()>;

    // Tests build their own; the agent uses instance().
    explicit ShutdownService(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ShutdownService)

    static ShutdownService& instance();

    // Replaces any hook of the same name and moves it to the end.
    void registerHook(const QString& name, std::function<bool()> isBusy,
                      std::function<QCoro::Task<void>()> stop);
    const std::vector<ShutdownHook>& hooks() const { return m_hooks; }

    void setFinalSync(FinalSync finalSync) { m_finalSync = std::move(finalSync); }
    const FinalSync& finalSync() const { return m_finalSync; }

private:
    std::vector<ShutdownHook> m_hooks;
    FinalSync m_finalSync;
};

} // namespace lumetra
