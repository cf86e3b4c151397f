#include "RecordingSecureStore.h"

#include "support/TestCoro.h"

namespace lumetra::test {

void RecordingSecureStore::failOn(const QString& entry, SecureStoreError::Reason reason) {
    m_failOn = entry;
    m_failureReason = reason;
}

void RecordingSecureStore::seed(const QString& key, const QString& value) {
    await(memory.write(key, value));
}

void RecordingSecureStore::note(const QString& entry) {
    journal.append(entry);
    if (entry == m_failOn) {
        m_failOn = QString();
        throw SecureStoreError(m_failureReason, QStringLiteral("scripted: ") + entry);
    }
}

QCoro::Task<std::optional<QString>> RecordingSecureStore::read(QString key) {
    note(QStringLiteral("read ") + key);
    co_return co_await memory.read(key);
}

QCoro::Task<void> RecordingSecureStore::write(QString key, std::optional<QString> value) {
    note((value ? QStringLiteral("write ") : QStringLiteral("remove ")) + key);
    co_await memory.write(key, value);
}

QCoro::Task<void> RecordingSecureStore::remove(QString key) {
    note(QStringLiteral("remove ") + key);
    co_await memory.remove(key);
}

QCoro::Task<void> RecordingSecureStore::deleteAll() {
    note(QStringLiteral("deleteAll"));
    co_await memory.deleteAll();
}

QCoro::Task<SecureStore::Keeping> RecordingSecureStore::keeping() {
    co_return keepingAnswer;
}

} // namespace lumetra::test
