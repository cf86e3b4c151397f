#include "TestFiles.h"
#include "Win32CommandLine.h"
#include "Win32NameLock.h"

#include <gtest/gtest.h>
#include <thread>
#include <windows.h>

namespace lumetra::win32 {
namespace {

using Result = Win32NameLock::Result;

std::wstring uniqueName(const wchar_t* what) {
    static unsigned counter = 0;
    return std::wstring(L"lumetra-test-") + what + L"-" + std::to_wstring(GetCurrentProcessId()) +
           L"-" + std::to_wstring(++counter);
}

// Takes the name on a thread of its own: the mutex underneath lets its owner thread in again.
Result takeOnAnotherThread(const std::wstring& name) {
    Result result = Result::Failed;
    std::thread([&] {
        Win32NameLock lock;
        result = lock.take(name);
    }).join();
    return result;
}

// win32_name_lock_holder, running and holding a name until it is told to let go or killed.
class Holder final {
public:
    explicit Holder(const std::wstring& name)
        : m_readyName(uniqueName(L"ready"))
        , m_releaseName(uniqueName(L"release")) {
        m_ready = CreateEventW(nullptr, TRUE, FALSE, (L"Local\\" + m_readyName).c_str());
        m_release = CreateEventW(nullptr, TRUE, FALSE, (L"Local\\" + m_releaseName).c_str());
        const std::wstring program =
            (test::TestFiles::ownDirectory() / L"win32_name_lock_holder.exe").wstring();
        std::wstring commandLine = Win32CommandLine::build(
            program, {name, L"Local\\" + m_readyName, L"Local\\" + m_releaseName});
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            m_process = process.hProcess;
        }
    }
    ~Holder() {
        if (m_process != nullptr) {
            TerminateProcess(m_process, 1);
            WaitForSingleObject(m_process, 10000);
            CloseHandle(m_process);
        }
        CloseHandle(m_ready);
        CloseHandle(m_release);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool waitUntilHolding() const {
        HANDLE both[] = {m_ready, m_process};
        return m_process != nullptr &&
               WaitForMultipleObjects(2, both, FALSE, 20000) == WAIT_OBJECT_0;
    }
    // The holder's exit code once it ended, or ~0 when it is still running after 20 s.
    DWORD release() {
        SetEvent(m_release);
        return waitForEnd();
    }
    DWORD kill() {
        TerminateProcess(m_process, 9);
        return waitForEnd();
    }

private:
    DWORD waitForEnd() {
        DWORD code = ~DWORD{0};
        if (WaitForSingleObject(m_process, 20000) == WAIT_OBJECT_0) {
            GetExitCodeProcess(m_process, &code);
            CloseHandle(m_process);
            m_process = nullptr;
        }
        return code;
    }

    std::wstring m_readyName;
    std::wstring m_releaseName;
    HANDLE m_ready = nullptr;
    HANDLE m_release = nullptr;
    HANDLE m_process = nullptr;
};

TEST(Win32NameLockTest, RefusesASecondHolderInThisProcessUntilReleased) {
    const std::wstring name = uniqueName(L"in-process");
    Win32NameLock first;
    ASSERT_EQ(first.take(name), Result::Taken);
    EXPECT_TRUE(first.isHeld());

    Win32NameLock second;
    EXPECT_EQ(second.take(name), Result::HeldByAnother);
    EXPECT_FALSE(second.isHeld());
    EXPECT_EQ(takeOnAnotherThread(name), Result::HeldByAnother);
    // Another name is free all the same.
    EXPECT_EQ(second.take(uniqueName(L"other")), Result::Taken);

    first.release();
    EXPECT_FALSE(first.isHeld());
    EXPECT_EQ(takeOnAnotherThread(name), Result::Taken);
    Win32NameLock third;
    EXPECT_EQ(third.take(name), Result::Taken);
}

TEST(Win32NameLockTest, DestroyingTheHolderLetsGo) {
    const std::wstring name = uniqueName(L"scope");
    {
        Win32NameLock holder;
        ASSERT_EQ(holder.take(name), Result::Taken);
        EXPECT_EQ(takeOnAnotherThread(name), Result::HeldByAnother);
    }
    EXPECT_EQ(takeOnAnotherThread(name), Result::Taken);
}

TEST(Win32NameLockTest, HoldsOneNameAtATime) {
    Win32NameLock lock;
    EXPECT_EQ(lock.take(L""), Result::Failed);
    const std::wstring name = uniqueName(L"once");
    ASSERT_EQ(lock.take(name), Result::Taken);
    EXPECT_EQ(lock.take(uniqueName(L"twice")), Result::Failed);
    EXPECT_EQ(lock.take(name), Result::Failed);
    EXPECT_TRUE(lock.isHeld());
}

TEST(Win32NameLockTest, AnotherProcessHoldsTheNameUntilItLetsGo) {
    const std::wstring name = uniqueName(L"released");
    Holder holder(name);
    ASSERT_TRUE(holder.waitUntilHolding());

    Win32NameLock lock;
    EXPECT_EQ(lock.take(name), Result::HeldByAnother);
    EXPECT_EQ(holder.release(), 0u);
    EXPECT_EQ(lock.take(name), Result::Taken);
}

TEST(Win32NameLockTest, TheNameIsFreeOnceTheHoldingProcessEnds) {
    const std::wstring name = uniqueName(L"killed");
    Holder holder(name);
    ASSERT_TRUE(holder.waitUntilHolding());

    Win32NameLock lock;
    EXPECT_EQ(lock.take(name), Result::HeldByAnother);
    // Ended without letting go, as a crashed agent would.
    EXPECT_EQ(holder.kill(), 9u);
    EXPECT_EQ(lock.take(name), Result::Taken);

    // And now this process is the holder another start is refused by.
    Holder refused(name);
    EXPECT_FALSE(refused.waitUntilHolding());
    EXPECT_EQ(refused.release(), 3u);
}

} // namespace
} // namespace lumetra::win32
