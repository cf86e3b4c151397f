#include "AuthenticodeInstallerLauncher.h"
#include "TestFiles.h"
#include "Win32Authenticode.h"
#include "Win32CommandLine.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace lumetra {
namespace {

using win32::test::TestFiles;

const std::vector<std::wstring> kFiveArguments{
    L"/SILENT", L"/CLOSEAPPLICATIONS", L"/FORCEAPPLICATIONS", L"/NORESTART", L"/autoupdate=1"};

struct Start {
    std::filesystem::path program;
    std::vector<std::wstring> arguments;
};

class AuthenticodeInstallerLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_directory = TestFiles::scratchDirectory(L"lumetra update");
        m_installer = m_directory / L"lumetra update setup.exe";
        std::filesystem::copy_file(TestFiles::ownDirectory() / L"win32_args_recorder.exe",
                                   m_installer);
        m_record = m_directory / L"arguments.bin";
        SetEnvironmentVariableW(L"LUMETRA_RECORD_FILE", m_record.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"LUMETRA_RECORD_FILE", nullptr);
        SetEnvironmentVariableW(L"LUMETRA_RECORD_HOLD", nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
    }

    AuthenticodeInstallerLauncher::Dependencies
    recording(std::function<std::wstring(const std::filesystem::path&)> verifiedSigner) {
        return {std::move(verifiedSigner), [this](const std::filesystem::path& program,
                                                  const std::vector<std::wstring>& arguments) {
                    m_starts.push_back({program, arguments});
                    return std::uint32_t{4242};
                }};
    }

    std::filesystem::path m_directory;
    std::filesystem::path m_installer;
    std::filesystem::path m_record;
    std::vector<Start> m_starts;
};

TEST_F(AuthenticodeInstallerLauncherTest, RefusesAnUnsignedFileAndStartsNothing) {
    AuthenticodeInstallerLauncher launcher(L"Lumetra Test Publisher",
                                           recording(&win32::Win32Authenticode::verifiedSigner));
    try {
        launcher.launch(m_installer);
        ADD_FAILURE() << "an unsigned installer was accepted";
    } catch (const InstallerLauncher::Refused& refused) {
        EXPECT_STREQ(refused.what(), "the installer was not started: it is not signed");
    }
    EXPECT_TRUE(m_starts.empty());

    // The launcher the agent uses, with the real start behind the check.
    AuthenticodeInstallerLauncher real(L"Lumetra Test Publisher");
    EXPECT_THROW(real.launch(m_installer), InstallerLauncher::Refused);
    EXPECT_FALSE(TestFiles::waitForRecordedArguments(m_record, 1000).has_value())
        << "the refused installer ran";
}

TEST_F(AuthenticodeInstallerLauncherTest, RefusesAMissingFile) {
    AuthenticodeInstallerLauncher launcher(L"Lumetra Test Publisher",
                                           recording(&win32::Win32Authenticode::verifiedSigner));
    EXPECT_THROW(launcher.launch(m_directory / L"gone.exe"), InstallerLauncher::Refused);
    EXPECT_TRUE(m_starts.empty());
}

TEST_F(AuthenticodeInstallerLauncherTest, RefusesAnotherSigner) {
    // Wine trusts no root that could sign a test file, so a validly signed file is played by
    // a verifier that names its signer; the comparison is the launcher's own.
    AuthenticodeInstallerLauncher launcher(
        L"Lumetra Test Publisher",
        recording([](const std::filesystem::path&) { return std::wstring(L"Someone Else Ltd"); }));
    try {
        launcher.launch(m_installer);
        ADD_FAILURE() << "another signer was accepted";
    } catch (const InstallerLauncher::Refused& refused) {
        EXPECT_NE(std::string(refused.what()).find("\"Someone Else Ltd\""), std::string::npos)
            << refused.what();
    }
    EXPECT_TRUE(m_starts.empty());
}

