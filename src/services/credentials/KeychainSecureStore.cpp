#include "KeychainSecureStore.h"

#include "CredentialKeys.h"
#include "SecureStoreError.h"
#include "platform/KeyringLock.h"

#include <QDebug>
#include <QMetaObject>
#include <memory>
#include <optional>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace lumetra {

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <class Job>
using JobPtr = std::unique_ptr<Job, DeleteLater>;

template <class Job>
JobPtr<Job> makeJob(const QString& service, const QString& key) {
    JobPtr<Job> job(new Job(service));
    job->setAutoDelete(false);
    // A token must never end up in a plain settings file when the service is missing.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Starts the job from the event loop, so that even a job that fails at once inside start()
// finishes after we are listening.
QCoro::Task<void> run(QKeychain::Job* job) {
    QMetaObject::invokeMethod(job, &QKeychain::Job::start, Qt::QueuedConnection);
    co_await qCoro(job, &QKeychain::Job::finished);
}

SecureStoreError errorOf(const QKeychain::Job& job, const QString& what) {
    const QString message = QStringLiteral("%1 \"%2\": %3").arg(what, job.key(), job.errorString());
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::OtherError:
        return SecureStoreError(SecureStoreError::Reason::unavailable, message);
    // The Secret Service's "is locked", KWallet's wallet that was not opened.
    case QKeychain::AccessDenied:
        return SecureStoreError(SecureStoreError::Reason::locked, message);
    default:
        return SecureStoreError(SecureStoreError::Reason::failed, message);
    }
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, std::unique_ptr<KeyringLock> lock)
    : m_service(std::move(service))
    , m_lock(std::move(lock)) {}

KeychainSecureStore::~KeychainSecureStore() = default;

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->textData();
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        throw errorOf(*job, QStringLiteral("reading"));
    }
}

QCoro::Task<void> KeychainSecureStore::write(QString key, std::optional<QString> value) {
    if (!value) {
        co_await remove(key);
        co_return;
    }
    if (!CredentialKeys::isKnown(key)) {
        // deleteAll() could not find it again at sign-out.
        throw SecureStoreError(SecureStoreError::Reason::failed,
                               QStringLiteral("refusing to write unknown key \"%1\"").arg(key));
    }
    // Copies: the store may go while the user answers the keyring's prompt.
    const QString service = m_service;
    KeyringLock* const lock = m_lock.get();
    auto job = makeJob<QKeychain::WritePasswordJob>(service, key);
    job->setTextData(*value);
    co_await run(job.get());
    if (job->error() == QKeychain::NoError) {
        co_return;
    }
    const SecureStoreError refused = errorOf(*job, QStringLiteral("writing"));
    if (refused.reason() != SecureStoreError::Reason::locked || lock == nullptr) {
        throw refused;
    }
    const bool unlocked = co_await lock->unlock();
    qInfo().noquote() << QStringLiteral("[AUTH] Asked the desktop keyring to unlock: ") +
                             (unlocked ? QStringLiteral("unlocked")
                                       : QStringLiteral("still locked"));
    if (!unlocked) {
        throw refused;
    }
    auto again = makeJob<QKeychain::WritePasswordJob>(service, key);
    again->setTextData(*value);
    co_await run(again.get());
    if (again->error() != QKeychain::NoError) {
        throw errorOf(*again, QStringLiteral("writing"));
    }
}

QCoro::Task<void> KeychainSecureStore::remove(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw errorOf(*job, QStringLiteral("deleting"));
    }
}

QCoro::Task<void> KeychainSecureStore::deleteAll() {
    // The service has no "delete everything of this program"; the key list is closed.
    // One key that cannot go does not keep the others: the first failure is reported at the end.
    std::optional<SecureStoreError> firstError;
    for (const QLatin1String key : CredentialKeys::all) {
        const QString name = key;
        try {
            co_await remove(name);
        } catch (const SecureStoreError& e) {
            if (!firstError) {
                firstError.emplace(e);
            }
        }
    }
    if (firstError) {
        throw *firstError;
    }
}

QCoro::Task<SecureStore::Keeping> KeychainSecureStore::keeping() {
    KeyringLock* const lock = m_lock.get();
    if (lock == nullptr) {
        co_return Keeping::kept;
    }
    const bool locked = co_await lock->isLocked();
    co_return locked ? Keeping::keyringLocked : Keeping::kept;
}

} // namespace lumetra
