// ArchiveReader: walks the headers with pread, hands a member's packed bytes
// to its decoder through a bounded source, and checks the CRC.
//
// Memory is bounded whatever the archive says: a header is at most
// kMaxHeaderSize, packed data streams through the decoder's fixed buffers, and
// no size field is used for an allocation.
#include "archive/archive_reader.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/file_handle.h"
#include "base/safety_check.h"
#include "codec/decoder.h"
#include "format/header.h"
#include "format/header_constants.h"
#include "format/macbinary.h"
#include "format/methods.h"

namespace lha {
namespace {

// The archive's bytes through one read-ahead buffer: a header is read in a
// dozen small pieces and a small member's packed data follows it, so reading
// a buffer's worth at a time turns several system calls per member into one
// per many members. Large reads bypass the buffer.
class ReadAhead {
 public:
  explicit ReadAhead(const FileHandle& file) : file_(file) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // As FileHandle::readAt.
  size_t readAt(uint64_t offset, uint8_t* data, size_t size) {
    if (size >= kSize / 2) return file_.readAt(offset, data, size);
    if (offset < start_ || offset - start_ + size > filled_) {
      if (buffer_.empty()) buffer_.resize(kSize);
      start_ = offset;
      filled_ = file_.readAt(offset, buffer_.data(), kSize);
    }
    const size_t n = std::min<uint64_t>(size, filled_ - (offset - start_));
    if (n != 0) std::memcpy(data, buffer_.data() + (offset - start_), n);
    return n;
  }

 private:
  static constexpr size_t kSize = 64 * 1024;
  const FileHandle& file_;
  std::vector<uint8_t> buffer_;
  uint64_t start_ = 0;
  size_t filled_ = 0;  // bytes of buffer_ valid from start_
};

// Exactly one member's packed bytes.
class PackedSource final : public Source {
 public:
  PackedSource(ReadAhead& file, uint64_t offset, uint64_t size) : file_(file), next_(offset), left_(size) {}
  size_t read(uint8_t* data, size_t capacity) override {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(capacity, left_));
    if (want == 0) return 0;
    const size_t got = file_.readAt(next_, data, want);
    SAFETY_CHECK(got > 0, Truncated, "packed data runs past the end of the archive");
    next_ += got;
    left_ -= got;
    return got;
  }
  void rewind() override { throw Error(ErrorKind::Internal, "packed data cannot be rewound"); }

 private:
  ReadAhead& file_;
  uint64_t next_;
  uint64_t left_;
};

// Passes on only the fork of a MacBinary-wrapped stream (macbinary.h): holds
// back the first 128 bytes until they show whether they are a wrapper's
// header, then drops the header, the padding and the other fork. Anything
// that is not a wrapper goes through whole.
class MacBinaryUnwrapSink final : public Sink {
 public:
  MacBinaryUnwrapSink(Sink& out, uint64_t streamSize, std::string_view fileName)
      : out_(out), streamSize_(streamSize), fileName_(fileName) {}

  void write(const uint8_t* data, size_t size) override {
    if (!decided_) {
      const size_t take = std::min(size, kMacBinaryHeader - held_);
      std::memcpy(head_ + held_, data, take);
      held_ += take;
      data += take;
      size -= take;
      if (held_ < kMacBinaryHeader) return;
      decided_ = true;
      fork_ = macBinaryFork(head_, streamSize_, fileName_);
      if (!fork_) out_.write(head_, held_);
      at_ = held_;
    }
    if (!fork_) return out_.write(data, size);
    // Bytes [at_, at_ + size) of the stream; the fork's part of them.
    const uint64_t from = std::max(at_, fork_->offset);
    const uint64_t to = std::min(at_ + size, fork_->offset + fork_->length);
    if (from < to) out_.write(data + (from - at_), static_cast<size_t>(to - from));
    at_ += size;
  }

  // A stream shorter than a header is no wrapper.
  void finish() {
    if (!decided_ && held_ > 0) out_.write(head_, held_);
  }

