#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QThread>
#include <functional>

namespace lumetra::test {

// Runs a fake desktop service on its own thread and bus connection, so the code under test can
// call it the way it calls the real one, blocking calls included, from the main thread.
class BusThread final {
public:
    BusThread() = default;
    Q_DISABLE_COPY_MOVE(BusThread)

    // Builds the fake on the thread, then exports it at path under service on the session bus.
    template <class Fake>
    Fake* start(const QString& service, const QString& path) {
        m_context->moveToThread(&m_thread);
        m_thread.start();
        Fake* fake = nullptr;
        QMetaObject::invokeMethod(
            m_context,
            [&] {
                fake = new Fake;
                QDBusConnection bus =
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName());
                bus.registerObject(path, fake,
                                   QDBusConnection::ExportAllContents |
                                       QDBusConnection::ExportAllSignals);
                m_registered = bus.registerService(service);
                m_fake = fake;
            },
            Qt::BlockingQueuedConnection);
        return fake;
    }
    bool registered() const { return m_registered; }
    // Runs fn on the fake's thread and waits for it.
    void run(const std::function<void()>& fn) {
        QMetaObject::invokeMethod(m_context, fn, Qt::BlockingQueuedConnection);
    }
    QDBusConnection connection() const { return QDBusConnection(connectionName()); }

    ~BusThread() {
        if (m_thread.isRunning()) {
            QMetaObject::invokeMethod(
                m_context,
                [this] {
                    QDBusConnection::disconnectFromBus(connectionName());
                    delete m_fake;
                    delete m_context;
                },
                Qt::BlockingQueuedConnection);
        } else {
            delete m_context;
        }
        m_thread.quit();
        m_thread.wait();
    }

private:
    QString connectionName() const {
        return QStringLiteral("fake-%1").arg(reinterpret_cast<quintptr>(this));
    }

    QThread m_thread;
    QObject* m_context = new QObject;
    QObject* m_fake = nullptr;
    bool m_registered = false;
};

} // namespace lumetra::test
