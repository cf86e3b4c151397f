#pragma once

#include "IdleTimeReader.h"

#include <QString>
#include <memory>
#include <vector>

namespace lumetra {

// Asks several sources in turn at initialise() and reads from the first that answers.
class CompositeIdleTimeReader final : public IdleTimeReader {
public:
    struct Source {
        QString name;
        std::shared_ptr<IdleTimeReader> reader;
    };

    explicit CompositeIdleTimeReader(std::vector<Source> sources);

    // Raises "no idle-time source: " with every source's reason when none answers.
    QCoro::Task<void> initialise() override;
    QCoro::Task<qint64> idleMilliseconds() override;

    // The source in use; empty before a successful initialise().
    QString sourceName() const { return m_chosen->name; }

private:
    std::vector<Source> m_sources;
    // Shared with a running initialise(), which may outlive this reader.
    std::shared_ptr<Source> m_chosen = std::make_shared<Source>();
};

} // namespace lumetra
