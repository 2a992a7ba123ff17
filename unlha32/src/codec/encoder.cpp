// The -lh5-/-lh6-/-lh7- compressor's driver: streams a member through in
// fixed-size segments, parses them into LZ codes on worker threads, and
// groups the codes into static-Huffman blocks here, in order.
//
// Each segment is copied behind the last dictionary's worth of the bytes
// before it, so its matches reach back exactly as far as in a one-piece
// parse, and since blocks are formed over the joined codes, block ends fall
// where they would anyway: the segmentation costs only the few matches that
// would have run across a join. It does not depend on the number of
// threads, so neither does the output.
//
// Memory is a ring of 2 x threads segments (history, data, codes) and one
// parser per thread, whatever the input's size. The caller's Source and Sink
// are used from the calling thread only: reading, the CRC-16, block coding
// and writing happen here; the workers only parse.
#include "codec/encoder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "codec/bit_writer.h"
#include "codec/lz_parser.h"
#include "codec/match_finder.h"
#include "format/crc16.h"
#include "format/methods.h"

namespace lha {

namespace {

// Parsing threads that all the compressions running at once share by
// default: a caller that packs several members at the same time (one per
// thread) gets one thread per member, a single member gets all of them.
constexpr unsigned kDefaultThreads = 2;
std::atomic<unsigned> runningEncoders{0};

class RunningEncoder {
 public:
  RunningEncoder() : count_(++runningEncoders) {}
  ~RunningEncoder() { --runningEncoders; }
  RunningEncoder(const RunningEncoder&) = delete;
  RunningEncoder& operator=(const RunningEncoder&) = delete;
  // Including this one.
  unsigned count() const { return count_; }

 private:
  unsigned count_;
};

constexpr size_t kSinkChunk = size_t{1} << 20;
// Codes per block: the most the count field allows. Larger blocks spend
// less on tables, and the corpus of typical files gains nothing from
// shorter ones.
constexpr unsigned kBlockCodes = lh::kMaxBlockCodes;

// Small enough that a file of a hundred KiB keeps two threads busy, large
// enough that the history each segment re-reads, and for near-optimal
// parsing the costs it relearns, stay in the noise (a 64 KiB history is
// only inserted, not searched). Fixed per method, so the output depends on
// the input alone.
lh::PositionTable positionTable(unsigned dictionaryBits) {
  const MethodFacts& method = *staticHuffmanMethod(dictionaryBits);
  return {method.positionSymbols, method.positionBits};
}

uint32_t segmentBytes(unsigned dictionaryBits) {
  return dictionaryBits <= 13 ? uint32_t{32} << 10 : uint32_t{64} << 10;
}

struct Segment {
  std::vector<uint8_t> buf;  // history, data, MatchFinder::kPadding zero bytes
  uint32_t start = 0;        // where the data begins (= history length)
  uint32_t end = 0;          // where it ends
  std::vector<LzCode> codes;  // room for one per data byte; the first `count` are used
  size_t count = 0;
  bool ready = false;
};

void parseSegment(LzParser& parser, Segment& s) {
  s.count = parser.parse(s.buf.data(), s.start, s.end, s.codes.data());
}

// Worker threads that parse submitted segments, each with its own parser.
class SegmentPool {
 public:
  SegmentPool(unsigned threads, unsigned dictionaryBits) {
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this, dictionaryBits] { run(dictionaryBits); });
  }

  ~SegmentPool() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (auto& w : workers_) w.join();
  }

  void submit(Segment& s) {
    {
      std::lock_guard lock(mutex_);
      s.ready = false;
      queue_.push_back(&s);
    }
    work_.notify_one();
  }

  // Blocks until `s` is coded; rethrows what a worker threw.
  void wait(Segment& s) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return s.ready || error_; });
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void run(unsigned dictionaryBits) {
    std::unique_ptr<LzParser> parser;
    for (;;) {
      Segment* s;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        s = queue_.front();
        queue_.pop_front();
      }
      try {
        if (!parser) parser = makeParser(dictionaryBits);
        parseSegment(*parser, *s);
        std::lock_guard lock(mutex_);
        s->ready = true;
      } catch (...) {
        std::lock_guard lock(mutex_);
        error_ = std::current_exception();
      }
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<Segment*> queue_;
  bool stop_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> workers_;
};

class StreamEncoder {
 public:
  StreamEncoder(unsigned dictionaryBits, Source& in, Sink& out, uint64_t giveUpAt, unsigned threads)
      : dictionaryBits_(dictionaryBits),
        table_(positionTable(dictionaryBits)),
        history_(uint32_t{1} << dictionaryBits),
        segmentBytes_(segmentBytes(dictionaryBits)),
        threads_(threads),
        in_(in),
        out_(out),
        giveUpAt_(giveUpAt),
        ring_(threads > 1 ? 2 * threads : 1) {
    pending_.reserve(kBlockCodes);
  }

