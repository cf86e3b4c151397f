#include "AppImageUpdateInstaller.h"

#include "Ed25519FileSignature.h"
#include "ProgramFileCheck.h"
#include "platform/UpdatePublicKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace lumetra {

namespace {

[[noreturn]] void fail(const QString& reason) {
    throw std::runtime_error(reason.toStdString());
}

void copyInto(const QString& from, QFile& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1: %2").arg(from, source.errorString()));
    }
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(buffer.data(), buffer.size());
        if (got < 0) {
            fail(QStringLiteral("cannot read %1: %2").arg(from, source.errorString()));
        }
        if (got == 0) {
            break;
        }
        if (to.write(buffer.constData(), got) != got) {
            fail(QStringLiteral("cannot write %1: %2").arg(to.fileName(), to.errorString()));
        }
    }
    if (!to.flush()) {
        fail(QStringLiteral("cannot write %1: %2").arg(to.fileName(), to.errorString()));
    }
}

} // namespace

AppImageUpdateInstaller::AppImageUpdateInstaller(Config config)
    : m_config(std::move(config)) {}

bool AppImageUpdateInstaller::canInstall() const {
    return ProgramFileCheck::isOwnAppImage(m_config.appImagePath, ::getuid());
}

void AppImageUpdateInstaller::verify(const Launch& launch) {
    Ed25519FileSignature::verify(launch.downloadPath, launch.feedSignature, m_config.publicKey);
}

void AppImageUpdateInstaller::launch(const Launch& launch) {
    if (!canInstall()) {
        fail(QStringLiteral("this installation is updated by the system's package manager"));
    }
    const QFileInfo running(m_config.appImagePath);
    const QString target = running.absoluteFilePath();

    // A private copy beside the running file: checked, made executable and renamed from there,
    // so the file that gets started is the one that was verified.
    auto copy = std::make_unique<QTemporaryFile>(running.absolutePath() +
                                                 QStringLiteral("/.lumetra-update-XXXXXX"));
    if (!copy->open()) {
        fail(QStringLiteral("cannot write beside %1: %2").arg(target, copy->errorString()));
    }
    copyInto(launch.installerPath, *copy);
    const bool downloadIsInstaller = QFileInfo(launch.downloadPath).canonicalFilePath() ==
                                     QFileInfo(launch.installerPath).canonicalFilePath();
    Launch checked = launch;
    if (downloadIsInstaller) {
        checked.downloadPath = copy->fileName();
    }
    verify(checked);
    copy->close();

    if (!QFile::setPermissions(copy->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner)) {
        fail(QStringLiteral("cannot make %1 executable").arg(copy->fileName()));
    }
    // rename() replaces the running file in one step; the old one lives on until it exits.
    if (std::rename(QFile::encodeName(copy->fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        fail(QStringLiteral("cannot put the update in place of %1").arg(target));
    }
    copy->setAutoRemove(false);
    // A temporary file keeps its descriptor open after close(); an executable still open for
    // writing cannot be started.
    copy.reset();
    QProcess process;
    process.setProgram(target);
    process.setWorkingDirectory(running.absolutePath());
    if (!process.startDetached()) {
        fail(QStringLiteral("cannot start %1: %2").arg(target, process.errorString()));
    }
}

std::unique_ptr<AppImageUpdateInstaller>
AppImageUpdateInstaller::fromEnvironment(QByteArray publicKey) {
    return std::make_unique<AppImageUpdateInstaller>(
        Config{qEnvironmentVariable("APPIMAGE"), std::move(publicKey)});
}

std::unique_ptr<UpdateInstaller> UpdateInstaller::create() {
    return AppImageUpdateInstaller::fromEnvironment(UpdatePublicKey::builtIn());
}

} // namespace lumetra
