#pragma once

#include "core/Clock.h"
#include "platform/ScreenGrabber.h"

#include <QDBusConnection>
#include <memory>

namespace lumetra {

// The screenshot of the XDG desktop portal (GNOME, KDE and others under Wayland), asked
// without a dialog. The desktop may ask the user once and keeps the answer in its permission
// store; a refusal (or no answer) is remembered for this run and shown as a notice, never
// asked again in a loop. The portal composes every output into one PNG file, which is read
// and then removed.
class PortalScreenGrabber final : public ScreenGrabber {
public:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    // Long enough for a person to answer the desktop's question.
    static constexpr qint64 kAnswerTimeoutMs = 120'000;

    explicit PortalScreenGrabber(QDBusConnection bus, Clock& clock = Clock::system());

    // Only through the event loop: the answer comes as a signal.
    std::optional<ScreenFrame> grab() override { return std::nullopt; }
    bool grabsOnEventLoop() const override { return true; }
    QCoro::Task<std::optional<ScreenFrame>> grabOnEventLoop() override;
    std::optional<QString> notice() const override;

    // The object path the portal answers a request of this token on.
    static QString requestPath(const QString& uniqueName, const QString& token);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace lumetra
