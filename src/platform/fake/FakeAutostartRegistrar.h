#pragma once

#include "platform/AutostartRegistrar.h"

#include <QStringList>

namespace lumetra {

// Records what start-up asks of it; can be told to throw at either step.
class FakeAutostartRegistrar final : public AutostartRegistrar {
public:
    enum class FailAt { Nothing, Configure, Enable };

    explicit FakeAutostartRegistrar(QStringList* journal = nullptr, FailAt failAt = FailAt::Nothing)
        : m_journal(journal)
        , m_failAt(failAt) {}

    void configure(const QString& appName, const QString& executablePath) override;
    void enable() override;
    void disable(const QString& appName) override;

    QString appName() const { return m_appName; }
    QString executablePath() const { return m_executablePath; }
    bool isEnabled() const { return m_enabled; }

private:
    QStringList* m_journal;
    FailAt m_failAt;
    QString m_appName;
    QString m_executablePath;
    bool m_enabled = false;
};

} // namespace lumetra
