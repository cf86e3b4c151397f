// The Windows desktop platform as the agent links it: sleep reaches the idle detector from the
// power broadcast every top-level window of the agent hears, once per sleep.
#include "app/win32/WindowsDesktopPlatform.h"

#include <QGuiApplication>
#include <QWindow>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

using lumetra::SleepNotice;
using lumetra::WindowsDesktopPlatform;

HWND handleOf(QWindow& window) {
    return reinterpret_cast<HWND>(window.winId());
}

TEST(WindowsDesktopPlatformTest, TellsOfSleepOnceAndNeverOfResumeOrBattery) {
    int argc = 1;
    char name[] = "tst_WindowsDesktopPlatform";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    WindowsDesktopPlatform platform;
    platform.start({});
    int told = 0;
    QObject::connect(platform.sleepNotice(), &SleepNotice::aboutToSleep, [&told] { ++told; });

    QWindow first;
    QWindow second;
    first.show();
    second.show();
    QCoreApplication::processEvents();

    for (const WPARAM notice : {WPARAM(PBT_APMRESUMEAUTOMATIC), WPARAM(PBT_APMRESUMESUSPEND),
                                WPARAM(PBT_APMPOWERSTATUSCHANGE)}) {
        SendMessageW(handleOf(first), WM_POWERBROADCAST, notice, 0);
    }
    EXPECT_EQ(told, 0);

    // Windows sends the one broadcast to each top-level window.
    SendMessageW(handleOf(first), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    SendMessageW(handleOf(second), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    EXPECT_EQ(told, 1);

    // Awake again, the next sleep is told too.
    SendMessageW(handleOf(second), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    SendMessageW(handleOf(first), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    SendMessageW(handleOf(first), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    EXPECT_EQ(told, 2);
}

} // namespace
