/*
 * Reads, replaces and sets aside whole files through POSIX calls, turning failures into FileError
 * with the system's reason. Descriptors are held by a small owning class, so an exception on the
 * way out still closes them. SyncFolder is separate from WriteAtomically, which flushes the file's
 * content but not the folder entry that the rename changes.
 */
#include "platform/files/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {
namespace {

// Takes the error number as an argument, so a caller can save errno before its own cleanup calls
// change it.
[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw FileError(what + " " + path + ": " + std::strerror(error));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Gives up ownership, so the destructor does not close a number that may already belong to
    // another file.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

std::optional<std::string> ReadAll(const std::string& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        Fail("cannot open", path, errno);
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the call before any data arrived; read again.
            if (errno == EINTR) continue;
            Fail("cannot read", path, errno);
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

void WriteAtomically(const std::string& path, std::string_view content, Flush flush) {
    std::string temp = path + ".tmp";
    Descriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) Fail("cannot create", temp, errno);
    auto abandon = [&](const char* what, int error) {
        ::close(fd.release());
        ::unlink(temp.c_str());
        Fail(what, temp, error);
    };
    const char* data = content.data();
    std::size_t left = content.size();
    while (left) {
        // write may accept only part of the data: 60 of 100 bytes taken leaves 40 for the next
        // round.
        ssize_t n = ::write(fd.get(), data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon("cannot write", errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so the target's name never refers to content that is still
    // unwritten.
    if (flush == Flush::ToDisk && ::fdatasync(fd.get()) != 0) abandon("cannot flush", errno);
    // close can report a write error that came late, so it is checked while the old file is still
    // in place.
    if (::close(fd.release()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        Fail("cannot close", temp, error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        Fail("cannot replace", path, error);
    }
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Tries names in turn until one is free: "a.db" becomes "a.db.bad", and if that is taken,
// "a.db.2.bad".
std::string MoveAside(const std::string& path) {
    for (int n = 1; n < 10000; ++n) {
        std::string aside = path + (n == 1 ? "" : "." + std::to_string(n)) + ".bad";
        // A hard link claims the new name only if it is free, where a rename would replace it.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            // The file has both names at this point. If the old one cannot be removed, the new one
            // is taken back.
            if (::unlink(path.c_str()) != 0) {
                int error = errno;
                ::unlink(aside.c_str());
                Fail("cannot move aside", path, error);
            }
            return aside;
        }
        if (errno == EEXIST) continue;
        // These errors mean that a link cannot be made here, though a rename may still work; other
        // errors are final.
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
            Fail("cannot move aside", path, errno);
        // A file system without hard links: check the name, then rename.
        struct stat st;
        // lstat also counts a dangling symbolic link as a taken name.
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (::rename(path.c_str(), aside.c_str()) != 0) Fail("cannot move aside", path, errno);
        return aside;
    }
    throw FileError("cannot move aside " + path + ": every name for it is taken");
}

void SyncFolder(const std::string& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) Fail("cannot open", path, errno);
    if (::fsync(fd.get()) != 0) Fail("cannot flush", path, errno);
}

}  // namespace platform::files
