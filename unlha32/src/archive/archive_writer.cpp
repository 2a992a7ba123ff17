// ArchiveWriter: header, data, then the header again with the final sizes and
// CRC, for each member; the end marker last.
//
// Bounded memory: output goes through one 256 KiB buffer (packing ahead on
// many threads has a writer per thread, each with its buffer; larger ones
// saved no measurable time). A member's header is
// written before its data with provisional values; buildHeader() makes a header
// whose length does not depend on those values, so the final header is
// patched in over it (in the buffer while it is still there, in the file
// otherwise). A member the encoder cannot shrink is cut off where its data
// began and stored as -lh0- from its rewound source.
#include "archive/archive_writer.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "base/file_handle.h"
#include "codec/encoder.h"
#include "format/crc16.h"
#include "format/header.h"
#include "format/methods.h"

namespace lha {
namespace {

constexpr uint64_t kMax32 = 0xFFFFFFFFu;

// Buffered, position-tracking output to the new archive.
class ArchiveOutput final : public Sink {
 public:
  ArchiveOutput(FileHandle file, const Progress* progress) : file_(std::move(file)), progress_(progress) {
    buffer_.reserve(kCapacity);
  }

  void write(const uint8_t* data, size_t size) override {
    if (progress_ != nullptr) progress_->check();
    while (size > 0) {
      if (buffer_.empty() && size >= kCapacity) {
        // Large writes bypass the buffer.
        file_.writeAt(flushed_, data, size);
        flushed_ += size;
        return;
      }
      const size_t take = std::min(size, kCapacity - buffer_.size());
      buffer_.insert(buffer_.end(), data, data + take);
      data += take;
      size -= take;
      if (buffer_.size() == kCapacity) flush();
    }
  }
  void write(const std::vector<uint8_t>& bytes) { write(bytes.data(), bytes.size()); }

  uint64_t position() const { return flushed_ + buffer_.size(); }

  // Overwrites bytes already written at `offset`.
  void patch(uint64_t offset, const std::vector<uint8_t>& bytes) {
    if (offset >= flushed_) {
      std::memcpy(buffer_.data() + (offset - flushed_), bytes.data(), bytes.size());
      return;
    }
    flush();
    file_.writeAt(offset, bytes.data(), bytes.size());
  }

  // Drops everything from `offset` on.
  void cutBack(uint64_t offset) {
    if (offset >= flushed_) {
      buffer_.resize(static_cast<size_t>(offset - flushed_));
      return;
    }
    buffer_.clear();
    file_.truncate(offset);
    flushed_ = offset;
  }

  void flush() {
    if (buffer_.empty()) return;
    file_.writeAt(flushed_, buffer_.data(), buffer_.size());
    flushed_ += buffer_.size();
    buffer_.clear();
  }

  void finish() {
    flush();
    file_.truncate(flushed_);
    file_.sync();
    file_.close();
  }

 private:
  static constexpr size_t kCapacity = 256u << 10;
  FileHandle file_;
  const Progress* progress_;
  std::vector<uint8_t> buffer_;
  uint64_t flushed_ = 0;
};

}  // namespace

struct ArchiveWriter::Impl {
  ArchiveOutput out;
  WriterOptions options;
  bool finished = false;

  Impl(FileHandle file, const WriterOptions& o) : out(std::move(file), o.progress), options(o) {}

  // Writes `m`'s header with provisional values; returns where it starts.
  uint64_t beginMember(const Member& m, bool sizes64) {
    const uint64_t at = out.position();
    out.write(buildHeader(m, options.headerLevel, sizes64, options.names));
    return at;
  }

  void checkOpen() const {
    if (finished) throw Error(ErrorKind::Internal, "archive already finished");
  }

  void writeEntry(Member m, MemberKind kind) {
    checkOpen();
    m.kind = kind;
    m.method = kDirectoryMethod;
    m.packedSize = m.originalSize = 0;
    m.crc = 0;
    beginMember(m, false);
  }

