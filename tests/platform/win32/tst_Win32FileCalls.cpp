#include "TestFiles.h"
#include "WideText.h"
#include "Win32FileCalls.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>
// The headers below build on windows.h.
#include <winioctl.h>

namespace lumetra::win32 {
namespace {

using test::TestFiles;
using Mode = Win32FileCalls::OpenMode;
using Lock = Win32FileCalls::Lock;
namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
    return WideText::toUtf8(path.wstring());
}

Mode readWrite(bool create = false) {
    Mode mode;
    mode.read = true;
    mode.write = true;
    mode.create = create;
    return mode;
}

Mode readOnly() {
    Mode mode;
    mode.read = true;
    return mode;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readAt(int fd, std::size_t count, std::int64_t offset) {
    std::string bytes(count, '\0');
    const std::int64_t n = Win32FileCalls::pread(fd, bytes.data(), count, offset);
    if (n < 0) {
        return "<errno " + std::to_string(errno) + ">";
    }
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
}

std::int64_t sizeOf(int fd) {
    Win32FileCalls::Status status;
    return Win32FileCalls::fstat(fd, status) == 0 ? status.size : -1;
}

class Win32FileCallsTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = TestFiles::scratchDirectory(L"lumetra store"); }
    void TearDown() override {
        for (int fd : m_open) {
            Win32FileCalls::close(fd);
        }
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Opened through the calls under test, closed after the test if it is still open.
    int open(const fs::path& path, const Mode& mode) {
        const int fd = Win32FileCalls::open(utf8(path).c_str(), mode);
        if (fd >= 0) {
            m_open.push_back(fd);
        }
        return fd;
    }
    int close(int fd) {
        std::erase(m_open, fd);
        return Win32FileCalls::close(fd);
    }

    fs::path m_dir;
    std::vector<int> m_open;
};

// ---- names

class FileNames : public Win32FileCallsTest, public ::testing::WithParamInterface<std::wstring> {};

TEST_P(FileNames, TakesUtf8NamesThatNoCodePageHolds) {
    const fs::path folder = m_dir / (GetParam() + L" folder");
    const fs::path file = folder / (GetParam() + L".box");
    ASSERT_EQ(Win32FileCalls::mkdir(utf8(folder).c_str()), 0) << errno;
    const int fd = open(file, readWrite(true));
    ASSERT_GE(fd, 0) << errno;
    ASSERT_EQ(Win32FileCalls::pwrite(fd, "frame", 5, 0), 5);
    ASSERT_EQ(close(fd), 0);

    // The system sees the very name, not one through the ANSI code page.
    EXPECT_EQ(readFile(file), "frame");
    Win32FileCalls::Status status;
    ASSERT_EQ(Win32FileCalls::stat(utf8(file).c_str(), status), 0) << errno;
    EXPECT_EQ(status.size, 5);

    const fs::path renamed = folder / (GetParam() + L" (2).box");
    ASSERT_EQ(Win32FileCalls::rename(utf8(file).c_str(), utf8(renamed).c_str()), 0) << errno;
    const int again = open(renamed, readOnly());
    ASSERT_GE(again, 0) << errno;
    EXPECT_EQ(readAt(again, 16, 0), "frame");
    ASSERT_EQ(close(again), 0);
    EXPECT_EQ(Win32FileCalls::unlink(utf8(renamed).c_str()), 0) << errno;
    EXPECT_FALSE(fs::exists(renamed));
}

INSTANTIATE_TEST_SUITE_P(Names, FileNames,
                         ::testing::Values(std::wstring(L"Zoë Müller"), std::wstring(L"日本語"),
                                           std::wstring(L"Łódź – Ελλάδα"),
                                           std::wstring(L"emoji \U0001F600")));

// ---- opening

struct OpenCase {
    const char* name;
    fs::path (*path)(const fs::path& dir); // made beside `existing` and `folder`
    Mode mode;
    int err;
};

Mode createExclusive() {
    Mode mode = readWrite(true);
    mode.exclusive = true;
    return mode;
}

Mode directory() {
    Mode mode;
    mode.directory = true;
    return mode;
}

class OpenFailures : public Win32FileCallsTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFailures, FailWithTheErrnoTheStoreChecks) {
    writeFile(m_dir / "existing", "x");
    fs::create_directory(m_dir / "folder");
    errno = 0;
    EXPECT_EQ(open(GetParam().path(m_dir), GetParam().mode), -1);
    EXPECT_EQ(errno, GetParam().err);
    EXPECT_EQ(readFile(m_dir / "existing"), "x");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFailures,
    ::testing::Values(
        OpenCase{"MissingFile", [](const fs::path& d) { return d / "missing"; }, readWrite(),
                 ENOENT},
        OpenCase{"CreateInMissingFolder", [](const fs::path& d) { return d / "gone" / "new"; },
                 readWrite(true), ENOENT},
        OpenCase{"CreateExclusiveExisting", [](const fs::path& d) { return d / "existing"; },
                 createExclusive(), EEXIST},
        OpenCase{"FolderThatIsAFile", [](const fs::path& d) { return d / "existing"; }, directory(),
                 ENOTDIR},
        OpenCase{"MissingFolder", [](const fs::path& d) { return d / "gone"; }, directory(),
                 ENOENT},
        OpenCase{"FileThatIsAFolder", [](const fs::path& d) { return d / "folder"; }, readWrite(),
                 EISDIR}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Win32FileCallsTest, CreatesTruncatesAndFlushesAFolder) {
    const fs::path file = m_dir / "data";
    const int created = open(file, createExclusive());
    ASSERT_GE(created, 0) << errno;
    ASSERT_EQ(Win32FileCalls::pwrite(created, "0123456789", 10, 0), 10);
    ASSERT_EQ(Win32FileCalls::fsync(created), 0) << errno;
    ASSERT_EQ(close(created), 0);

    Mode truncate = readWrite(true);
    truncate.truncate = true;
    const int truncated = open(file, truncate);
    ASSERT_GE(truncated, 0) << errno;
    EXPECT_EQ(sizeOf(truncated), 0);

    // The store flushes its folder after renames and new files.
    const int folder = open(m_dir, directory());
    ASSERT_GE(folder, 0) << errno;
    EXPECT_EQ(Win32FileCalls::fsync(folder), 0) << errno;
    std::string into(4, '\0');
    EXPECT_EQ(Win32FileCalls::pread(folder, into.data(), into.size(), 0), -1);
    EXPECT_EQ(errno, EISDIR);

    // A file opened for reading flushes too, as with fsync.
    const int reader = open(file, readOnly());
    ASSERT_GE(reader, 0) << errno;
    EXPECT_EQ(Win32FileCalls::fsync(reader), 0) << errno;
    EXPECT_EQ(Win32FileCalls::pwrite(reader, "x", 1, 0), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(Win32FileCallsTest, RefusesNumbersThatAreNotOpen) {
    const int fd = open(m_dir / "data", readWrite(true));
    ASSERT_GE(fd, 0) << errno;
    ASSERT_EQ(close(fd), 0);
    char byte = 0;
    for (int bad : {fd, -1, 4096}) {
        errno = 0;
        EXPECT_EQ(Win32FileCalls::pread(bad, &byte, 1, 0), -1);
        EXPECT_EQ(errno, EBADF);
        errno = 0;
        EXPECT_EQ(Win32FileCalls::close(bad), -1);
        EXPECT_EQ(errno, EBADF);
        errno = 0;
        EXPECT_EQ(Win32FileCalls::fchmod(bad), -1);
        EXPECT_EQ(errno, EBADF);
    }
}

// ---- reading and writing at an offset

class Offsets : public Win32FileCallsTest, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(Offsets, WritesAndReadsBackPastThirtyTwoBits) {
    const fs::path file = m_dir / "sparse";
    // Sparse, so that NTFS does not write gigabytes of zeros in front of the frame.
    {
        HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD returned = 0;
        DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        CloseHandle(handle);
    }
    const std::int64_t offset = GetParam();
    const int fd = open(file, readWrite());
    ASSERT_GE(fd, 0) << errno;
    ASSERT_EQ(Win32FileCalls::pwrite(fd, "frame", 5, offset), 5) << errno;
    ASSERT_EQ(Win32FileCalls::pwrite(fd, "head", 4, 0), 4) << errno;
    EXPECT_EQ(sizeOf(fd), offset + 5);
    EXPECT_EQ(readAt(fd, 5, offset), "frame");
    // The gap reads as zeros, and each write is where it was asked to be.
    EXPECT_EQ(readAt(fd, 3, offset - 2), std::string("\0\0f", 3));
    EXPECT_EQ(readAt(fd, 4, 0), "head");
    EXPECT_EQ(readAt(fd, 8, offset + 2), "ame");

    ASSERT_EQ(close(fd), 0);
    const int again = open(file, readOnly());
    ASSERT_GE(again, 0) << errno;
    EXPECT_EQ(readAt(again, 5, offset), "frame");
}

INSTANTIATE_TEST_SUITE_P(Cases, Offsets,
                         ::testing::Values(std::int64_t{4096}, (std::int64_t{1} << 31) + 1,
                                           (std::int64_t{1} << 32) + 3,
                                           (std::int64_t{5} << 30) + 7));

TEST_F(Win32FileCallsTest, ReadsShortAtTheEnd) {
    writeFile(m_dir / "data", "0123456789");
    const int fd = open(m_dir / "data", readOnly());
    ASSERT_GE(fd, 0) << errno;
    EXPECT_EQ(readAt(fd, 100, 4), "456789");
    EXPECT_EQ(readAt(fd, 100, 10), "");
    EXPECT_EQ(readAt(fd, 100, std::int64_t{1} << 33), "");
    EXPECT_EQ(readAt(fd, 0, 3), "");
    char byte = 0;
    errno = 0;
    EXPECT_EQ(Win32FileCalls::pread(fd, &byte, 1, -1), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(Win32FileCallsTest, ReadsOneFileFromManyThreadsAtOnce) {
    // As a box reads its file at open: parts side by side on one open file.
    constexpr std::size_t kPart = 256 * 1024;
    constexpr int kParts = 8;
    std::string bytes(kPart * kParts, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    }
    writeFile(m_dir / "data", bytes);
    const int fd = open(m_dir / "data", readOnly());
    ASSERT_GE(fd, 0) << errno;
    std::vector<std::string> parts(kParts);
    std::vector<std::thread> threads;
    for (int part = 0; part < kParts; ++part) {
        threads.emplace_back([&, part] {
            for (int round = 0; round < 20; ++round) {
                parts[part] = readAt(fd, kPart, std::int64_t{part} * kPart);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int part = 0; part < kParts; ++part) {
        EXPECT_TRUE(parts[part] == bytes.substr(part * kPart, kPart)) << "part " << part;
    }
}

// ---- length

struct LengthCase {
    const char* name;
    std::int64_t length;
};

class Lengths : public Win32FileCallsTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(Lengths, CutsOrGrowsWithZeros) {
    const std::string content = "0123456789abcdef";
    writeFile(m_dir / "data", content);
    const int fd = open(m_dir / "data", readWrite());
    ASSERT_GE(fd, 0) << errno;
    const std::int64_t length = GetParam().length;
    ASSERT_EQ(Win32FileCalls::ftruncate(fd, length), 0) << errno;
    EXPECT_EQ(sizeOf(fd), length);
    std::string expected = content;
    expected.resize(static_cast<std::size_t>(length), '\0');
    EXPECT_EQ(readAt(fd, 8192, 0), expected);
    // A later write lands where it is asked to, not at a stale end.
    ASSERT_EQ(Win32FileCalls::pwrite(fd, "Z", 1, length), 1);
    EXPECT_EQ(sizeOf(fd), length + 1);
    ASSERT_EQ(close(fd), 0);
    EXPECT_EQ(readFile(m_dir / "data"), expected + "Z");
}

INSTANTIATE_TEST_SUITE_P(Cases, Lengths,
                         ::testing::Values(LengthCase{"Shrink", 5}, LengthCase{"Empty", 0},
                                           LengthCase{"Same", 16}, LengthCase{"Grow", 5000}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Win32FileCallsTest, RefusesLengthsItCannotSet) {
    writeFile(m_dir / "data", "0123");
    const int reader = open(m_dir / "data", readOnly());
    ASSERT_GE(reader, 0) << errno;
    errno = 0;
    EXPECT_EQ(Win32FileCalls::ftruncate(reader, 1), -1);
    EXPECT_EQ(errno, EINVAL);
    const int writer = open(m_dir / "data", readWrite());
    ASSERT_GE(writer, 0) << errno;
    errno = 0;
    EXPECT_EQ(Win32FileCalls::ftruncate(writer, -1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(readFile(m_dir / "data"), "0123");
}

// ---- names: rename, unlink, folders

TEST_F(Win32FileCallsTest, RenamesOverAnExistingFile) {
    writeFile(m_dir / "data.boxc", "compacted");
    writeFile(m_dir / "data.box", "old data");
    ASSERT_EQ(
        Win32FileCalls::rename(utf8(m_dir / "data.boxc").c_str(), utf8(m_dir / "data.box").c_str()),
        0)
        << errno;
    EXPECT_EQ(readFile(m_dir / "data.box"), "compacted");
    EXPECT_FALSE(fs::exists(m_dir / "data.boxc"));
}

TEST_F(Win32FileCallsTest, RenamesOverAFileThatIsOpen) {
    // A box compacts while its data file is open, and reopens it only after the rename.
    writeFile(m_dir / "data.boxc", "compacted");
    writeFile(m_dir / "data.box", "old data");
    const int old = open(m_dir / "data.box", readWrite());
    ASSERT_GE(old, 0) << errno;
    Win32FileCalls::Status before;
    ASSERT_EQ(Win32FileCalls::fstat(old, before), 0) << errno;

    ASSERT_EQ(
        Win32FileCalls::rename(utf8(m_dir / "data.boxc").c_str(), utf8(m_dir / "data.box").c_str()),
        0)
        << errno;
    EXPECT_EQ(readFile(m_dir / "data.box"), "compacted");
    EXPECT_FALSE(fs::exists(m_dir / "data.boxc"));
    // The name leads to another file now, which is how the store tells a replaced lock file.
    Win32FileCalls::Status named;
    ASSERT_EQ(Win32FileCalls::stat(utf8(m_dir / "data.box").c_str(), named), 0) << errno;
    EXPECT_FALSE(named.volume == before.volume && named.fileIndex == before.fileIndex);
    EXPECT_EQ(named.size, 9);
    // The old file is still whole for whoever has it open, and gone once they close it.
    EXPECT_EQ(readAt(old, 64, 0), "old data");
    ASSERT_EQ(close(old), 0);
    std::vector<fs::path> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir)) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<fs::path>{"data.box"});

    const int fresh = open(m_dir / "data.box", readWrite());
    ASSERT_GE(fresh, 0) << errno;
    Win32FileCalls::Status reopened;
    ASSERT_EQ(Win32FileCalls::fstat(fresh, reopened), 0) << errno;
    EXPECT_EQ(reopened.volume, named.volume);
    EXPECT_EQ(reopened.fileIndex, named.fileIndex);
}

TEST_F(Win32FileCallsTest, RenameOfAMissingFileLeavesTheTarget) {
    writeFile(m_dir / "data.box", "data");
    errno = 0;
    EXPECT_EQ(
        Win32FileCalls::rename(utf8(m_dir / "data.boxc").c_str(), utf8(m_dir / "data.box").c_str()),
        -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(readFile(m_dir / "data.box"), "data");
}

TEST_F(Win32FileCallsTest, DeletesALockedFileThatIsOpen) {
    // A closing box deletes its lock file while it still holds the lock.
    const fs::path lock = m_dir / "data.lock";
    const int fd = open(lock, readWrite(true));
    ASSERT_GE(fd, 0) << errno;
    ASSERT_EQ(Win32FileCalls::flock(fd, Lock::Exclusive, false), 0) << errno;
    ASSERT_EQ(Win32FileCalls::unlink(utf8(lock).c_str()), 0) << errno;
    ASSERT_EQ(close(fd), 0);
    EXPECT_FALSE(fs::exists(lock));
    Win32FileCalls::Status status;
    errno = 0;
    EXPECT_EQ(Win32FileCalls::stat(utf8(lock).c_str(), status), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(Win32FileCalls::unlink(utf8(lock).c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(Win32FileCallsTest, MakesFoldersAndSaysWhichAreThere) {
    const fs::path folder = m_dir / "store";
    EXPECT_EQ(Win32FileCalls::mkdir(utf8(folder).c_str()), 0) << errno;
    EXPECT_TRUE(fs::is_directory(folder));
    errno = 0;
    EXPECT_EQ(Win32FileCalls::mkdir(utf8(folder).c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    // The store makes each part of its path; a drive is one of them.
    const std::string drive = utf8(m_dir).substr(0, 2);
    ASSERT_EQ(drive[1], ':');
    errno = 0;
    EXPECT_EQ(Win32FileCalls::mkdir(drive.c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    errno = 0;
    EXPECT_EQ(Win32FileCalls::mkdir(utf8(m_dir / "gone" / "store").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);

    EXPECT_EQ(Win32FileCalls::chmod(utf8(folder).c_str()), 0) << errno;
    errno = 0;
    EXPECT_EQ(Win32FileCalls::chmod(utf8(m_dir / "gone").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
}

// ---- locks

struct LockCase {
    const char* name;
    Lock first;
    Lock second;
    bool granted;
};

class Locks : public Win32FileCallsTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(Locks, ASecondOpenFileWaitsForTheFirst) {
    const fs::path path = m_dir / "data.lock";
    const int holder = open(path, readWrite(true));
    const int other = open(path, readWrite(true));
    ASSERT_GE(holder, 0) << errno;
    ASSERT_GE(other, 0) << errno;
    ASSERT_EQ(Win32FileCalls::flock(holder, GetParam().first, false), 0) << errno;
    // Asking again for what is held changes nothing.
    ASSERT_EQ(Win32FileCalls::flock(holder, GetParam().first, false), 0) << errno;
    errno = 0;
    const int rc = Win32FileCalls::flock(other, GetParam().second, false);
    if (GetParam().granted) {
        EXPECT_EQ(rc, 0) << errno;
        return;
    }
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(errno, EWOULDBLOCK);

    ASSERT_EQ(Win32FileCalls::flock(holder, Lock::Release, false), 0) << errno;
    EXPECT_EQ(Win32FileCalls::flock(other, GetParam().second, false), 0) << errno;
    errno = 0;
    EXPECT_EQ(Win32FileCalls::flock(holder, Lock::Exclusive, false), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    // Closing frees the lock as well, without waiting for the system to get round to it.
    ASSERT_EQ(close(other), 0);
    EXPECT_EQ(Win32FileCalls::flock(holder, Lock::Exclusive, false), 0) << errno;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Locks,
    ::testing::Values(LockCase{"ExclusiveThenExclusive", Lock::Exclusive, Lock::Exclusive, false},
                      LockCase{"ExclusiveThenShared", Lock::Exclusive, Lock::Shared, false},
                      LockCase{"SharedThenExclusive", Lock::Shared, Lock::Exclusive, false},
                      LockCase{"SharedThenShared", Lock::Shared, Lock::Shared, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Win32FileCallsTest, WaitsForALockWhenAskedTo) {
    const fs::path path = m_dir / "data.lock";
    const int holder = open(path, readWrite(true));
    const int waiter = open(path, readWrite(true));
    ASSERT_GE(holder, 0) << errno;
    ASSERT_GE(waiter, 0) << errno;
    ASSERT_EQ(Win32FileCalls::flock(holder, Lock::Exclusive, false), 0) << errno;
    std::atomic<bool> released = false;
    std::atomic<bool> grantedEarly = false;
    std::thread waiting([&] {
        const int rc = Win32FileCalls::flock(waiter, Lock::Exclusive, true);
        grantedEarly = rc != 0 || !released;
    });
    Sleep(100);
    released = true;
    ASSERT_EQ(Win32FileCalls::flock(holder, Lock::Release, false), 0) << errno;
    waiting.join();
    EXPECT_FALSE(grantedEarly);
}

// ---- mapping

TEST_F(Win32FileCallsTest, MapsTheStartOfAFile) {
    std::string bytes(100000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    writeFile(m_dir / "data.box", bytes);
    const int fd = open(m_dir / "data.box", readWrite());
    ASSERT_GE(fd, 0) << errno;
    const char* view = Win32FileCalls::map(fd, 70000);
    ASSERT_NE(view, nullptr) << errno;
    EXPECT_EQ(std::memcmp(view, bytes.data(), 70000), 0);
    // The view outlives the open file, as an mmap does.
    ASSERT_EQ(close(fd), 0);
    EXPECT_EQ(std::memcmp(view + 69000, bytes.data() + 69000, 1000), 0);
    EXPECT_EQ(Win32FileCalls::unmap(view), 0) << errno;

    const int empty = open(m_dir / "empty", readWrite(true));
    ASSERT_GE(empty, 0) << errno;
    errno = 0;
    EXPECT_EQ(Win32FileCalls::map(empty, 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

} // namespace
} // namespace lumetra::win32
