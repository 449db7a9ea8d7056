// A temporary folder for one test, removed with everything in it; and a
// scoped environment variable.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class TTempDir {
public:
    TTempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "kxosXXXXXX").string();
        Path = mkdtemp(t.data()) ? t : std::string();
    }
    ~TTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    std::string operator/(const std::string& name) const { return Path + "/" + name; }
    std::string Path;
};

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
