#include "SecretServicePrompt.h"

#include "SecretServiceNames.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QPointer>
#include <qcoro/qcorodbus.h>
#include <qcoro/qcorosignal.h>

namespace lumetra {

SecretServicePrompt::SecretServicePrompt(QDBusConnection bus, QString path)
    : m_bus(std::move(bus))
    , m_path(std::move(path)) {}

SecretServicePrompt::~SecretServicePrompt() {
    if (m_subscribed) {
        m_bus.disconnect(secretservice::kService, m_path, secretservice::kPrompt,
                         QStringLiteral("Completed"), this, SLOT(onCompleted(bool, QDBusVariant)));
    }
}

QCoro::Task<bool> SecretServicePrompt::show() {
    const QPointer<SecretServicePrompt> self(this);
    // Listening before asking: the answer may follow the call's reply at once.
    m_subscribed =
        m_bus.connect(secretservice::kService, m_path, secretservice::kPrompt,
                      QStringLiteral("Completed"), this, SLOT(onCompleted(bool, QDBusVariant)));
    if (!m_subscribed) {
        co_return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        secretservice::kService, m_path, secretservice::kPrompt, QStringLiteral("Prompt"));
    // No window of ours to attach the prompt to: the keyring places it itself.
    call << QString();
    const QDBusMessage reply = co_await m_bus.asyncCall(call, secretservice::kCallTimeoutMs);
    if (!self || reply.type() != QDBusMessage::ReplyMessage) {
        co_return false;
    }
    if (!m_done) {
        co_await qCoro(this, &SecretServicePrompt::completed);
        if (!self) {
            co_return false;
        }
    }
    co_return !m_dismissed;
}

void SecretServicePrompt::onCompleted(bool dismissed, const QDBusVariant&) {
    if (m_done) {
        return;
    }
    m_done = true;
    m_dismissed = dismissed;
    Q_EMIT completed();
}

} // namespace lumetra
