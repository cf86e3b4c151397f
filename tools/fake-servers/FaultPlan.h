#pragma once

#include "Fault.h"

#include <QList>
#include <QString>
#include <optional>

namespace lumetra::fake {

// Faults waiting for requests, matched by method and path in the order they were added.
class FaultPlan final {
public:
    static constexpr int kAlways = -1;

    FaultPlan() = default;
    Q_DISABLE_COPY_MOVE(FaultPlan)

    // An empty method or path matches any; times is how many requests it applies to
    // (kAlways: until cleared).
    void add(const QString& method, const QString& path, const Fault& fault, int times);
    // The fault for this request, if one is due; counts the request against it.
    std::optional<Fault> take(const QString& method, const QString& path);
    void clear() { m_entries.clear(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    struct Entry {
        QString method;
        QString path;
        Fault fault;
        int remaining;
    };
    QList<Entry> m_entries;
};

} // namespace lumetra::fake
