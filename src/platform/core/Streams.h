// Byte streams: the abstract TStream, streams over a file handle and memory.
#pragma once

#include "Classes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vcl {

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

// File open modes: the low nibble is the access, the next the sharing.
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// Opens (mode fmOpen*) or creates (fmCreate) a regular file, never blocking
// in open(); a directory is refused with EISDIR, a FIFO, device or socket
// with EINVAL. Returns the descriptor, or -1 with errno set.
int OpenFileHandle(std::string_view name, uint16_t mode);

class TStream : public TObject {
    VCL_DECLARE_CLASS(TStream, TObject)
public:
    // Read and Write return the byte count moved, or -1 on an I/O error (errno set).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    // Makes what was written durable (fsync for files). false with errno on failure.
    virtual bool Flush() { return true; }

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t p) { Seek(p, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t size);

    // Raise EReadError / EWriteError (with the system's text when there is one).
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    void WriteString(std::string_view s) { WriteBuffer(s.data(), int64_t(s.size())); }
    int64_t CopyFrom(TStream& source, int64_t count); // count 0: all from the start
};

class THandleStream : public TStream {
    VCL_DECLARE_CLASS(THandleStream, TStream)
public:
    explicit THandleStream(int handle) : FHandle(handle) {}
    int Handle() const { return FHandle; }
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    bool Flush() override;

protected:
    int FHandle;
};

// Opens or creates a named file. Raises EFOpenError / EFCreateError with the
// system's text when the file cannot be had.
class TFileStream : public THandleStream {
    VCL_DECLARE_CLASS(TFileStream, THandleStream)
public:
    TFileStream(std::string_view name, uint16_t mode);
    ~TFileStream() override;
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
};

class TMemoryStream : public TStream {
    VCL_DECLARE_CLASS(TMemoryStream, TStream)
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return int64_t(FData.size()); }
    void SetSize(int64_t size) override;
    void Clear();
    const std::string& Data() const { return FData; }
    std::string& Data() { return FData; }
    void LoadFromFile(std::string_view name);
    void SaveToFile(std::string_view name);

private:
    std::string FData;
    int64_t FPosition = 0;
};

} // namespace vcl