TEST_F(AuthenticodeInstallerLauncherTest, AcceptsNobodyWithoutAConfiguredPublisher) {
    bool asked = false;
    AuthenticodeInstallerLauncher launcher(L"", recording([&asked](const std::filesystem::path&) {
                                               asked = true;
                                               return std::wstring();
                                           }));
    EXPECT_THROW(launcher.launch(m_installer), InstallerLauncher::Refused);
    EXPECT_TRUE(m_starts.empty());
    EXPECT_FALSE(asked);
}

TEST_F(AuthenticodeInstallerLauncherTest, StartsTheConfiguredPublishersInstallerWithFiveSwitches) {
    AuthenticodeInstallerLauncher launcher(L"Lumetra Test Publisher",
                                           recording([](const std::filesystem::path&) {
                                               return std::wstring(L"Lumetra Test Publisher");
                                           }));
    launcher.launch(m_installer);
    ASSERT_EQ(m_starts.size(), 1u);
    EXPECT_EQ(m_starts.front().program, m_installer);
    EXPECT_EQ(m_starts.front().arguments, kFiveArguments);
    EXPECT_EQ(AuthenticodeInstallerLauncher::installerArguments(), kFiveArguments);
}

TEST_F(AuthenticodeInstallerLauncherTest, VerifyAloneStartsNothing) {
    AuthenticodeInstallerLauncher unsigned_(L"Lumetra Test Publisher",
                                            recording(&win32::Win32Authenticode::verifiedSigner));
    EXPECT_THROW(unsigned_.verify(m_installer), InstallerLauncher::Refused);
    AuthenticodeInstallerLauncher other(
        L"Lumetra Test Publisher",
        recording([](const std::filesystem::path&) { return std::wstring(L"Someone Else Ltd"); }));
    EXPECT_THROW(other.verify(m_installer), InstallerLauncher::Refused);
    AuthenticodeInstallerLauncher ours(L"Lumetra Test Publisher",
                                       recording([](const std::filesystem::path&) {
                                           return std::wstring(L"Lumetra Test Publisher");
                                       }));
    EXPECT_NO_THROW(ours.verify(m_installer));
    EXPECT_TRUE(m_starts.empty());
}

TEST_F(AuthenticodeInstallerLauncherTest, DetachedInstallerGetsFiveArgumentsAndOutlivesItsParent) {
    // The event keeps the installer running until the test has seen it outlive its parent.
    const std::wstring holdName =
        L"Local\\lumetra-installer-hold-" + std::to_wstring(GetCurrentProcessId());
    HANDLE hold = CreateEventW(nullptr, TRUE, FALSE, holdName.c_str());
    ASSERT_NE(hold, nullptr);
    SetEnvironmentVariableW(L"LUMETRA_RECORD_HOLD", holdName.c_str());

    const std::wstring parentPath =
        (TestFiles::ownDirectory() / L"win32_launching_parent.exe").wstring();
    std::wstring commandLine = win32::Win32CommandLine::build(parentPath, {m_installer.wstring()});
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION parent{};
    ASSERT_TRUE(CreateProcessW(parentPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, &startup, &parent));
    CloseHandle(parent.hThread);
    ASSERT_EQ(WaitForSingleObject(parent.hProcess, 20000), WAIT_OBJECT_0);
    DWORD installerId = 0;
    GetExitCodeProcess(parent.hProcess, &installerId);
    CloseHandle(parent.hProcess);
    ASSERT_NE(installerId, 0u) << "the parent started nothing";

    HANDLE installer =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, installerId);
    ASSERT_NE(installer, nullptr) << "the installer did not outlive its parent";
    EXPECT_EQ(WaitForSingleObject(installer, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the installer ended with its parent";
    const auto received = TestFiles::waitForRecordedArguments(m_record, 20000);

    SetEvent(hold);
    EXPECT_EQ(WaitForSingleObject(installer, 20000), WAIT_OBJECT_0);
    DWORD installerExit = 99;
    GetExitCodeProcess(installer, &installerExit);
    CloseHandle(installer);
    CloseHandle(hold);

    ASSERT_TRUE(received.has_value()) << "the installer recorded nothing";
    EXPECT_EQ(*received, kFiveArguments);
    EXPECT_EQ(installerExit, 0u) << "the installer did not find the hold event";
}

} // namespace
} // namespace lumetra
