// A scratch file for one fuzzer process: each input is written there before the engine opens it,
// so parallel fuzzing jobs never share a file. It lies in TABROOK_FUZZ_TMP, /dev/shm or /tmp.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tabrook::fuzz {

inline std::string scratchPath(const std::string& name) {
    const char* given = std::getenv("TABROOK_FUZZ_TMP");
    std::filesystem::path dir =
        given ? given : (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp");
    dir /= "tabrook-fuzz-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

inline void writeScratch(const std::string& path, const uint8_t* data, size_t size) {
    std::filesystem::remove(path + "-journal");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) std::abort();
}

inline void writeScratch(const std::string& path, const std::vector<char>& bytes) {
    writeScratch(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The whole content of a file, in one read; empty when it cannot be read.
inline std::vector<char> readScratch(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size <= 0) return {};
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return {};
    return bytes;
}

}  // namespace tabrook::fuzz
