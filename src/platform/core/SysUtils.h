// Exceptions, the printf-style Format helper and string and file-name helpers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace vcl {

// Base of every exception the editor raises; carries the formatted message.
class Exception : public std::exception {
    std::string FMessage;

public:
    explicit Exception(std::string msg) : FMessage(std::move(msg)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const noexcept { return FMessage; }
    void SetMessage(std::string msg) { FMessage = std::move(msg); }
    virtual const char* ClassName() const noexcept { return "Exception"; }
};

#define VCL_DECLARE_EXCEPTION(Name, Base)                                                          \
    class Name : public Base {                                                                     \
        using Inherited = Base;                                                                    \
                                                                                                   \
    public:                                                                                        \
        using Inherited::Inherited;                                                                \
        const char* ClassName() const noexcept override { return #Name; }                          \
    }

VCL_DECLARE_EXCEPTION(EConvertError, Exception);
VCL_DECLARE_EXCEPTION(EAssertionFailed, Exception);
VCL_DECLARE_EXCEPTION(EListError, Exception);
VCL_DECLARE_EXCEPTION(EStreamError, Exception);
VCL_DECLARE_EXCEPTION(EReadError, EStreamError);
VCL_DECLARE_EXCEPTION(EWriteError, EStreamError);
VCL_DECLARE_EXCEPTION(EFCreateError, EStreamError);
VCL_DECLARE_EXCEPTION(EFOpenError, EStreamError);

// An operating-system failure: the errno value and the system's text for it.
class EOSError : public Exception {
    int FErrorCode;

public:
    EOSError(int code, std::string msg) : Exception(std::move(msg)), FErrorCode(code) {}
    int ErrorCode() const noexcept { return FErrorCode; }
    const char* ClassName() const noexcept override { return "EOSError"; }
};

// One argument of Format: integers, floating point or text.
using TFormatArg = std::variant<int64_t, uint64_t, double, std::string>;

namespace detail {
template <typename T> TFormatArg ToFormatArg(const T& v) {
    if constexpr (std::is_same_v<T, bool>)
        return int64_t(v);
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        return int64_t(v);
    else if constexpr (std::is_integral_v<T>)
        return uint64_t(v);
    else if constexpr (std::is_enum_v<T>)
        return int64_t(v);
    else if constexpr (std::is_floating_point_v<T>)
        return double(v);
    else if constexpr (std::is_pointer_v<T> && !std::is_convertible_v<T, const char*>)
        return uint64_t(reinterpret_cast<uintptr_t>(v));
    else
        return std::string(std::string_view(v));
}
} // namespace detail

// Pascal-style formatting: %s %d %u %x %X %c %f %g %e %p %% with flags, width and
// precision as printf; "%*d" is not supported. A missing or mistyped argument
// raises EConvertError, as the original does.
std::string FormatV(std::string_view fmt, const std::vector<TFormatArg>& args);

template <typename... Args> std::string Format(std::string_view fmt, const Args&... args) {
    return FormatV(fmt, std::vector<TFormatArg>{detail::ToFormatArg(args)...});
}

std::string IntToStr(int64_t v);
std::string IntToHex(uint64_t v, int digits);
int64_t StrToInt(std::string_view s); // raises EConvertError
bool TryStrToInt(std::string_view s, int64_t& v);
int64_t StrToIntDef(std::string_view s, int64_t def);

std::string Trim(std::string_view s); // removes bytes <= ' ' on both ends
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string UpperCase(std::string_view s);               // ASCII only
std::string LowerCase(std::string_view s);               // ASCII only
int CompareText(std::string_view a, std::string_view b); // ASCII case-insensitive
bool SameText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);

// File names (separator '/').
constexpr char PathDelim = '/';
std::string ExtractFileName(std::string_view name);
std::string ExtractFilePath(std::string_view name); // with trailing '/'
std::string ExtractFileDir(std::string_view name);  // without trailing '/'
std::string ExtractFileExt(std::string_view name);  // with the dot; "" when none
std::string ChangeFileExt(std::string_view name, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view s);
std::string ExcludeTrailingPathDelimiter(std::string_view s);

uint32_t GetTickCount(); // milliseconds since an arbitrary start

} // namespace vcl
