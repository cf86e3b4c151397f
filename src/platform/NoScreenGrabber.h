#pragma once

#include "ScreenGrabber.h"

namespace lumetra {

// Where the desktop offers no way to read the screen: no picture, ever, and a notice, rather
// than a black image passed off as the screen.
class NoScreenGrabber final : public ScreenGrabber {
public:
    explicit NoScreenGrabber(QString notice = unavailable())
        : m_notice(std::move(notice)) {}

    static QString unavailable() {
        return QStringLiteral("Screenshots are unavailable on this desktop");
    }

    std::optional<ScreenFrame> grab() override { return std::nullopt; }
    std::optional<QString> notice() const override { return m_notice; }

private:
    QString m_notice;
};

} // namespace lumetra
