#pragma once

#include <QLocalServer>
#include <QObject>

namespace lumetra {

// Listens for a second start of the agent on the same store, which asks this one to come to
// the front instead of opening a window of its own.
class ActivationServer final : public QObject {
    Q_OBJECT

public:
    static constexpr auto kRequest = "activate\n";
    static constexpr auto kReply = "activated\n";

    explicit ActivationServer(QObject* parent = nullptr);

    // Takes over the name; a name left behind by a crashed agent is removed first, which is
    // safe because only the holder of the store's lock gets here.
    bool listen(const QString& name);

    // The same for every start of this user on this store folder, different for any other.
    static QString nameForStore(const QString& storeFolder);

Q_SIGNALS:
    void activationRequested();

private:
    void acceptConnections();

    QLocalServer m_server;
};

} // namespace lumetra
