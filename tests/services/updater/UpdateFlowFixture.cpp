#include "UpdateFlowFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

namespace lumetra::test {

UpdateFlowFixture::UpdateFlowFixture(UpdateInstaller& installer, const QString& version) {
    servers.config().clock = &clock;
    const bool listening = servers.listen();
    Q_ASSERT(listening);
    Q_UNUSED(listening)
    AutoUpdateService::Dependencies deps;
    deps.clock = &clock;
    deps.network = &network;
    deps.installer = &installer;
    deps.dialogs = &host;
    deps.appcastUrl = appcastUrl();
    deps.currentVersion = version;
    deps.folder = temp.filePath(QStringLiteral("updates"));
    QDir().mkpath(deps.folder);
    deps.exitProcess = [this](int code) { exitCodes.append(code); };
    // Small enough that the fake's bomb (64 MiB of zeros) is refused in a test's time.
    deps.zipLimits.maxTotalBytes = 8 * 1024 * 1024;
    deps.publicKey = fake::FakeServers::updatePublicKey();
    service = std::make_unique<AutoUpdateService>(deps);
}

UpdateFlowFixture::~UpdateFlowFixture() {
    service.reset();
}

QString UpdateFlowFixture::appcastUrl() const {
    return servers.updateBaseUrl() + QStringLiteral("/releases/agent/linux/appcast.xml");
}

bool UpdateFlowFixture::runUntil(const std::function<bool()>& done) {
    QElapsedTimer real;
    real.start();
    qint64 last = 0;
    while (!done()) {
        if (real.elapsed() > 20'000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The virtual clock keeps pace with the real one: the fake server in this process
        // answers in real time, and its answers must not seem late to the client's time-outs.
        const qint64 now = real.elapsed();
        clock.advance(qMax<qint64>(1, now - last));
        last = now;
    }
    return true;
}

void UpdateFlowFixture::settle() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clock.advance(20);
        QTest::qWait(5);
    }
}

} // namespace lumetra::test
