#include "Win32FileCalls.h"

#include "ScopedHandles.h"
#include "WideText.h"
#include "Win32Errno.h"
#include "Win32OpenFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::win32 {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// mingw-w64 declares it only for a _WIN32_WINNT beyond what any program can name; it follows
// the last class of Windows 8 and FileDispositionInfoEx.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
static_assert(FileIdExtdDirectoryRestartInfo == 20);
// ReadFile and WriteFile take a 32-bit count; a longer call is short, as POSIX allows.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

int failWith(int err) {
    errno = err;
    return -1;
}

int failWithError(DWORD error) {
    return failWith(Win32Errno::fromError(error));
}

int failLast() {
    return failWithError(GetLastError());
}

std::wstring widePath(const char* path) {
    std::wstring wide = WideText::fromUtf8(path != nullptr ? path : "");
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

// CreateFile's failure is INVALID_HANDLE_VALUE; an empty ScopedHandle is null.
HANDLE handleOrNull(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

bool isDirectory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED overlapped{};
    const auto bits = static_cast<std::uint64_t>(offset);
    overlapped.Offset = static_cast<DWORD>(bits);
    overlapped.OffsetHigh = static_cast<DWORD>(bits >> 32);
    return overlapped;
}

std::optional<Win32OpenFiles::File> findFile(int fd) {
    std::optional<Win32OpenFiles::File> file = Win32OpenFiles::instance().find(fd);
    if (!file) {
        errno = EBADF;
    }
    return file;
}

int statusOf(HANDLE handle, Win32FileCalls::Status& status) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        return failLast();
    }
    status.size =
        static_cast<std::int64_t>(std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
    status.volume = info.dwVolumeSerialNumber;
    status.fileIndex = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    return 0;
}

bool unlockWhole(HANDLE handle) {
    OVERLAPPED whole = at(0);
    return UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole) != FALSE ||
           GetLastError() == ERROR_NOT_LOCKED;
}

constexpr DWORD kWrittenThrough = MOVEFILE_WRITE_THROUGH;

// MoveFileEx cannot replace a file that is open anywhere, even one shared for deletion; the
// POSIX-style rename of Windows 10 (1709 on) can, and whoever has the old file open keeps it.
// ERROR_SUCCESS or why not.
DWORD renameOverOpenFile(const std::wstring& source, const std::wstring& target) {
    // Written through, as MoveFileEx is asked to.
    const ScopedHandle file(
        handleOrNull(CreateFileW(source.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_WRITE_THROUGH, nullptr)));
    if (!file) {
        return GetLastError();
    }
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    const std::size_t nameAt = offsetof(FILE_RENAME_INFO, FileName);
    // Zeroed, so the name ends in the null character the path conversion reads up to.
    const std::size_t size = nameAt + nameBytes + sizeof(wchar_t);
    std::vector<std::uint64_t> buffer((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(reinterpret_cast<char*>(buffer.data()) + nameAt, target.data(), nameBytes);
    return SetFileInformationByHandle(file.get(), kFileRenameInfoEx, info, static_cast<DWORD>(size))
               ? ERROR_SUCCESS
               : GetLastError();
}

bool unsupported(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Without that rename (older Windows 10, file systems other than NTFS, wine) an open file can
// still be renamed, only not replaced: it moves aside, the source takes its name, and the old
// file is deleted, which takes effect when its last handle closes. Not atomic: a crash in
// between leaves the target missing and the source whole beside it (the store restores a data
// file from its compaction file for that), and the old file under its aside name.
DWORD renameAside(const std::wstring& source, const std::wstring& target) {
    static std::atomic<unsigned> counter = 0;
    const std::wstring aside = target + L".replaced-" + std::to_wstring(GetCurrentProcessId()) +
                               L"-" + std::to_wstring(GetTickCount64()) + L"-" +
                               std::to_wstring(++counter);
    if (!MoveFileExW(target.c_str(), aside.c_str(), kWrittenThrough)) {
        return GetLastError();
    }
    if (!MoveFileExW(source.c_str(), target.c_str(), kWrittenThrough)) {
        const DWORD error = GetLastError();
        MoveFileExW(aside.c_str(), target.c_str(), kWrittenThrough);
        return error;
    }
    // Left behind when it cannot go; the rename itself is done.
    DeleteFileW(aside.c_str());
    return ERROR_SUCCESS;
}

} // namespace

int Win32FileCalls::open(const char* path, const OpenMode& mode) {
    const std::wstring wide = widePath(path);
    if (mode.directory && (mode.write || mode.create || mode.truncate)) {
        return failWith(EINVAL);
    }
    const DWORD access =
        ((mode.read || mode.directory) ? GENERIC_READ : 0) | (mode.write ? GENERIC_WRITE : 0);
    DWORD disposition = OPEN_EXISTING;
    if (mode.create && mode.exclusive) {
        disposition = CREATE_NEW;
    } else if (mode.create) {
        disposition = mode.truncate ? CREATE_ALWAYS : OPEN_ALWAYS;
    } else if (mode.truncate) {
        disposition = TRUNCATE_EXISTING;
    }
    // A folder opens only with backup semantics. No handle is inherited by child processes.
    const DWORD flags =
        mode.directory ? FILE_FLAG_BACKUP_SEMANTICS : static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
    ScopedHandle handle(handleOrNull(
        CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr)));
    if (!handle) {
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && !mode.directory && isDirectory(wide)) {
            return failWith(EISDIR);
        }
        return failWithError(error);
    }
    if (mode.directory) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(handle.get(), &info)) {
            return failLast();
        }
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return failWith(ENOTDIR);
        }
    }
    Win32OpenFiles::File file;
    file.handle = handle.get();
    file.directory = mode.directory;
    file.readable = mode.read || mode.directory;
    file.writable = mode.write;
    const int fd = Win32OpenFiles::instance().add(file);
    handle.release();
    return fd;
}

