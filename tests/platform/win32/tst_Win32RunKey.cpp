#include "Win32Error.h"
#include "Win32RunKey.h"

#include <gtest/gtest.h>
#include <vector>
#include <windows.h>
// The headers below build on windows.h.
#include <sddl.h>

namespace lumetra::win32 {
namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kName[] = L"Lumetra Time Tracking Agent";

std::optional<std::wstring> runValue(const wchar_t* name, DWORD* type = nullptr) {
    DWORD bytes = 0;
    DWORD kind = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name, RRF_RT_ANY | RRF_NOEXPAND, &kind, nullptr,
                     &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name, RRF_RT_ANY | RRF_NOEXPAND, &kind,
                     buffer.data(), &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    if (type != nullptr) {
        *type = kind;
    }
    return std::wstring(buffer.data());
}

int valuesNamed(const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return 0;
    }
    int count = 0;
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256] = {};
        DWORD length = 256;
        if (RegEnumValueW(key, index, valueName, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        count += std::wstring(valueName) == name ? 1 : 0;
    }
    RegCloseKey(key);
    return count;
}

class Win32RunKeyTest : public ::testing::TestWithParam<std::wstring> {
protected:
    void TearDown() override {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, kName);
            RegCloseKey(key);
        }
    }
};

TEST_P(Win32RunKeyTest, WritesTheQuotedFullPathUnderTheAgentsName) {
    Win32RunKey runKey;
    runKey.configure(kName, GetParam());
    runKey.enable();
    DWORD type = 0;
    EXPECT_EQ(runValue(kName, &type), L"\"" + GetParam() + L"\"");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

    // Enabling again, as every start does, leaves one value with the same command.
    runKey.enable();
    EXPECT_EQ(runValue(kName), L"\"" + GetParam() + L"\"");
    EXPECT_EQ(valuesNamed(kName), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Win32RunKeyTest,
    ::testing::Values(std::wstring(L"C:\\Lumetra\\lumetra.exe"),
                      std::wstring(L"C:\\Program Files\\Lumetra Agent\\lumetra.exe"),
                      std::wstring(L"C:\\Users\\Zoë Müller\\AppData\\Local\\Lumetra\\lumetra.exe"),
                      std::wstring(L"\\\\server\\apps share\\lumetra.exe")));

TEST(Win32RunKey, DisableRemovesOnlyItsOwnValue) {
    Win32RunKey runKey;
    runKey.configure(kName, L"C:\\Lumetra\\lumetra.exe");
    runKey.enable();
    Win32RunKey other;
    other.configure(L"Lumetra Tests Other", L"C:\\Other\\other.exe");
    other.enable();

    runKey.disable(kName);
    EXPECT_FALSE(runValue(kName).has_value());
    EXPECT_EQ(runValue(L"Lumetra Tests Other"), L"\"C:\\Other\\other.exe\"");
    // Nothing left to remove is no error.
    EXPECT_NO_THROW(runKey.disable(kName));
    EXPECT_THROW(runKey.disable(L""), std::invalid_argument);
    other.disable(L"Lumetra Tests Other");
    EXPECT_FALSE(runValue(L"Lumetra Tests Other").has_value());
}

TEST(Win32RunKey, RefusesWhatIsNotAFullPath) {
    Win32RunKey runKey;
    EXPECT_THROW(runKey.configure(L"", L"C:\\a.exe"), std::invalid_argument);
    EXPECT_THROW(runKey.configure(kName, L""), std::invalid_argument);
    EXPECT_THROW(runKey.configure(kName, L"lumetra.exe"), std::invalid_argument);
    EXPECT_THROW(runKey.configure(kName, L"C:\\a \"b\".exe"), std::invalid_argument);
    EXPECT_THROW(runKey.enable(), std::logic_error);
    EXPECT_FALSE(runValue(kName).has_value());
}

TEST(Win32RunKey, ReportsAKeyThatCannotBeWritten) {
    // A Run key whose permissions allow nothing but giving the permissions back, as a locked
    // down profile might have.
    const std::wstring subKey = L"Software\\LumetraTests\\LockedRun";
    RegDeleteTreeW(HKEY_CURRENT_USER, subKey.c_str());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;WD;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    ASSERT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
    LocalFree(descriptor);
    RegCloseKey(key);

    Win32RunKey runKey(HKEY_CURRENT_USER, subKey);
    runKey.configure(kName, L"C:\\Lumetra\\lumetra.exe");
    try {
        runKey.enable();
        ADD_FAILURE() << "a locked Run key was written";
    } catch (const Win32Error& error) {
        EXPECT_EQ(error.code(), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED)) << error.what();
    }

    HKEY owner = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, WRITE_DAC, &owner),
              ERROR_SUCCESS);
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;KA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    RegSetKeySecurity(owner, DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    RegCloseKey(owner);
    RegDeleteTreeW(HKEY_CURRENT_USER, subKey.c_str());
}

} // namespace
} // namespace lumetra::win32
