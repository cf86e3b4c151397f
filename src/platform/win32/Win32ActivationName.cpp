#include "Win32ActivationName.h"

#include "ScopedResource.h"
#include "WideText.h"
#include "Win32Error.h"
#include "Win32UserSid.h"

#include <array>
#include <windows.h>
// The headers below build on windows.h.
#include <bcrypt.h>

namespace lumetra::win32 {

namespace {

constexpr std::size_t kDigestHexDigits = 24;

NTSTATUS closeAlgorithm(BCRYPT_ALG_HANDLE algorithm) {
    return BCryptCloseAlgorithmProvider(algorithm, 0);
}

void check(NTSTATUS status, const char* what) {
    if (!BCRYPT_SUCCESS(status)) {
        throw Win32Error(what, static_cast<std::uint32_t>(status));
    }
}

std::array<unsigned char, 32> sha256(const std::string& bytes) {
    ScopedResource<BCRYPT_ALG_HANDLE, &closeAlgorithm> algorithm;
    check(BCryptOpenAlgorithmProvider(algorithm.receive(), BCRYPT_SHA256_ALGORITHM, nullptr, 0),
          "Opening SHA-256");
    BCRYPT_HASH_HANDLE hash = nullptr;
    check(BCryptCreateHash(algorithm.get(), &hash, nullptr, 0, nullptr, 0, 0), "Starting a hash");
    std::array<unsigned char, 32> digest{};
    NTSTATUS status =
        BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                       static_cast<ULONG>(bytes.size()), 0);
    if (BCRYPT_SUCCESS(status)) {
        status = BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    }
    BCryptDestroyHash(hash);
    check(status, "Hashing the store folder");
    return digest;
}

std::wstring caseFolded(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int length =
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.data(),
                      static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr, 0);
    std::wstring folded(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length <= 0 || LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.data(),
                                     static_cast<int>(text.size()), folded.data(), length, nullptr,
                                     nullptr, 0) != length) {
        Win32Error::throwLast("Folding the store folder's case");
    }
    return folded;
}

} // namespace

std::wstring Win32ActivationName::forStore(std::wstring_view storeFolder,
                                           std::wstring_view userSid) {
    // A security id holds no line break, so no two pairs give the same text.
    const std::string key =
        WideText::toUtf8(std::wstring(userSid) + L"\n" + caseFolded(storeFolder));
    const std::array<unsigned char, 32> digest = sha256(key);
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring name = L"lumetra-agent-";
    for (std::size_t i = 0; i < kDigestHexDigits / 2; ++i) {
        name += kHex[digest[i] >> 4];
        name += kHex[digest[i] & 0x0F];
    }
    return name;
}

std::wstring Win32ActivationName::forCurrentUser(std::wstring_view storeFolder) {
    return forStore(storeFolder, Win32UserSid::current());
}

} // namespace lumetra::win32
