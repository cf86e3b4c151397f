#pragma once

#include <QObject>
#include <QVariantMap>
#include <optional>

namespace lumetra {

// The answer to one request of the desktop portal: its Response signal, or a wait given up.
class PortalResponse final : public QObject {
    Q_OBJECT

public:
    // The portal's codes: 0 done, 1 cancelled by the user, 2 ended another way (refused).
    static constexpr uint kSuccess = 0;

    PortalResponse() = default;
    Q_DISABLE_COPY_MOVE(PortalResponse)

    bool isSettled() const { return m_settled; }
    // None when the wait was given up.
    std::optional<uint> code() const { return m_code; }
    const QVariantMap& results() const { return m_results; }

    void giveUp() { settle(std::nullopt, {}); }

Q_SIGNALS:
    void settled();

public Q_SLOTS:
    void onResponse(uint code, const QVariantMap& results) { settle(code, results); }

private:
    void settle(std::optional<uint> code, const QVariantMap& results) {
        if (m_settled) {
            return;
        }
        m_settled = true;
        m_code = code;
        m_results = results;
        Q_EMIT settled();
    }

    bool m_settled = false;
    std::optional<uint> m_code;
    QVariantMap m_results;
};

} // namespace lumetra