  EncodeResult run() {
    size_t next = 0;
    size_t oldest = 0;  // first segment read but not yet written
    const Segment* prev = nullptr;
    for (;; ++next) {
      Segment& s = ring_[next % ring_.size()];
      if (oldest < next && &s == &ring_[oldest % ring_.size()]) {
        // The ring is full: the oldest segment must be written before its
        // slot takes new data.
        if (!finishSegment(s)) return gaveUp();
        ++oldest;
      }
      if (!fill(s, prev)) break;
      prev = &s;
      if (ring_.size() == 1) {
        code(s);
        if (!finishSegment(s)) return gaveUp();
        ++oldest;
      } else if (next == 0) {
        // Held back: if the input ends here, it is coded on this thread
        // and no worker is started.
      } else {
        if (!pool_) {
          pool_ = std::make_unique<SegmentPool>(threads_, dictionaryBits_);
          pool_->submit(ring_[0]);
        }
        pool_->submit(s);
      }
    }
    if (next == 1 && ring_.size() > 1) code(ring_[0]);
    for (; oldest < next; ++oldest)
      if (!finishSegment(ring_[oldest % ring_.size()])) return gaveUp();

    if (!pending_.empty()) {
      writeBlock(table_, pending_.data(), static_cast<unsigned>(pending_.size()), stream_);
      pending_.clear();
    }
    stream_.alignToByte();
    if (written_ + stream_.size() >= giveUpAt_) return gaveUp();
    drain();
    result_.packedSize = written_;
    result_.crc = crc_;
    return result_;
  }

 private:
  // Reads the next segment's data behind the last dictionary of the
  // previous one. False when the input has ended.
  bool fill(Segment& s, const Segment* prev) {
    const uint32_t history = prev ? std::min(history_, prev->end) : 0;
    if (s.buf.empty()) {
      s.buf.resize(size_t{history_} + segmentBytes_ + MatchFinder::kPadding);
      s.codes.resize(segmentBytes_);
    }
    if (history != 0) std::memmove(s.buf.data(), prev->buf.data() + prev->end - history, history);
    uint8_t* data = s.buf.data() + history;
    size_t got = 0;
    while (got < segmentBytes_) {
      const size_t n = in_.read(data + got, segmentBytes_ - got);
      if (n == 0) break;
      got += n;
    }
    std::memset(data + got, 0, MatchFinder::kPadding);
    crc_ = crc16Update(crc_, data, got);
    result_.originalSize += got;
    s.start = history;
    s.end = history + static_cast<uint32_t>(got);
    return got != 0;
  }

  void code(Segment& s) {
    if (!localParser_) localParser_ = makeParser(dictionaryBits_);
    parseSegment(*localParser_, s);
    s.ready = true;
  }

  // Waits for a segment's codes and adds them to the blocks, writing each
  // block that fills up. False once the packed size reaches giveUpAt.
  bool finishSegment(Segment& s) {
    if (pool_) pool_->wait(s);
    const LzCode* codes = s.codes.data();
    size_t left = s.count;
    while (left != 0) {
      const size_t n = std::min(left, kBlockCodes - pending_.size());
      pending_.insert(pending_.end(), codes, codes + n);
      codes += n;
      left -= n;
      if (pending_.size() == kBlockCodes) {
        writeBlock(table_, pending_.data(), kBlockCodes, stream_);
        pending_.clear();
        if (written_ + (stream_.bitCount() + 7) / 8 >= giveUpAt_) return false;
        if (stream_.size() >= kSinkChunk) drain();
      }
    }
    return true;
  }

  void drain() {
    stream_.drain([&](const uint8_t* data, size_t size) {
      if (size != 0) out_.write(data, size);
      written_ += size;
    });
  }

  EncodeResult gaveUp() {
    result_.packedSize = written_;
    result_.crc = crc_;
    result_.shrank = false;
    return result_;
  }

  const unsigned dictionaryBits_;
  const lh::PositionTable table_;
  const uint32_t history_;
  const uint32_t segmentBytes_;
  const unsigned threads_;
  Source& in_;
  Sink& out_;
  const uint64_t giveUpAt_;
  std::vector<Segment> ring_;
  // Destroyed before ring_ (declared after it): stops the workers first.
  std::unique_ptr<SegmentPool> pool_;
  std::unique_ptr<LzParser> localParser_;
  std::vector<LzCode> pending_;  // codes of the block being gathered
  BitWriter stream_;
  uint64_t written_ = 0;
  uint16_t crc_ = 0;
  EncodeResult result_;
};

}  // namespace

EncodeResult encodeLh(int dictionaryBits, Source& in, Sink& out, uint64_t giveUpAt, unsigned threads) {
  if (dictionaryBits < 0 || !staticHuffmanMethod(static_cast<unsigned>(dictionaryBits)))
    throw std::invalid_argument("encodeLh: unsupported dictionary size");
  const RunningEncoder running;
  if (threads == 0) {
    const unsigned budget = std::clamp(std::thread::hardware_concurrency(), 1u, kDefaultThreads);
    threads = std::max(1u, budget / running.count());
  }
  return StreamEncoder(static_cast<unsigned>(dictionaryBits), in, out, giveUpAt, threads).run();
}

}  // namespace lha