 private:
  Sink& out_;
  const uint64_t streamSize_;
  const std::string_view fileName_;
  uint8_t head_[kMacBinaryHeader];
  size_t held_ = 0;
  bool decided_ = false;
  std::optional<MacBinaryFork> fork_;
  uint64_t at_ = 0;
};

bool mayBeMacBinary(const Member& m) {
  return m.osId == os::kMacintosh && m.headerLevel >= 1 && m.originalSize >= kMacBinaryHeader;
}

std::string_view fileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

// A header's method at offset 2 that the scan for a first header considers:
// "-l??-", and PMarc's own methods (not its self-extractor's "-pms-").
bool candidateMethod(const uint8_t* b) {
  if (b[3] == 'l') return true;
  const std::string_view method(reinterpret_cast<const char*>(b + 2), 5);
  return isPmarcMethod(method) && findMethod(method) != nullptr;
}

// Finds the first header: at offset 0, or behind a self-extracting program
// (the first place where "-l??-" at offset 2 starts a header that parses).
//
// The scan is bounded so that no file makes it slow: self-extracting
// programs are small, so it looks at the first kSfxScanLimit bytes only, and
// it tries to parse only candidates whose header size is that of a real
// first member, at levels 0 to 2 (a crafted file full of "-lh5-" then costs
// at most a few kilobytes of reading per candidate).
std::optional<uint64_t> findFirstHeader(const FileHandle& file, const ReadAt& read) {
  constexpr uint64_t kSfxScanLimit = 2u << 20;
  constexpr size_t kCandidateHeaderLimit = 4096;
  uint8_t head[22];
  const size_t got = file.readAt(0, head, sizeof head);
  if (got == 0 || head[0] == 0) return 0;
  if (looksLikeHeader(head, got)) return 0;
  constexpr size_t kChunk = 64 * 1024;
  std::vector<uint8_t> buffer(kChunk + 32);
  for (uint64_t base = 0; base < kSfxScanLimit; base += kChunk) {
    const size_t n = file.readAt(base, buffer.data(), buffer.size());
    if (n < 22) return std::nullopt;
    for (size_t i = 0; i + 22 <= n && i < kChunk; ++i) {
      const uint8_t* b = &buffer[i];
      if ((b[3] != 'l' && b[3] != 'p') || !looksLikeHeader(b, n - i) || !candidateMethod(b)) continue;
      const size_t headerSize = b[20] >= 2 ? static_cast<size_t>(b[0] | (b[1] << 8)) : b[0] + 2u;
      if (b[20] == 3 || headerSize > kCandidateHeaderLimit) continue;
      try {
        if (parseHeader(read, base + i)) return base + i;
      } catch (const Error&) {
        // Not a header after all; scan on.
      }
    }
    if (n < buffer.size()) return std::nullopt;
  }
  return std::nullopt;
}

// Whether the bytes in front of the first header can be a self-extracting
// program: the file starts as an executable does (DOS, Windows and OS/2 "MZ",
// a DOS .com's jump over its data, ELF, Mach-O, an Amiga hunk file, a
// Human68k .x, a script), or as PMarc's self-extracting .com does (its
// "-pms-" pseudo-header). Anything else there is damage: most often the first
// header itself, broken where the scan looks for a method.
bool startsAsProgram(const FileHandle& file) {
  uint8_t b[7] = {};
  const size_t got = file.readAt(0, b, sizeof b);
  const auto is = [&](std::string_view magic) {
    return got >= magic.size() && std::memcmp(b, magic.data(), magic.size()) == 0;
  };
  using namespace std::string_view_literals;
  if (got == sizeof b && std::memcmp(b + 2, "-pms-", 5) == 0) return true;
  return is("MZ") || is("ZM") || is("#!") || is("HU") || (got > 0 && (b[0] == 0xE9 || b[0] == 0xEB)) || is("\177ELF") ||
         is("\xFE\xED\xFA\xCE") || is("\xCE\xFA\xED\xFE") || is("\xFE\xED\xFA\xCF") || is("\xCF\xFA\xED\xFE") ||
         is("\0\0\x03\xF3"sv);
}

// A stored method's packed and original sizes are one; a folder has no data.
bool plausibleSizes(const Member& m) {
  const MethodFacts* method = findMethod(m.method);
  if (method == nullptr) return true;
  if (method->family == MethodFamily::Stored) return m.packedSize == m.originalSize;
  if (method->family == MethodFamily::Directory) return m.packedSize == 0;
  return true;
}

// The parse of a candidate for a header that the scan found, when it is one:
// its checks (checksum or CRC, the extended headers' chain) pass, its fields
// agree with its method, and its data lies within the file.
std::optional<Member> validHeaderAt(const ReadAt& read, uint64_t offset, uint64_t fileSize) {
  try {
    std::optional<Member> m = parseHeader(read, offset);
    if (m && m->dataOffset <= fileSize && m->packedSize <= fileSize - m->dataOffset && plausibleSizes(*m)) return m;
  } catch (const Error&) {
    // Not a header after all.
  }
  return std::nullopt;
}

// The first offset at or after `from` where a valid header starts. Every
// byte is looked at once; only those with a method's dashes at offsets 2
// and 6 are tried as headers.
std::optional<uint64_t> findValidHeader(const FileHandle& file, const ReadAt& read, uint64_t from, uint64_t fileSize,
                                        const Progress* progress) {
  constexpr size_t kChunk = 64 * 1024;
  constexpr size_t kOverlap = 22;
  std::vector<uint8_t> buffer(kChunk + kOverlap);
  for (uint64_t base = from; base < fileSize; base += kChunk) {
    // A chunk of candidates that all fail to parse takes milliseconds.
    if (progress != nullptr) progress->check();
    const size_t n = file.readAt(base, buffer.data(), buffer.size());
    if (n < kOverlap) return std::nullopt;
    const size_t last = std::min(n - kOverlap, kChunk - 1);  // the last start looked at in this chunk
    for (size_t i = 0; i <= last; ++i) {
      // The dash at offset 2: memchr finds it faster than a byte loop.
      const void* dash = std::memchr(&buffer[i + 2], '-', last + 1 - i);
      if (dash == nullptr) break;
      i = static_cast<size_t>(static_cast<const uint8_t*>(dash) - &buffer[2]);
      const uint8_t* b = &buffer[i];
      if (b[6] != '-' || (b[3] != 'l' && b[3] != 'p') || !looksLikeHeader(b, n - i) || !candidateMethod(b)) continue;
      if (validHeaderAt(read, base + i, fileSize)) return base + i;
    }
    if (n < buffer.size()) return std::nullopt;
  }
  return std::nullopt;
}

// Errors after which the next header is not where the chain says.
bool breaksChain(const Error& e) {
  return e.kind() == ErrorKind::Corrupt || e.kind() == ErrorKind::Truncated || e.kind() == ErrorKind::HeadersAfterEnd;
}

}  // namespace

