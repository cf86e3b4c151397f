#include "Win32Credentials.h"
#include "Win32Error.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <windows.h>
// Builds on windows.h.
#include <wincred.h>

namespace lumetra::win32 {
namespace {

constexpr char kService[] = "Lumetra Tests";
// Services whose names begin like kService's: its removeAll() must leave them alone.
constexpr char kLongerService[] = "Lumetra Tests Other";
constexpr char kNestedService[] = "Lumetra Tests/nested";
// A credential of some other program, named like the service itself.
constexpr wchar_t kForeignTarget[] = L"Lumetra Tests";

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// What the Credential Manager holds under a target, read without the class under test.
struct Stored {
    DWORD type = 0;
    DWORD persist = 0;
    std::string blob;
};

std::optional<Stored> stored(const std::wstring& target) {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        return std::nullopt;
    }
    Stored out;
    out.type = credential->Type;
    out.persist = credential->Persist;
    if (credential->CredentialBlobSize > 0) {
        out.blob.assign(reinterpret_cast<const char*>(credential->CredentialBlob),
                        credential->CredentialBlobSize);
    }
    CredFree(credential);
    return out;
}

void writeForeign(const wchar_t* target, const std::string& value) {
    std::string blob = value;
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = const_cast<wchar_t*>(target);
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = reinterpret_cast<BYTE*>(blob.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    ASSERT_TRUE(CredWriteW(&credential, 0)) << GetLastError();
}

// Each test starts and ends with none of the tests' credentials in the throwaway prefix.
class Win32CredentialsTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void clear() {
        for (const char* service : {kService, kLongerService, kNestedService}) {
            Win32Credentials(service).removeAll();
        }
        CredDeleteW(kForeignTarget, CRED_TYPE_GENERIC, 0);
    }

    Win32Credentials m_store{kService};
};

struct RoundTrip {
    const char* name;
    std::string value;
};

std::string caseName(const ::testing::TestParamInfo<RoundTrip>& param) {
    return param.param.name;
}

class Win32CredentialsRoundTrip : public Win32CredentialsTest,
                                  public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(Win32CredentialsRoundTrip, KeepsTheUtf8BytesAsAGenericLocalCredential) {
    const std::string& value = GetParam().value;
    m_store.write("access_token", value);

    EXPECT_EQ(m_store.read("access_token"), value);
    // Another instance, as after a restart, finds the same value.
    EXPECT_EQ(Win32Credentials(kService).read("access_token"), value);

    const std::optional<Stored> raw = stored(L"Lumetra Tests/access_token");
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(raw->persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
    // The bytes themselves: no terminator, no conversion to UTF-16.
    EXPECT_EQ(raw->blob, value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Win32CredentialsRoundTrip,
    ::testing::Values(RoundTrip{"Ascii", "eyJhbGciOiJIUzI1NiJ9.eyJ1c2VyX2lkIjo0Mn0.c2lnbmF0dXJl"},
                      RoundTrip{"NonAsciiUtf8", "Zoë Müller — 東京 ✓ 🙂"},
                      RoundTrip{"Empty", ""}, RoundTrip{"EmbeddedZeroByte", std::string("a\0b", 3)},
                      RoundTrip{"AsciiAtTheLimit",
                                "eyJ" + std::string(Win32Credentials::kMaxValueBytes - 4, 'x') +
                                    "="},
                      RoundTrip{"TwoByteCharactersAtTheLimit",
                                repeated("é", Win32Credentials::kMaxValueBytes / 2)}),
    caseName);

class Win32CredentialsOverTheLimit : public Win32CredentialsTest,
                                     public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(Win32CredentialsOverTheLimit, RefusesTheValueAndKeepsTheOldOne) {
    ASSERT_GT(GetParam().value.size(), Win32Credentials::kMaxValueBytes);
    m_store.write("access_token", "kept");
    try {
        m_store.write("access_token", GetParam().value);
        ADD_FAILURE() << "a value over the limit was written";
    } catch (const Win32Error& error) {
        EXPECT_EQ(error.code(), static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER))
            << error.what();
        // Names the credential, never the value.
        EXPECT_NE(std::string(error.what()).find("Lumetra Tests/access_token"), std::string::npos)
            << error.what();
        EXPECT_EQ(std::string(error.what()).find(GetParam().value.substr(0, 16)), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(m_store.read("access_token"), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Values, Win32CredentialsOverTheLimit,
    ::testing::Values(
        RoundTrip{"OneAsciiByteOver", std::string(Win32Credentials::kMaxValueBytes + 1, 'q')},
        // 1280 characters, which a count of characters would let through, but 2561 bytes.
        RoundTrip{"MultiByteCharactersOver",
                  repeated("é", Win32Credentials::kMaxValueBytes / 2 - 1) + "✓"},
        RoundTrip{"FarOver", std::string(64 * 1024, 'z')}),
    caseName);

TEST_F(Win32CredentialsTest, MissingKeyReadsAsNone) {
    EXPECT_EQ(m_store.read("access_token"), std::nullopt);
    // The same key of another service is not this one's.
    Win32Credentials(kLongerService).write("access_token", "not ours");
    EXPECT_EQ(m_store.read("access_token"), std::nullopt);
}

TEST_F(Win32CredentialsTest, OverwriteReplacesTheWholeValue) {
    m_store.write("refresh_token", std::string(300, 'L'));
    m_store.write("refresh_token", "s");
    EXPECT_EQ(m_store.read("refresh_token"), "s");
    EXPECT_EQ(stored(L"Lumetra Tests/refresh_token")->blob, "s");

    m_store.write("refresh_token", "");
    EXPECT_EQ(m_store.read("refresh_token"), "");
}

TEST_F(Win32CredentialsTest, RemoveDeletesOneKeyAndAMissingKeyIsNoError) {
    EXPECT_NO_THROW(m_store.remove("access_token"));

    m_store.write("access_token", "a");
    m_store.write("email", "ann@example.com");
    m_store.remove("access_token");
    EXPECT_EQ(m_store.read("access_token"), std::nullopt);
    EXPECT_FALSE(stored(L"Lumetra Tests/access_token").has_value());
    EXPECT_EQ(m_store.read("email"), "ann@example.com");

    EXPECT_NO_THROW(m_store.remove("access_token"));
}

TEST_F(Win32CredentialsTest, RemoveAllDeletesEveryKeyOfThisServiceOnly) {
    for (const char* key : {"access_token", "refresh_token", "employee_id", "full_name", "email",
                            "company_name", "api_key", "some_later_key"}) {
        m_store.write(key, std::string("value of ") + key);
    }
    Win32Credentials(kLongerService).write("access_token", "longer name");
    Win32Credentials(kNestedService).write("access_token", "nested name");
    writeForeign(kForeignTarget, "foreign");

    m_store.removeAll();

    for (const char* key : {"access_token", "refresh_token", "employee_id", "full_name", "email",
                            "company_name", "api_key", "some_later_key"}) {
        EXPECT_EQ(m_store.read(key), std::nullopt) << key;
    }
    EXPECT_EQ(Win32Credentials(kLongerService).read("access_token"), "longer name");
    EXPECT_EQ(Win32Credentials(kNestedService).read("access_token"), "nested name");
    ASSERT_TRUE(stored(kForeignTarget).has_value());
    EXPECT_EQ(stored(kForeignTarget)->blob, "foreign");

    // Nothing left is no error either.
    EXPECT_NO_THROW(m_store.removeAll());
}

TEST_F(Win32CredentialsTest, NonAsciiServiceAndKeyNameTheTarget) {
    Win32Credentials store("Zoë's Agent");
    EXPECT_EQ(store.targetName("schlüssel"), L"Zoë's Agent/schlüssel");
    store.write("schlüssel", "wert");
    EXPECT_EQ(stored(L"Zoë's Agent/schlüssel")->blob, "wert");
    store.removeAll();
    EXPECT_EQ(store.read("schlüssel"), std::nullopt);
}

TEST_F(Win32CredentialsTest, RefusesNamesRemoveAllCouldNotTellApart) {
    EXPECT_THROW(Win32Credentials(""), std::invalid_argument);
    EXPECT_THROW(Win32Credentials("Lumetra*"), std::invalid_argument);
    EXPECT_THROW(m_store.write("", "x"), std::invalid_argument);
    EXPECT_THROW(m_store.write("a/b", "x"), std::invalid_argument);
    EXPECT_THROW(m_store.read("a/b"), std::invalid_argument);
    EXPECT_THROW(m_store.remove(""), std::invalid_argument);
    EXPECT_FALSE(stored(L"Lumetra Tests/a/b").has_value());
}

} // namespace
} // namespace lumetra::win32
