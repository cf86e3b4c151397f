#include "ShutdownService.h"

#include <QDebug>
#include <algorithm>

namespace lumetra {

ShutdownService::ShutdownService(QObject* parent)
    : QObject(parent) {}

ShutdownService& ShutdownService::instance() {
    static ShutdownService service;
    return service;
}

void ShutdownService::registerHook(const QString& name, std::function<bool()> isBusy,
                                   std::function<QCoro::Task<void>()> stop) {
    std::erase_if(m_hooks, [&](const ShutdownHook& hook) { return hook.name == name; });
    m_hooks.push_back(ShutdownHook{name, std::move(isBusy), std::move(stop)});
    qInfo().noquote() << QStringLiteral("[Shutdown] Registered: ") + name;
}

} // namespace lumetra
