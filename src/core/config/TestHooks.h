#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace lumetra {

// What an end-to-end test may change about one run through the environment. Honoured only in
// builds made with the test suite; a release or demo build ignores it without a word.
//   LUMETRA_TEST_API_URL, LUMETRA_TEST_ACCOUNT_URL, LUMETRA_TEST_GEOLOCATION_URL,
//   LUMETRA_TEST_UPDATE_URL: "http://127.0.0.1:PORT" (loopback addresses only)
//   LUMETRA_TEST_SCREENSHOT_TICK_MS: look for a screenshot slot this often, with every minute
//   a slot (at most one screenshot per minute of a session)
class TestHooks final {
public:
    TestHooks() = delete;

    static constexpr qint64 kMinScreenshotTickMs = 200;
    static constexpr qint64 kMaxScreenshotTickMs = 60'000;

    static bool isBuiltIn();
    // Reads the environment and hands the addresses to AppConfig; one log line for what it
    // took and one for each value it refused.
    static void apply(const QProcessEnvironment& environment);
    // 0: the screenshot service keeps its own timer.
    static qint64 screenshotTickMs() { return s_screenshotTickMs; }
    // A base address on this machine ("http://127.0.0.1:N"), or empty when text is not one.
    static QString loopbackBaseUrl(const QString& text);

private:
    static inline qint64 s_screenshotTickMs = 0;
};

} // namespace lumetra
