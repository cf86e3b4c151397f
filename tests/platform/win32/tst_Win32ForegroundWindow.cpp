#include "TestFiles.h"
#include "TestWindow.h"
#include "Win32ForegroundWindow.h"

#include <gtest/gtest.h>

namespace lumetra::win32 {
namespace {

// The test program's own name by the name rule: its file name without ".exe".
std::wstring ownName() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return Win32ForegroundWindow::applicationName(path).value_or(L"");
}

std::wstring longCaption() {
    std::wstring caption;
    const std::wstring piece = L"Übersicht – 日本 ";
    while (caption.size() < 1000) {
        caption += piece;
    }
    caption.resize(999);
    return caption + L"!";
}

class ForegroundCaption : public ::testing::TestWithParam<std::wstring> {};

TEST_P(ForegroundCaption, IsReadWholeWithTheOwnerProcess) {
    test::TestWindow window(GetParam(), RECT{200, 200, 320, 280}, true);
    ASSERT_TRUE(window.bringToFront()) << "the test window did not get the foreground";

    const std::optional<Win32ForegroundWindow::Snapshot> snapshot = Win32ForegroundWindow::read();
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->caption, GetParam());
    EXPECT_EQ(snapshot->caption.size(), GetParam().size());
    EXPECT_EQ(snapshot->processId, GetCurrentProcessId());
    EXPECT_EQ(snapshot->appName, L"tst_Win32ForegroundWindow");
    EXPECT_EQ(snapshot->appName, ownName());
}

INSTANTIATE_TEST_SUITE_P(
    Captions, ForegroundCaption,
    ::testing::Values(std::wstring(L"Report"),
                      std::wstring(L"Zeiterfassung – Übersicht 日本語 ✓ \U0001F600"),
                      std::wstring(), longCaption()));

TEST(Win32ForegroundWindow, KeepsTheCaptionWhenTheOwnerCannotBeOpened) {
    // Wine opens every process of the session, elevated or not, so a refusing owner is played
    // by an image-path reader that gives nothing, as OpenProcess does for a protected process.
    test::TestWindow window(L"Protected – Ω", RECT{200, 200, 320, 280}, true);
    const Win32ForegroundWindow::Snapshot snapshot = Win32ForegroundWindow::describe(
        window.hwnd(), [](std::uint32_t) { return std::optional<std::wstring>(); });
    EXPECT_EQ(snapshot.caption, L"Protected – Ω");
    EXPECT_EQ(snapshot.appName, L"Unknown");
    EXPECT_EQ(snapshot.processId, GetCurrentProcessId());
}

TEST(Win32ForegroundWindow, ReadsTheImagePathOfARunningProcessOnly) {
    const std::optional<std::wstring> own =
        Win32ForegroundWindow::imagePathOf(GetCurrentProcessId());
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(std::filesystem::path(*own),
              test::TestFiles::ownDirectory() / L"tst_Win32ForegroundWindow.exe");
    // No process has this id: OpenProcess fails and nothing else is tried.
    EXPECT_FALSE(Win32ForegroundWindow::imagePathOf(0xFFFFFFF0u).has_value());
}

struct NameCase {
    std::wstring path;
    std::optional<std::wstring> name;
};

class ApplicationName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ApplicationName, FollowsTheNameRule) {
    EXPECT_EQ(Win32ForegroundWindow::applicationName(GetParam().path), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ApplicationName,
    ::testing::Values(NameCase{L"C:\\Program Files\\Editor\\editor.exe", L"editor"},
                      NameCase{L"C:/Program Files/Editor/editor.exe", L"editor"},
                      NameCase{L"C:\\Tools\\EDITOR.EXE", L"EDITOR.EXE"},
                      NameCase{L"C:\\Tools\\my.exe.tool.exe", L"my.tool"},
                      NameCase{L"\\\\server\\share\\Zeit Ü.exe", L"Zeit Ü"},
                      NameCase{L"C:\\Tools\\.exe", std::nullopt}, NameCase{L"", std::nullopt}));

} // namespace
} // namespace lumetra::win32
