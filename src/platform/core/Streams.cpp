/*
 * Byte streams over file handles and memory behind one interface of Read, Write and Seek. Those
 * may transfer fewer bytes than asked; ReadBuffer and WriteBuffer loop over them until the full
 * count is done or throw, and CopyFrom is built on that pair. File streams report failures through
 * errno, which is turned into exception text, so it must survive from the failing call to the
 * throw. Memory streams load and save by way of a temporary file stream.
 */
#include "Streams.h"

#include "Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vcl {

VCL_IMPLEMENT_ABSTRACT_CLASS(TStream, TObject)

int64_t TStream::Size() {
    // Measured by seeking to the end, so the old position is noted first and restored afterwards.
    int64_t pos = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    char* p = static_cast<char*>(buffer);
    while (count > 0) {
        int64_t n = Read(p, count);
        if (n < 0) throw EReadError("Stream-Lesefehler: " + SysErrorMessage(errno));
        // Zero means the data ended before count bytes arrived; errno says nothing then, so the
        // message goes without it.
        if (n == 0) throw EReadError("Stream-Lesefehler");
        p += n;
        count -= n;
    }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        int64_t n = Write(p, count);
        if (n < 0) throw EWriteError(SysErrorMessage(errno));
        if (n == 0) throw EWriteError("Stream-Schreibfehler");
        p += n;
        count -= n;
    }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // A count of 0 means the whole source, rewound first; the target is written from its current
    // position.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // Copying 100000 bytes takes a buffer of 65537 and two rounds, of 65537 and 34463 bytes.
    std::vector<char> buf(size_t(std::min<int64_t>(count, 1 << 16)) + 1);
    int64_t done = 0;
    while (done < count) {
        int64_t n = std::min<int64_t>(count - done, int64_t(buf.size()));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        done += n;
    }
    return done;
}

// ---- THandleStream

VCL_IMPLEMENT_ABSTRACT_CLASS(THandleStream, TStream)

int64_t THandleStream::Read(void* buffer, int64_t count) {
    for (;;) {
        ssize_t n = ::read(FHandle, buffer, size_t(count));
        // A signal that arrives before any data is no error; the call is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
    for (;;) {
        ssize_t n = ::write(FHandle, buffer, size_t(count));
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    return ::lseek(FHandle, offset, whence);
}

void THandleStream::SetSize(int64_t size) {
    if (::ftruncate(FHandle, size) != 0) throw EWriteError(SysErrorMessage(errno));
}

bool THandleStream::Flush() {
    return ::fsync(FHandle) == 0;
}

// ---- TFileStream

VCL_IMPLEMENT_ABSTRACT_CLASS(TFileStream, THandleStream)

int OpenFileHandle(std::string_view name, uint16_t mode) {
    std::string n(name);
    int flags;
    // fmCreate is compared as a whole value; in other modes just the low two bits choose the
    // access.
    if (mode == fmCreate) {
        flags = O_RDWR | O_CREAT | O_TRUNC;
    } else {
        int access = mode & 3;
        flags = access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
    }
    // Without blocking, so that a FIFO or a device cannot hold the caller in
    // open(); then only a regular file is kept.
    int fd = ::open(n.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat st;
    int err = fstat(fd, &st) != 0    ? errno
              : S_ISDIR(st.st_mode)  ? EISDIR
              : !S_ISREG(st.st_mode) ? EINVAL
                                     : 0;
    // The flag was needed for open() alone; later reads and writes expect ordinary blocking
    // behaviour.
    if (!err && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) err = errno;
    if (err) {
        ::close(fd);
        // close() may change errno, and the constructor builds its message from it.
        errno = err;
        return -1;
    }
    return fd;
}

TFileStream::TFileStream(std::string_view name, uint16_t mode)
    : THandleStream(OpenFileHandle(name, mode)), FFileName(name) {
    // A throw here skips the destructor, which is fine because no descriptor is open at this
    // point.
    if (FHandle < 0) {
        std::string why = SysErrorMessage(errno);
        if (mode == fmCreate)
            throw EFCreateError(Format("Datei %s kann nicht erstellt werden. %s", name, why));
        throw EFOpenError(Format("Datei %s kann nicht geöffnet werden. %s", name, why));
    }
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

// ---- TMemoryStream

VCL_IMPLEMENT_CLASS(TMemoryStream, TStream)

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    // A position beyond the end makes the difference negative; the clamp turns that into a read of
    // 0 bytes.
    int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, Size() - FPosition));
    if (n > 0) std::memcpy(buffer, FData.data() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // Seeking past the end is allowed, and the gap is filled with zeros: writing 2 bytes at
    // position 10 of a 4-byte stream makes it 12 long.
    if (FPosition + count > Size()) FData.resize(size_t(FPosition + count));
    std::memcpy(FData.data() + FPosition, buffer, size_t(count));
    FPosition += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : Size();
    // The position is held at 0 or above but has no upper limit; the data grows on the next write,
    // not here.
    FPosition = std::max<int64_t>(0, base + offset);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t size) {
    FData.resize(size_t(std::max<int64_t>(0, size)));
    FPosition = std::min(FPosition, size);
}

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(std::string_view name) {
    // Opened before Clear, so the old content survives a file that cannot be opened.
    TFileStream f(name, fmOpenRead | fmShareDenyWrite);
    Clear();
    CopyFrom(f, 0);
    // Copying left the position at the end; readers should start at the first byte.
    FPosition = 0;
}

void TMemoryStream::SaveToFile(std::string_view name) {
    TFileStream f(name, fmCreate);
    // Saves the whole content whatever the position, which stays unchanged.
    f.WriteBuffer(FData.data(), Size());
}

} // namespace vcl
