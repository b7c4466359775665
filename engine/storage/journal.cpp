// Journal file format: a 128-byte sealed header, then records of (page number, original image,
// checksum). Records after the first bad checksum were never flushed, so their pages were never
// overwritten in the database (the pager flushes the journal before it writes any page).
#include "engine/storage/journal.h"

#include <cstring>
#include <random>
#include <vector>

#include "engine/storage/bytes.h"
#include "engine/storage/checksum.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

// Saves the original images of changed pages in a journal file and, after an interruption, copies
// them back into the database. The writer puts the header down first, gathers records in memory
// and writes them in batches; sync must run before the database pages they cover are overwritten.
// Either retire ends the transaction by removing the file, or the next opener finds it and
// recoverHotJournal replays it. Both sides rely on fixed-size records, record k starting at
// kHeaderSize + k * kRecordSize, and on the header's nonce, which enters each record's checksum.
constexpr char kMagic[8] = {'T', 'B', 'R', 'K', 'J', 'N', 'L', 1};
constexpr size_t kHeaderSize = 128;
constexpr size_t kIdentityMax = 64;
constexpr size_t kRecordSize = 4 + kPageSize + 4;
constexpr size_t kBatchRecords = 32;  // 64 KiB a write

// Lowest byte first whatever the machine's byte order: 0x0102 is stored as 02 01 and six zero
// bytes.
void putU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint64_t getU64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The checksum of nonce and page number is the starting value for that of the image, so a record
// from a journal with another nonce, or one whose page number was altered, fails the test as
// damaged data does.
uint32_t recordChecksum(uint64_t nonce, uint32_t page, const uint8_t* data) {
    uint8_t seed[12];
    putU64(seed, nonce);
    writeU32(seed + 8, page);
    return crc32(data, kPageSize, crc32(seed, sizeof seed));
}

std::vector<uint8_t> encodeHeader(const JournalHeader& header) {
    std::vector<uint8_t> bytes(kHeaderSize, 0);
    std::memcpy(bytes.data(), kMagic, 8);
    writeU32(bytes.data() + 8, kPageSize);
    putU64(bytes.data() + 16, header.originalSize);
    putU64(bytes.data() + 24, header.nonce);
    // The identity has a length byte at 32 and at most 64 bytes from 33 to 96, which keeps it
    // clear of the checksum at 124.
    const size_t n = std::min(header.identity.size(), kIdentityMax);
    bytes[32] = static_cast<uint8_t>(n);
    std::memcpy(bytes.data() + 33, header.identity.data(), n);
    writeU32(bytes.data() + 124, crc32(bytes.data(), 124));
    return bytes;
}

bool decodeHeader(const uint8_t* bytes, JournalHeader& header) {
    if (std::memcmp(bytes, kMagic, 8) != 0) return false;
    if (readU32(bytes + 124) != crc32(bytes, 124)) return false;
    if (readU32(bytes + 8) != kPageSize) return false;
    header.originalSize = getU64(bytes + 16);
    header.nonce = getU64(bytes + 24);
    const size_t n = std::min<size_t>(bytes[32], kIdentityMax);
    header.identity.assign(reinterpret_cast<const char*>(bytes + 33), n);
    return true;
}

std::string setAside(Vfs& vfs, const std::string& path, const std::string& why) {
    const std::string target = path + ".set-aside";
    // The name is fixed, so a journal set aside earlier is replaced by this one.
    vfs.remove(target);
    vfs.rename(path, target);
    return "the journal beside the database " + why + "; it was not applied and was moved to \"" + target + "\"";
}

}  // namespace

std::string journalPathFor(const std::string& databasePath) { return databasePath + "-journal"; }

JournalWriter::JournalWriter(Vfs& vfs, const std::string& path, const JournalHeader& header)
    : vfs_(vfs), path_(path), header_(header) {
    // A zero nonce asks for a random one. It is stored in header_, which is then encoded, so the
    // file and the later record checksums use the same value.
    if (header_.nonce == 0) {
        std::random_device device;
        header_.nonce = (uint64_t(device()) << 32) ^ device() ^ 1;
    }
    file_ = vfs_.open(path_, OpenMode::CreateNew);
    const auto bytes = encodeHeader(header_);
    file_->write(0, bytes.data(), bytes.size());
}

