#pragma once

#include "platform/ScreenGrabber.h"

#include <functional>

namespace lumetra::test {

// Hands out a set frame (or none) and counts how often it was asked.
class FakeScreenGrabber final : public ScreenGrabber {
public:
    explicit FakeScreenGrabber(std::optional<ScreenFrame> frame = std::nullopt,
                               std::function<void()> onGrab = {})
        : m_frame(std::move(frame))
        , m_onGrab(std::move(onGrab)) {}

    std::optional<ScreenFrame> grab() override {
        ++grabs;
        if (m_onGrab) {
            m_onGrab();
        }
        return m_frame;
    }

    // As a grabber that asks the desktop over the bus: on the event loop, and after a grab
    // that was refused, with a notice.
    bool onEventLoop = false;
    std::optional<QString> noticeAfterGrab;
    int grabs = 0;

    bool grabsOnEventLoop() const override { return onEventLoop; }
    QCoro::Task<std::optional<ScreenFrame>> grabOnEventLoop() override {
        std::optional<ScreenFrame> frame = grab();
        if (noticeAfterGrab) {
            m_notice = noticeAfterGrab;
        }
        co_return frame;
    }
    std::optional<QString> notice() const override { return m_notice; }

private:
    std::optional<ScreenFrame> m_frame;
    std::function<void()> m_onGrab;
    std::optional<QString> m_notice;
};

// width × height B, G, R, A pixels whose colours depend on position, with a fourth byte that
// is not 255, as a display leaves it.
inline ScreenFrame patternFrame(int width, int height) {
    ScreenFrame frame{width, height, QByteArray(qsizetype(width) * height * 4, '\0')};
    auto* p = reinterpret_cast<uchar*>(frame.raw.data());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uchar* px = p + (qsizetype(y) * width + x) * 4;
            px[0] = uchar(x * 7 + y);   // B
            px[1] = uchar(y * 5 + 3);   // G
            px[2] = uchar((x ^ y) * 3); // R
            px[3] = uchar(x + y);       // undefined
        }
    }
    return frame;
}

} // namespace lumetra::test
