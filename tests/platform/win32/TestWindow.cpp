#include "TestWindow.h"

#include <vector>

namespace lumetra::win32::test {

namespace {

constexpr wchar_t kClassName[] = L"LumetraTestWindow";

void paintPattern(HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width > 0 && height > 0) {
        std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels[static_cast<size_t>(y * width + x)] = TestWindow::patternAt(x, y);
            }
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                          static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        paintPattern(window);
        return 0;
    }
    if (message == WM_ERASEBKGND) {
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerClass() {
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = windowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        return RegisterClassW(&windowClass) != 0;
    }();
    (void)registered;
}

} // namespace

TestWindow::TestWindow(const std::wstring& caption, RECT bounds, bool visible) {
    registerClass();
    m_window = CreateWindowExW(WS_EX_TOPMOST, kClassName, caption.c_str(),
                               WS_POPUP | (visible ? WS_VISIBLE : 0), bounds.left, bounds.top,
                               bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    if (visible) {
        UpdateWindow(m_window);
    }
    pumpMessages(50);
}

TestWindow::~TestWindow() {
    if (m_window != nullptr) {
        DestroyWindow(m_window);
        pumpMessages(20);
    }
}

void TestWindow::show() {
    ShowWindow(m_window, SW_SHOW);
    UpdateWindow(m_window);
    pumpMessages(50);
}

void TestWindow::hide() {
    ShowWindow(m_window, SW_HIDE);
    pumpMessages(50);
}

bool TestWindow::bringToFront() {
    show();
    SetForegroundWindow(m_window);
    for (int attempt = 0; attempt < 50 && GetForegroundWindow() != m_window; ++attempt) {
        pumpMessages(20);
    }
    return GetForegroundWindow() == m_window;
}

std::uint32_t TestWindow::patternAt(int x, int y) {
    const auto red = static_cast<std::uint32_t>((x * 7 + 3) & 0xFF);
    const auto green = static_cast<std::uint32_t>((y * 11 + 5) & 0xFF);
    const auto blue = static_cast<std::uint32_t>((x * y + 17) & 0xFF);
    return red << 16 | green << 8 | blue;
}

void TestWindow::pumpMessages(unsigned milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    do {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    } while (GetTickCount64() < deadline);
}

} // namespace lumetra::win32::test