struct ArchiveReader::Impl {
  FileHandle file;
  ReadAhead ahead{file};
  ReadAt read;
  ReaderOptions options;
  uint64_t nextHeader = 0;
  uint64_t fileSize = 0;
  std::optional<Error> pending;  // what the first next() throws
  std::optional<Member> current;
  bool ended = false;
  NameEncoding names = NameEncoding::Auto;

  Impl(FileHandle opened, ReaderOptions readerOptions) : file(std::move(opened)), options(std::move(readerOptions)) {
    read = [this](uint64_t offset, uint8_t* data, size_t size) { return ahead.readAt(offset, data, size); };
    fileSize = file.size();
  }

  // Adds what is known here to an error from below. A sink's write error
  // stays the write error it is: it is about the file being written, not
  // about the archive.
  [[noreturn]] void rethrow(Error e, const Member* m) const {
    if (e.kind() != ErrorKind::Write) {
      e.withPath(file.path());
      if (m != nullptr) e.withMember(m->path).withOffset(m->headerOffset);
    }
    throw e;
  }

  // The header at nextHeader, or nothing at the end of the archive.
  std::optional<Member> readHeader() {
    std::optional<Member> m;
    try {
      m = parseHeader(read, nextHeader, names);
    } catch (Error& e) {
      e.withOffset(nextHeader);
      rethrow(e, nullptr);
    }
    if (!m) {
      checkNothingFollows(nextHeader);
      return m;
    }
    if (m->dataOffset > fileSize || m->packedSize > fileSize - m->dataOffset)
      throw Error(ErrorKind::Truncated, "data runs past the end of the archive")
          .withPath(file.path())
          .withMember(m->path)
          .withOffset(m->headerOffset);
    return m;
  }

