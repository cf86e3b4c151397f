#pragma once

#include "platform/UpdateInstaller.h"

#include <QList>
#include <stdexcept>

namespace lumetra {

// Records what the updater asked of the platform; verification and start fail on request.
class FakeUpdateInstaller final : public UpdateInstaller {
public:
    FakeUpdateInstaller() = default;

    QString platformName() const override { return QStringLiteral("fake"); }
    QString executableSuffix() const override { return QStringLiteral("exe"); }
    bool canInstall() const override { return installable; }
    void verify(const Launch& launch) override {
        verified.append(launch);
        if (!verifyError.isEmpty()) {
            throw std::runtime_error(verifyError.toStdString());
        }
    }
    void launch(const Launch& launch) override {
        verify(launch);
        if (!launchError.isEmpty()) {
            throw std::runtime_error(launchError.toStdString());
        }
        launched.append(launch);
    }

    bool installable = true;
    QString verifyError;
    QString launchError;
    QList<Launch> verified;
    QList<Launch> launched;
};

} // namespace lumetra
