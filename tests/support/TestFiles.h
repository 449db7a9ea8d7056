// Files in tests: a temporary folder for one test, removed with everything in
// it; reading and writing a whole file; a scoped environment variable.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace kxtest {

class TTempDir {
public:
    // Prefix: the start of the folder's name under the system's temporary folder.
    explicit TTempDir(const std::string& prefix = "kxtest") {
        std::string t = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        Path = mkdtemp(t.data()) ? t : std::string();
    }
    ~TTempDir() {
        std::error_code ec;
        if (!Path.empty()) std::filesystem::remove_all(Path, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    std::string operator/(const std::string& name) const { return Path + "/" + name; }
    std::string Path; // empty when the folder could not be made
};

// The file's bytes; empty when it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the file's contents with Bytes; false when it cannot be written.
inline bool WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out.flush());
}

class TEnvVar {
public:
    TEnvVar(const char* name, const std::string& value) : FName(name) {
        if (const char* v = std::getenv(name)) FOld = v;
        setenv(name, value.c_str(), 1);
    }
    ~TEnvVar() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }
    TEnvVar(const TEnvVar&) = delete;
    TEnvVar& operator=(const TEnvVar&) = delete;

private:
    const char* FName;
    std::optional<std::string> FOld;
};

} // namespace kxtest