int Win32FileCalls::close(int fd) {
    const std::optional<Win32OpenFiles::File> file = Win32OpenFiles::instance().take(fd);
    if (!file) {
        return failWith(EBADF);
    }
    // The system frees a closed file's locks only when it gets round to it; the next agent
    // should not have to wait for that.
    if (file->held) {
        unlockWhole(file->handle);
    }
    return CloseHandle(file->handle) ? 0 : failLast();
}

std::int64_t Win32FileCalls::pread(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    const std::optional<Win32OpenFiles::File> file = findFile(fd);
    if (!file) {
        return -1;
    }
    if (file->directory) {
        return failWith(EISDIR);
    }
    if (!file->readable) {
        return failWith(EBADF);
    }
    if (offset < 0) {
        return failWith(EINVAL);
    }
    if (count == 0) {
        return 0;
    }
    OVERLAPPED from = at(offset);
    DWORD got = 0;
    if (!ReadFile(file->handle, buffer, static_cast<DWORD>(std::min(count, kMaxTransfer)), &got,
                  &from)) {
        const DWORD error = GetLastError();
        return error == ERROR_HANDLE_EOF ? 0 : failWithError(error);
    }
    return got;
}

std::int64_t Win32FileCalls::pwrite(int fd, const void* buffer, std::size_t count,
                                    std::int64_t offset) {
    const std::optional<Win32OpenFiles::File> file = findFile(fd);
    if (!file) {
        return -1;
    }
    if (file->directory) {
        return failWith(EISDIR);
    }
    if (!file->writable) {
        return failWith(EBADF);
    }
    if (offset < 0) {
        return failWith(EINVAL);
    }
    if (count == 0) {
        return 0;
    }
    OVERLAPPED to = at(offset);
    DWORD written = 0;
    if (!WriteFile(file->handle, buffer, static_cast<DWORD>(std::min(count, kMaxTransfer)),
                   &written, &to) &&
        written == 0) {
        return failLast();
    }
    return written;
}

int Win32FileCalls::fsync(int fd) {
    const std::optional<Win32OpenFiles::File> file = findFile(fd);
    if (!file) {
        return -1;
    }
    if (file->directory) {
        // Windows cannot flush a folder. Renames are written through before they return,
        // which is what the store flushes its folder for.
        return 0;
    }
    if (file->writable) {
        return FlushFileBuffers(file->handle) ? 0 : failLast();
    }
    // FlushFileBuffers needs write access, which fsync does not.
    const ScopedHandle writable(
        handleOrNull(ReOpenFile(file->handle, GENERIC_WRITE, kShareAll, 0)));
    if (!writable) {
        return failLast();
    }
    return FlushFileBuffers(writable.get()) ? 0 : failLast();
}

