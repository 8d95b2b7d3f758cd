#include "platform/files/FileBuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/files/Files.h"

namespace platform::files {

FileBuffer::FileBuffer(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open '" + path + "': " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        // The pages are read through at once: mapping them all up front costs less than a fault
        // for each page as the parser reaches it.
        void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            mapped_ = map;
            size_ = static_cast<std::size_t>(st.st_size);
        }
    }
    ::close(fd);
    if (!mapped_) {
        auto content = ReadAll(path);
        if (!content) throw std::runtime_error("cannot open '" + path + "': it does not exist");
        read_ = std::move(*content);
    }
}

FileBuffer::~FileBuffer() {
    if (mapped_) ::munmap(mapped_, size_);
}

}  // namespace platform::files