  // The archive ended at `end` (its end marker, or CP/M padding). Padding
  // after it, of any kind, is no error; a header that parses is: either the
  // end marker is a header's first byte zeroed, or another archive follows.
  void checkNothingFollows(uint64_t end) {
    if (end >= fileSize) return;
    uint8_t head[22];
    const size_t got = read(end, head, sizeof head);
    if (head[0] == 0 && looksLikeHeader(head, got))
      throw Error(ErrorKind::Corrupt, "a header whose first byte is 0").withPath(file.path()).withOffset(end);
    if (findValidHeader(file, read, end + 1, fileSize, options.progress))
      throw Error(ErrorKind::HeadersAfterEnd, "headers after the end marker").withPath(file.path()).withOffset(end);
  }

  // After the chain broke at `from` (why: `cause`), goes on at the next
  // valid header; false when there is none.
  bool salvageFrom(uint64_t from, const Error& cause) {
    const std::optional<uint64_t> found = findValidHeader(file, read, from + 1, fileSize, options.progress);
    if (options.skipped) options.skipped(SkippedRegion{from, found.value_or(fileSize), cause});
    if (!found) return false;
    nextHeader = *found;
    return true;
  }
};

ArchiveReader::ArchiveReader(const std::string& path, ReaderOptions options)
    : ArchiveReader(FileHandle(path, O_RDONLY), std::move(options)) {}

ArchiveReader::ArchiveReader(FileHandle file, ReaderOptions options)
    : impl_(std::make_unique<Impl>(std::move(file), std::move(options))) {
  Impl& d = *impl_;
  const std::string& path = d.file.path();
  std::optional<uint64_t> first = findFirstHeader(d.file, d.read);
  if (first && *first > 0 && !startsAsProgram(d.file)) {
    // Not a program in front, so a header is damaged at the start: next()
    // stops there as at any other, or salvage passes over the stretch.
    Error damaged = Error(ErrorKind::Corrupt, "damaged header").withPath(path).withOffset(0);
    if (!d.options.salvage) {
      d.pending = std::move(damaged);
      first = 0;
    } else if (d.options.skipped) {
      d.options.skipped(SkippedRegion{0, *first, damaged});
    }
  }
  if (!first && d.options.salvage) {
    first = findValidHeader(d.file, d.read, 0, d.fileSize, d.options.progress);
    if (first && d.options.skipped)
      d.options.skipped(
          SkippedRegion{0, *first, Error(ErrorKind::Corrupt, "no header at the start").withPath(path).withOffset(0)});
  }
  if (!first) throw Error(ErrorKind::Corrupt, "no LHA archive found").withPath(path);
  d.nextHeader = *first;
}

ArchiveReader::ArchiveReader(const std::string& path, uint64_t headerOffset)
    : impl_(std::make_unique<Impl>(FileHandle(path, O_RDONLY), ReaderOptions{})) {
  impl_->nextHeader = headerOffset;
}

ArchiveReader::~ArchiveReader() = default;

void ArchiveReader::setNameEncoding(NameEncoding names) { impl_->names = names; }