int Win32FileCalls::ftruncate(int fd, std::int64_t length) {
    const std::optional<Win32OpenFiles::File> file = findFile(fd);
    if (!file) {
        return -1;
    }
    if (file->directory) {
        return failWith(EISDIR);
    }
    if (!file->writable || length < 0) {
        return failWith(EINVAL);
    }
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = length;
    return SetFileInformationByHandle(file->handle, FileEndOfFileInfo, &end, sizeof end)
               ? 0
               : failLast();
}

int Win32FileCalls::fstat(int fd, Status& status) {
    const std::optional<Win32OpenFiles::File> file = findFile(fd);
    return file ? statusOf(file->handle, status) : -1;
}

int Win32FileCalls::stat(const char* path, Status& status) {
    const std::wstring wide = widePath(path);
    const ScopedHandle handle(
        handleOrNull(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    if (!handle) {
        return failLast();
    }
    return statusOf(handle.get(), status);
}

int Win32FileCalls::flock(int fd, Lock lock, bool wait) {
    const std::optional<Win32OpenFiles::File> file = findFile(fd);
    if (!file) {
        return -1;
    }
    Win32OpenFiles& table = Win32OpenFiles::instance();
    if (file->held == lock || (lock == Lock::Release && !file->held)) {
        return 0;
    }
    if (file->held) {
        if (!unlockWhole(file->handle)) {
            return failLast();
        }
        table.setHeld(fd, file->handle, std::nullopt);
    }
    if (lock == Lock::Release) {
        return 0;
    }
    OVERLAPPED whole = at(0);
    const DWORD flags = (lock == Lock::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) |
                        (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (!LockFileEx(file->handle, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
        return failLast();
    }
    table.setHeld(fd, file->handle, lock);
    return 0;
}

int Win32FileCalls::rename(const char* from, const char* to) {
    const std::wstring source = widePath(from);
    const std::wstring target = widePath(to);
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | kWrittenThrough)) {
        return 0;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED) {
        return failWithError(error);
    }
    DWORD replaced = renameOverOpenFile(source, target);
    if (unsupported(replaced)) {
        replaced = renameAside(source, target);
    }
    return replaced == ERROR_SUCCESS ? 0 : failWithError(error);
}

int Win32FileCalls::unlink(const char* path) {
    return DeleteFileW(widePath(path).c_str()) ? 0 : failLast();
}

int Win32FileCalls::mkdir(const char* path) {
    const std::wstring wide = widePath(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) {
        return 0;
    }
    const DWORD error = GetLastError();
    // A drive ("C:") cannot be made, but it is there like any folder that is.
    if (error == ERROR_ALREADY_EXISTS ||
        GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return failWith(EEXIST);
    }
    return failWithError(error);
}

int Win32FileCalls::fchmod(int fd) {
    return findFile(fd) ? 0 : -1;
}

int Win32FileCalls::chmod(const char* path) {
    return GetFileAttributesW(widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES ? 0 : failLast();
}

const char* Win32FileCalls::map(int fd, std::int64_t size) {
    const std::optional<Win32OpenFiles::File> file = findFile(fd);
    if (!file) {
        return nullptr;
    }
    if (file->directory || !file->readable || size <= 0) {
        failWith(file->directory ? ENODEV : !file->readable ? EACCES : EINVAL);
        return nullptr;
    }
    // The view keeps the mapping, and the mapping the file, for as long as it is mapped.
    const ScopedHandle mapping(
        CreateFileMappingW(file->handle, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) {
        failLast();
        return nullptr;
    }
    const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size));
    if (view == nullptr) {
        failLast();
        return nullptr;
    }
    return static_cast<const char*>(view);
}

int Win32FileCalls::unmap(const char* view) {
    return UnmapViewOfFile(view) ? 0 : failLast();
}

} // namespace lumetra::win32
