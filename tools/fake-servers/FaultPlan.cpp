#include "FaultPlan.h"

namespace lumetra::fake {

void FaultPlan::add(const QString& method, const QString& path, const Fault& fault, int times) {
    if (times == 0 || times < kAlways) {
        return;
    }
    m_entries.append(Entry{method.toUpper(), path, fault, times});
}

std::optional<Fault> FaultPlan::take(const QString& method, const QString& path) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        const bool methodMatches = it->method.isEmpty() || it->method == method;
        const bool pathMatches = it->path.isEmpty() || it->path == path;
        if (!methodMatches || !pathMatches) {
            continue;
        }
        const Fault fault = it->fault;
        if (it->remaining != kAlways && --it->remaining == 0) {
            m_entries.erase(it);
        }
        return fault;
    }
    return std::nullopt;
}

} // namespace lumetra::fake