bool ArchiveReader::next(Member& member) {
  Impl& d = *impl_;
  if (d.pending) {
    d.ended = true;
    const Error e = std::move(*d.pending);
    d.pending.reset();
    throw e;
  }
  d.current.reset();
  std::optional<Member> m;
  while (!d.ended) {
    const uint64_t at = d.nextHeader;
    try {
      m = d.readHeader();
      break;
    } catch (const Error& e) {
      if (!d.options.salvage || !breaksChain(e)) {
        d.ended = true;
        throw;
      }
      // A member cut off by the end of the file is passed over from its own
      // header; headers after the end marker from the marker.
      if (!d.salvageFrom(at, e)) d.ended = true;
    }
  }
  if (!m) {
    d.ended = true;
    return false;
  }
  d.nextHeader = m->dataOffset + m->packedSize;
  if (m->path.empty()) {
    // Only the name is lost; the sizes still lead to the next header.
    throw Error(ErrorKind::EmptyName, "member without a name").withPath(d.file.path()).withOffset(m->headerOffset);
  }
  member = *m;
  d.current = std::move(m);
  return true;
}

void ArchiveReader::extract(Sink& sink) {
  Impl& d = *impl_;
  if (!d.current) throw Error(ErrorKind::Internal, "extract() without a current member");
  const Member& m = *d.current;
  if (m.kind != MemberKind::File) return;
  const MethodFacts* method = memberMethod(m.method, m.headerLevel, m.osId);
  if (!method || method->family == MethodFamily::Directory)
    d.rethrow(Error(ErrorKind::UnknownMethod, "method not supported").withMethod(m.method), &m);
  uint16_t crc;
  try {
    PackedSource packed(d.ahead, m.dataOffset, m.packedSize);
    if (mayBeMacBinary(m)) {
      MacBinaryUnwrapSink unwrap(sink, m.originalSize, fileNameOf(m.path));
      crc = decodeMember(*method, packed, m.originalSize, unwrap);
      unwrap.finish();
    } else {
      crc = decodeMember(*method, packed, m.originalSize, sink);
    }
  } catch (Error& e) {
    // The data lies within the file (next() saw to that), so a decoder
    // running out of it means the data is damaged, not cut off.
    if (e.kind() == ErrorKind::Truncated) d.rethrow(Error(ErrorKind::Corrupt, e.what()), &m);
    d.rethrow(e, &m);
  }
  if (crc != m.crc) {
    char text[64];
    std::snprintf(text, sizeof text, "CRC mismatch (stored %04X, data %04X)", m.crc, crc);
    d.rethrow(Error(ErrorKind::Crc, text), &m);
  }
}

namespace {

void copyRange(ReadAhead& file, uint64_t offset, uint64_t size, Sink& sink) {
  PackedSource bytes(file, offset, size);
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(size, 1u << 20)));
  for (uint64_t left = size; left > 0;) {
    const size_t n = bytes.read(buffer.data(), buffer.size());
    sink.write(buffer.data(), n);
    left -= n;
  }
}

}  // namespace

void ArchiveReader::copyPacked(Sink& sink) {
  Impl& d = *impl_;
  if (!d.current) throw Error(ErrorKind::Internal, "copyPacked() without a current member");
  const Member& m = *d.current;
  try {
    copyRange(d.ahead, m.dataOffset, m.packedSize, sink);
  } catch (const Error& e) {
    d.rethrow(e, &m);
  }
}

void ArchiveReader::copyWhole(Sink& sink) {
  Impl& d = *impl_;
  if (!d.current) throw Error(ErrorKind::Internal, "copyWhole() without a current member");
  const Member& m = *d.current;
  try {
    copyRange(d.ahead, m.headerOffset, m.dataOffset + m.packedSize - m.headerOffset, sink);
  } catch (const Error& e) {
    d.rethrow(e, &m);
  }
}

bool ArchiveReader::canDecode(const std::string& method) {
  return method == kDirectoryMethod || canDecodeMethod(method);
}

}  // namespace lha
