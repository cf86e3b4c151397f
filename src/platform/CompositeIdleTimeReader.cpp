#include "CompositeIdleTimeReader.h"

#include "core/utils/ErrorText.h"

#include <QDebug>
#include <QStringList>
#include <exception>
#include <stdexcept>

namespace lumetra {

namespace {} // namespace

CompositeIdleTimeReader::CompositeIdleTimeReader(std::vector<Source> sources)
    : m_sources(std::move(sources)) {}

QCoro::Task<void> CompositeIdleTimeReader::initialise() {
    // Copies: nothing of this reader is touched after a wait.
    const std::vector<Source> sources = m_sources;
    const std::shared_ptr<Source> chosen = m_chosen;
    QStringList reasons;
    for (const Source& source : sources) {
        std::exception_ptr failure;
        try {
            co_await source.reader->initialise();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            *chosen = source;
            qInfo().noquote() << QStringLiteral("[Idle] Reading idle time from ") + source.name;
            co_return;
        }
        reasons << errorText(failure);
    }
    throw std::runtime_error((QStringLiteral("no idle-time source: ") +
                              (reasons.isEmpty() ? QStringLiteral("none was tried")
                                                 : reasons.join(QStringLiteral("; "))))
                                 .toStdString());
}

QCoro::Task<qint64> CompositeIdleTimeReader::idleMilliseconds() {
    const std::shared_ptr<IdleTimeReader> reader = m_chosen->reader;
    if (!reader) {
        throw std::runtime_error("the idle-time reader is not initialised");
    }
    co_return co_await reader->idleMilliseconds();
}

} // namespace lumetra
