#pragma once

#include "services/credentials/MemorySecureStore.h"
#include "services/credentials/SecureStoreError.h"

#include <QStringList>

namespace lumetra::test {

// A secure store in memory that writes down every operation ("write access_token",
// "remove email", "read api_key", "deleteAll") and can be told to fail one of them.
class RecordingSecureStore final : public SecureStore {
public:
    RecordingSecureStore() = default;
    Q_DISABLE_COPY_MOVE(RecordingSecureStore)
    ~RecordingSecureStore() override = default;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> deleteAll() override;
    // Answers `keepingAnswer`; asking is not an operation of the journal.
    QCoro::Task<Keeping> keeping() override;

    // The next operation with this journal entry throws SecureStoreError with this reason.
    void failOn(const QString& entry, SecureStoreError::Reason reason);

    QStringList journal;
    MemorySecureStore memory;
    Keeping keepingAnswer = Keeping::kept;

    const QHash<QString, QString>& values() const { return memory.values(); }
    // Puts a value in place without a journal line.
    void seed(const QString& key, const QString& value);

private:
    void note(const QString& entry);

    QString m_failOn;
    SecureStoreError::Reason m_failureReason = SecureStoreError::Reason::failed;
};

} // namespace lumetra::test
