#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

class QDBusVariant;

namespace lumetra {

// One prompt of the Secret Service: shown once, it asks the user and then reports whether it
// was answered or dismissed.
class SecretServicePrompt final : public QObject {
    Q_OBJECT

public:
    SecretServicePrompt(QDBusConnection bus, QString path);
    Q_DISABLE_COPY_MOVE(SecretServicePrompt)
    ~SecretServicePrompt() override;

    // Shows the prompt and waits for the user. False when it was dismissed or could not be
    // shown at all.
    QCoro::Task<bool> show();

Q_SIGNALS:
    void completed();

private Q_SLOTS:
    void onCompleted(bool dismissed, const QDBusVariant& result);

private:
    QDBusConnection m_bus;
    QString m_path;
    bool m_subscribed = false;
    bool m_done = false;
    bool m_dismissed = true;
};

} // namespace lumetra
