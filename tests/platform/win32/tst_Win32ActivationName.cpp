#include "Win32ActivationName.h"
#include "Win32UserSid.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace lumetra::win32 {
namespace {

constexpr wchar_t kStore[] = L"C:\\Users\\Ana\\AppData\\Roaming\\Lumetra\\lumetra-agent";
constexpr wchar_t kAna[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";
constexpr wchar_t kBen[] = L"S-1-5-21-1004336348-1177238915-682003330-1002";

TEST(Win32ActivationNameTest, TheUsersSecurityIdIsReadTheSameEachTime) {
    const std::wstring sid = Win32UserSid::current();
    EXPECT_EQ(sid.rfind(L"S-1-5-", 0), 0u) << std::string(sid.begin(), sid.end());
    EXPECT_EQ(Win32UserSid::current(), sid);
}

TEST(Win32ActivationNameTest, OneNamePerUserAndStoreFolder) {
    const std::wstring name = Win32ActivationName::forStore(kStore, kAna);
    EXPECT_EQ(Win32ActivationName::forStore(kStore, kAna), name);
    EXPECT_NE(Win32ActivationName::forStore(kStore, kBen), name);
    EXPECT_NE(Win32ActivationName::forStore(std::wstring(kStore) + L"-qa", kAna), name);
    // The same folder however its case is written.
    EXPECT_EQ(Win32ActivationName::forStore(
                  L"c:\\users\\ana\\appdata\\roaming\\LUMETRA\\Lumetra-Agent", kAna),
              name);
}

TEST(Win32ActivationNameTest, TheNameFitsAPipeAndAMutex) {
    const std::wstring name = Win32ActivationName::forStore(kStore, kAna);
    ASSERT_EQ(name.rfind(L"lumetra-agent-", 0), 0u);
    const std::wstring digest = name.substr(std::wstring(L"lumetra-agent-").size());
    EXPECT_EQ(digest.size(), 24u);
    EXPECT_TRUE(std::all_of(digest.begin(), digest.end(), [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
    })) << std::string(name.begin(), name.end());
}

TEST(Win32ActivationNameTest, TheCurrentUsersNameIsThatOfItsSecurityId) {
    EXPECT_EQ(Win32ActivationName::forCurrentUser(kStore),
              Win32ActivationName::forStore(kStore, Win32UserSid::current()));
}

} // namespace
} // namespace lumetra::win32
