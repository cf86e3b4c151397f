#include "Detached.h"

#include <QDebug>
#include <exception>

namespace lumetra {

namespace {

QCoro::Task<void> reportFailure(QCoro::Task<void> task, QString what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qWarning().noquote()
            << QStringLiteral("Unhandled error in %1: %2").arg(what, QString::fromUtf8(e.what()));
    } catch (...) {
        qWarning().noquote() << QStringLiteral("Unhandled error in %1").arg(what);
    }
}

} // namespace

void runDetached(QCoro::Task<void> task, const QString& what) {
    // The returned task is dropped on purpose: the coroutine frame lives until it finishes.
    reportFailure(std::move(task), what);
}

} // namespace lumetra
