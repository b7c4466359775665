// A scratch file for one fuzzer process: each input is written there before the engine opens it,
// so parallel fuzzing jobs never share a file. It lies in TABROOK_FUZZ_TMP, /dev/shm or /tmp.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

// Copies a scratch file; streams retry the writes a signal of the fuzzer's timer interrupts.
inline void copyScratch(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    if (!out.flush()) std::abort();
}

}  // namespace tabrook::fuzz