  // Copies `in` to the archive unchanged; returns its size and CRC.
  std::pair<uint64_t, uint16_t> store(Source& in) {
    // One buffer for every stored member, never cleared: a fresh one per
    // member would be a megabyte of new pages for each small file.
    if (!storeBuffer) storeBuffer.reset(new uint8_t[kStoreBuffer]);
    uint64_t total = 0;
    uint16_t crc = 0;
    for (;;) {
      const size_t n = in.read(storeBuffer.get(), kStoreBuffer);
      if (n == 0) break;
      crc = crc16Update(crc, storeBuffer.get(), n);
      out.write(storeBuffer.get(), n);
      total += n;
    }
    return {total, crc};
  }

  static constexpr size_t kStoreBuffer = size_t{1} << 20;
  std::unique_ptr<uint8_t[]> storeBuffer;
};

ArchiveWriter::ArchiveWriter(const std::string& path, const WriterOptions& options)
    : ArchiveWriter(FileHandle(path, O_WRONLY | O_CREAT | O_TRUNC), options) {}

ArchiveWriter::ArchiveWriter(FileHandle file, const WriterOptions& options)
    : impl_(std::make_unique<Impl>(std::move(file), options)) {
  if (options.headerLevel < 0 || options.headerLevel > 2)
    throw Error(ErrorKind::Unsupported, "header level " + std::to_string(options.headerLevel) + " cannot be written");
  const MethodFacts* method = findMethod(options.method);
  if (!method || !method->writable)
    throw Error(ErrorKind::Unsupported, "method " + options.method + " cannot be written");
}

ArchiveWriter::~ArchiveWriter() = default;

void ArchiveWriter::addFile(const Member& member, Source& data) {
  Impl& d = *impl_;
  d.checkOpen();
  Member m = member;
  m.kind = MemberKind::File;
  m.method = d.options.method;
  m.packedSize = 0;
  m.crc = 0;
  const bool sizes64 = member.originalSize > kMax32;
  const uint64_t headerAt = d.beginMember(m, sizes64);
  const uint64_t dataAt = d.out.position();

  const MethodFacts& method = *findMethod(m.method);
  bool stored = method.family == MethodFamily::Stored;
  if (!stored) {
    const EncodeResult r = encodeLh(static_cast<int>(method.dictionaryBits), data, d.out, member.originalSize,
                                    d.options.threads, d.options.best);
    if (r.shrank) {
      m.packedSize = r.packedSize;
      m.originalSize = r.originalSize;
      m.crc = r.crc;
    } else {
      d.out.cutBack(dataAt);
      data.rewind();
      stored = true;
    }
  }
  if (stored) {
    m.method = kStoredMethod;
    const auto [size, crc] = d.store(data);
    m.packedSize = m.originalSize = size;
    m.crc = crc;
  }
  if (!sizes64 && (m.originalSize > kMax32 || m.packedSize > kMax32))
    throw Error(ErrorKind::Changed, "file grew past 4 GiB while it was packed").withMember(m.path);
  std::vector<uint8_t> header = buildHeader(m, d.options.headerLevel, sizes64, d.options.names);
  if (header.size() != dataAt - headerAt) throw Error(ErrorKind::Internal, "header length changed").withMember(m.path);
  d.out.patch(headerAt, header);
}

void ArchiveWriter::addDirectory(const Member& member) { impl_->writeEntry(member, MemberKind::Directory); }

void ArchiveWriter::addSymlink(const Member& member) { impl_->writeEntry(member, MemberKind::Symlink); }

void ArchiveWriter::copyMember(ArchiveReader& reader) {
  Impl& d = *impl_;
  d.checkOpen();
  reader.copyWhole(d.out);
}

void ArchiveWriter::finish() {
  Impl& d = *impl_;
  d.checkOpen();
  const uint8_t endMarker = 0;
  d.out.write(&endMarker, 1);
  d.out.finish();
  d.finished = true;
}

}  // namespace lha
