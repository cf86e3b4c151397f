#include "ShellUrlOpener.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>
// The headers below build on windows.h.
#include <objbase.h>

namespace lumetra {
namespace {

using win32::test::TestFiles;

constexpr const wchar_t* kSchemes[] = {L"Software\\Classes\\http\\shell\\open\\command",
                                       L"Software\\Classes\\https\\shell\\open\\command"};

std::optional<std::wstring> commandOf(const wchar_t* key) {
    wchar_t value[2048] = {};
    DWORD bytes = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, nullptr, RRF_RT_REG_SZ, nullptr, value, &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value);
}

void setCommand(const wchar_t* key, const std::wstring& command) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
}

// The browser is played by the argument recorder, registered for http and https the way a
// browser registers itself. Wine's class root does not look at the user's own classes, so the
// machine's registration in the throwaway prefix is replaced and put back afterwards.
class ShellUrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        m_directory = TestFiles::scratchDirectory(L"url opener");
        m_record = m_directory / L"opened.bin";
        SetEnvironmentVariableW(L"LUMETRA_RECORD_FILE", m_record.c_str());
        const std::wstring command =
            L"\"" + (TestFiles::ownDirectory() / L"win32_args_recorder.exe").wstring() +
            L"\" \"%1\"";
        for (const wchar_t* key : kSchemes) {
            m_previous.push_back(commandOf(key));
            setCommand(key, command);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < m_previous.size(); ++i) {
            if (m_previous[i]) {
                setCommand(kSchemes[i], *m_previous[i]);
            }
        }
        SetEnvironmentVariableW(L"LUMETRA_RECORD_FILE", nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
        CoUninitialize();
    }

    std::filesystem::path m_directory;
    std::filesystem::path m_record;
    std::vector<std::optional<std::wstring>> m_previous;
};

TEST_F(ShellUrlOpenerTest, HandsTheWholeAddressToTheBrowser) {
    // "&", "^" and "|" would end or change a command in the command interpreter.
    const std::string url = "https://portal.example.test/public/help?lang=de&topic=a^b|c%20d";
    ShellUrlOpener opener;
    ASSERT_TRUE(opener.open(url));
    const auto arguments = TestFiles::waitForRecordedArguments(m_record, 20000);
    ASSERT_TRUE(arguments.has_value()) << "the browser was not started";
    ASSERT_EQ(arguments->size(), 1u);
    EXPECT_EQ(arguments->front(),
              L"https://portal.example.test/public/help?lang=de&topic=a^b|c%20d");
}

TEST_F(ShellUrlOpenerTest, StartsNothingForWhatIsNotAWebAddress) {
    ShellUrlOpener opener;
    for (const char* url : {"C:\\Windows\\notepad.exe", "file:///C:/Windows/notepad.exe",
                            "javascript:alert(1)", "https://", "http:example.test",
                            "https://example.test/a b", "https://example.test/\"x\"", ""}) {
        EXPECT_FALSE(opener.open(url)) << url;
    }
    EXPECT_FALSE(TestFiles::waitForRecordedArguments(m_record, 500).has_value());
}

TEST(ShellUrlOpener, TellsWebAddresses) {
    EXPECT_TRUE(ShellUrlOpener::isWebAddress("http://127.0.0.1:18480"));
    EXPECT_TRUE(ShellUrlOpener::isWebAddress("HTTPS://Example.test/public/terms"));
    EXPECT_FALSE(ShellUrlOpener::isWebAddress("ftp://example.test"));
    EXPECT_FALSE(ShellUrlOpener::isWebAddress("https://example.test/\nnext"));
}

} // namespace
} // namespace lumetra
