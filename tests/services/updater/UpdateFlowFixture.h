#pragma once

#include "WidgetDialogHost.h"
#include "core/VirtualClock.h"
#include "fake-servers/FakeServers.h"
#include "platform/UpdateInstaller.h"
#include "services/updater/AutoUpdateService.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace lumetra::test {

// One agent-side updater against the fake update server, with real dialogs on a real window.
struct UpdateFlowFixture {
    explicit UpdateFlowFixture(UpdateInstaller& installer,
                               const QString& version = QStringLiteral("0.1.0"));
    ~UpdateFlowFixture();

    // Turns the event loop, and the virtual clock with it, until done() or twenty real seconds.
    bool runUntil(const std::function<bool()>& done);
    // Lets the flow settle: a few turns with nothing expected.
    void settle();
    QString appcastUrl() const;

    VirtualClock clock{1'700'000'000'000};
    fake::FakeServers servers;
    QNetworkAccessManager network;
    QTemporaryDir temp;
    WidgetDialogHost host;
    QList<int> exitCodes;
    std::unique_ptr<AutoUpdateService> service;
};

} // namespace lumetra::test