JournalWriter::~JournalWriter() = default;

void JournalWriter::append(uint32_t page, const PageBytes& original) {
    const size_t at = pending_.size();
    pending_.resize(at + kRecordSize);
    uint8_t* record = pending_.data() + at;
    writeU32(record, page);
    std::memcpy(record + 4, original.data(), kPageSize);
    writeU32(record + 4 + kPageSize, recordChecksum(header_.nonce, page, original.data()));
    ++records_;
    synced_ = false;
    // A full batch is written but not flushed; synced_ stays false until sync().
    if (pending_.size() >= kBatchRecords * kRecordSize) writePending();
}

void JournalWriter::writePending() {
    if (pending_.empty()) return;
    // The pending records follow the `written_` ones: after one batch of 32 the next goes to
    // kHeaderSize + 32 * kRecordSize. The counters move only after the write, so if it throws the
    // records are still pending.
    file_->write(kHeaderSize + written_ * kRecordSize, pending_.data(), pending_.size());
    written_ = records_;
    pending_.clear();
}

void JournalWriter::sync() {
    // synced_ starts false, so the first call flushes the header even when no record was appended.
    if (synced_) return;
    writePending();
    file_->sync();
    synced_ = true;
}

void JournalWriter::readRecord(uint64_t index, uint32_t& page, PageBytes& bytes) {
    // The wanted record may still be in memory, and the read below goes to the file.
    writePending();
    std::vector<uint8_t> record(kRecordSize);
    if (file_->read(kHeaderSize + index * kRecordSize, record.data(), kRecordSize) != kRecordSize ||
        readU32(record.data() + 4 + kPageSize) != recordChecksum(header_.nonce, readU32(record.data()), record.data() + 4))
        throw EngineError(3040, "the journal \"" + path_ + "\" could not be read back");
    page = readU32(record.data());
    std::memcpy(bytes.data(), record.data() + 4, kPageSize);
}

void JournalWriter::retire() {
    pending_.clear();
    // The file is closed before it is removed, and the writer cannot write or read records after
    // this.
    file_.reset();
    vfs_.remove(path_);
}

std::string recoverHotJournal(Vfs& vfs, const std::string& databasePath, VfsFile& database) {
    const std::string path = journalPathFor(databasePath);
    if (!vfs.exists(path)) return {};
    std::unique_ptr<VfsFile> journal = vfs.open(path, OpenMode::ReadOnly);
    std::vector<uint8_t> head(kHeaderSize);
    JournalHeader header;
    if (journal->read(0, head.data(), kHeaderSize) != kHeaderSize || !decodeHeader(head.data(), header)) {
        journal.reset();
        // A header that never reached the disk whole: no page of the database was overwritten yet.
        return setAside(vfs, path, "is torn or not a journal");
    }
    if (header.identity != database.identity()) {
        journal.reset();
        return setAside(vfs, path, "belongs to another file");
    }
    std::vector<uint8_t> record(kRecordSize);
    uint64_t restored = 0;
    for (uint64_t index = 0;; ++index) {
        // A record cut off at the end of the file gives a short read and ends the replay like a
        // bad checksum.
        if (journal->read(kHeaderSize + index * kRecordSize, record.data(), kRecordSize) != kRecordSize) break;
        const uint32_t page = readU32(record.data());
        if (readU32(record.data() + 4 + kPageSize) != recordChecksum(header.nonce, page, record.data() + 4)) break;
        // Pages past the original size were added by the transaction and are cut off by the
        // truncate below. With an original size of 4 pages, page 3 is restored and page 4 is
        // skipped.
        if (uint64_t(page) * kPageSize < header.originalSize) {
            database.write(uint64_t(page) * kPageSize, record.data() + 4, kPageSize);
            ++restored;
        }
    }
    database.truncate(header.originalSize);
    // The restored pages are flushed before the journal goes. If recovery is interrupted earlier,
    // the journal is still there and the next opener can write the same images again.
    database.sync();
    journal.reset();
    vfs.remove(path);
    return "an interrupted transaction was rolled back (" + std::to_string(restored) + " pages restored)";
}

}  // namespace tabrook
