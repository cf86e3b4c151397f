#include "RegistryMachineIdSource.h"

#include <gtest/gtest.h>
#include <windows.h>
// The headers below build on windows.h.
#include <aclapi.h>
#include <sddl.h>

namespace lumetra {
namespace {

// Each test works under a key of its own in the throwaway prefix's current user.
class RegistryMachineIdSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_subKey = L"Software\\LumetraTests\\MachineId-" + std::wstring(test.begin(), test.end());
        RegDeleteTreeW(HKEY_CURRENT_USER, m_subKey.c_str());
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_subKey.c_str()); }

    HKEY createKey() {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_subKey.c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }

    std::wstring m_subKey;
};

TEST_F(RegistryMachineIdSourceTest, ReadsThePresentValue) {
    HKEY key = createKey();
    const std::wstring id = L"{6D2C1A7E-5B1F-4C3A-9E1D-000000000042}";
    ASSERT_EQ(RegSetValueExW(key, L"MachineId", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(id.c_str()),
                             static_cast<DWORD>((id.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegistryMachineIdSource(HKEY_CURRENT_USER, m_subKey).read(),
              "{6D2C1A7E-5B1F-4C3A-9E1D-000000000042}");
}

TEST_F(RegistryMachineIdSourceTest, ReadsAValueStoredWithoutTerminator) {
    HKEY key = createKey();
    const std::wstring id = L"Gerät-7";
    ASSERT_EQ(RegSetValueExW(key, L"MachineId", 0, REG_SZ, reinterpret_cast<const BYTE*>(id.data()),
                             static_cast<DWORD>(id.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegistryMachineIdSource(HKEY_CURRENT_USER, m_subKey).read(), "Ger\xC3\xA4t-7");
}

TEST_F(RegistryMachineIdSourceTest, GivesEmptyTextWhenTheValueIsAbsent) {
    RegCloseKey(createKey());
    EXPECT_EQ(RegistryMachineIdSource(HKEY_CURRENT_USER, m_subKey).read(), "");
}

TEST_F(RegistryMachineIdSourceTest, GivesEmptyTextWhenTheKeyIsAbsent) {
    EXPECT_EQ(RegistryMachineIdSource(HKEY_CURRENT_USER, m_subKey).read(), "");
}

TEST_F(RegistryMachineIdSourceTest, IsUnavailableWhenTheValueIsNotText) {
    HKEY key = createKey();
    const DWORD number = 42;
    ASSERT_EQ(RegSetValueExW(key, L"MachineId", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&number), sizeof number),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_THROW(RegistryMachineIdSource(HKEY_CURRENT_USER, m_subKey).read(),
                 MachineIdSource::Unavailable);
}

TEST_F(RegistryMachineIdSourceTest, IsUnavailableWhenTheKeyCannotBeRead) {
    HKEY key = createKey();
    const std::wstring id = L"hidden";
    RegSetValueExW(key, L"MachineId", 0, REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()),
                   static_cast<DWORD>((id.size() + 1) * sizeof(wchar_t)));
    // Everyone may only change the key's permissions back: reading is refused.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;WD;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    ASSERT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
    LocalFree(descriptor);
    RegCloseKey(key);

    HKEY probe = nullptr;
    const LONG refused =
        RegOpenKeyExW(HKEY_CURRENT_USER, m_subKey.c_str(), 0, KEY_QUERY_VALUE, &probe);
    if (probe != nullptr) {
        RegCloseKey(probe);
    }
    ASSERT_EQ(refused, ERROR_ACCESS_DENIED) << "the registry did not apply the refusing DACL";
    try {
        RegistryMachineIdSource(HKEY_CURRENT_USER, m_subKey).read();
        ADD_FAILURE() << "an unreadable key was read";
    } catch (const MachineIdSource::Unavailable& error) {
        EXPECT_NE(std::string(error.what()).find("cannot be read"), std::string::npos)
            << error.what();
    }

    // Give the key back so TearDown can remove it.
    HKEY owner = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, m_subKey.c_str(), 0, WRITE_DAC, &owner),
              ERROR_SUCCESS);
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;KA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    RegSetKeySecurity(owner, DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    RegCloseKey(owner);
}

} // namespace
} // namespace lumetra
