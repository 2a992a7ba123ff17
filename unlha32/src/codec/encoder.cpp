// The -lh5-/-lh6-/-lh7- compressor's driver: streams a member through in
// fixed-size segments and codes each segment on a worker thread, from the
// parse to its finished blocks; the calling thread reads, keeps the CRC-16,
// joins the segments' bits in order and writes.
//
// Each segment is copied behind the last dictionary's worth of the bytes
// before it, so its matches reach back exactly as far as in a one-piece
// parse; what the segmentation costs is the few matches that would have run
// across a join, and a block end at each join. Segments are fixed in size,
// so the output does not depend on the number of threads.
//
// Memory is a ring of 2 x threads segments (history, data, coded bits) and
// one coder per thread, whatever the input's size. The caller's Source and
// Sink are used from the calling thread only.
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

#include "base/thread_group.h"
#include "codec/best_coder.h"
#include "codec/bit_writer.h"
#include "codec/block_planner.h"
#include "codec/lz_parser.h"
#include "codec/match_finder.h"
#include "format/crc16.h"
#include "format/methods.h"

namespace lha {

namespace {

// Calls running at once share their thread budget: a caller that packs
// several members at the same time (one per thread) gets one thread per
// member, a single member gets all of them.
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

// Bytes of input per segment, the unit a worker codes from start to end:
// parsed, cut into blocks and written. Blocks never cross a segment's end,
// so a segment must be large enough that a block's tables stay a small
// part of it, and small enough that one large file keeps every thread
// busy. The history a segment re-inserts (one dictionary) is cheap beside
// that.
constexpr uint32_t kSegmentBytes = uint32_t{256} << 10;

// Codes per chunk of the block planner: the grain of a block end.
constexpr unsigned kPlannerChunk = 2048;

lh::PositionTable positionTable(unsigned dictionaryBits) {
  const MethodFacts& method = *staticHuffmanMethod(dictionaryBits);
  return {method.positionSymbols, method.positionBits};
}

struct Segment {
  std::vector<uint8_t> buf;  // history, data, MatchFinder::kPadding zero bytes
  uint32_t start = 0;        // where the data begins (= history length)
  uint32_t end = 0;          // where it ends
  BitWriter bits;            // the segment's blocks
  bool ready = false;
};

// What one thread needs to code segments: a parser, a block planner and
// room for the codes of one segment; or, in the best mode, its own coder.
class SegmentCoder {
 public:
  SegmentCoder(unsigned dictionaryBits, bool best)
      : table_(positionTable(dictionaryBits)),
        parser_(best ? nullptr : makeParser(dictionaryBits)),
        planner_(table_, kPlannerChunk),
        best_(best ? std::make_unique<BestCoder>(dictionaryBits, table_) : nullptr),
        dictionaryBits_(dictionaryBits) {}

  bool codes(unsigned dictionaryBits, bool best) const {
    return dictionaryBits == dictionaryBits_ && best == (best_ != nullptr);
  }

  void code(Segment& s) {
    if (best_) {
      s.bits.clear();
      best_->code(s.buf.data(), s.start, s.end, s.bits);
      return;
    }
    if (codes_.size() < s.end - s.start) codes_.resize(s.end - s.start);
    const size_t count = parser_->parse(s.buf.data(), s.start, s.end, codes_.data());
    s.bits.clear();
    uint32_t begin = 0;
    const std::vector<uint32_t>& ends = planner_.plan(codes_.data(), count);
    for (size_t k = 0; k < ends.size(); ++k) {
      const uint32_t* counts = planner_.blockCounts(k);
      writeBlock(table_, codes_.data() + begin, ends[k] - begin, counts, counts + lh::kNC, s.bits);
      begin = ends[k];
    }
  }

 private:
  const lh::PositionTable table_;
  std::unique_ptr<LzParser> parser_;
  BlockPlanner planner_;
  std::unique_ptr<BestCoder> best_;
  const unsigned dictionaryBits_;
  std::vector<LzCode> codes_;  // grows to the largest segment coded
};

// The calling thread's coder, kept from one call to the next: setting one up
// (match-finder tables, parse buffers) costs more than packing a small file.
SegmentCoder& callerCoder(unsigned dictionaryBits, bool best) {
  thread_local std::unique_ptr<SegmentCoder> coder;
  if (!coder || !coder->codes(dictionaryBits, best)) coder = std::make_unique<SegmentCoder>(dictionaryBits, best);
  return *coder;
}

// Worker threads that code submitted segments, each with its own coder.
class SegmentPool {
 public:
  // Throws Error(NoThread) when the system gives too few threads.
  SegmentPool(unsigned threads, unsigned dictionaryBits, bool best) {
    try {
      for (unsigned i = 0; i < threads; ++i)
        workers_.start([this, dictionaryBits, best] { run(dictionaryBits, best); });
    } catch (...) {
      stop();  // those started wait for work that never comes
      throw;
    }
  }

  ~SegmentPool() { stop(); }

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
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    workers_.join();
  }

  void run(unsigned dictionaryBits, bool best) {
    std::unique_ptr<SegmentCoder> coder;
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
        if (!coder) coder = std::make_unique<SegmentCoder>(dictionaryBits, best);
        coder->code(*s);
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
  ThreadGroup workers_;
};

class StreamEncoder {
 public:
  StreamEncoder(unsigned dictionaryBits, bool best, Source& in, Sink& out, uint64_t giveUpAt, unsigned threads)
      : dictionaryBits_(dictionaryBits),
        best_(best),
        history_(uint32_t{1} << dictionaryBits),
        threads_(threads),
        in_(in),
        out_(out),
        giveUpAt_(giveUpAt),
        ring_(threads > 1 ? 2 * threads : 1) {}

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
          pool_ = std::make_unique<SegmentPool>(threads_, dictionaryBits_, best_);
          pool_->submit(ring_[0]);
        }
        pool_->submit(s);
      }
    }
    if (next == 1 && ring_.size() > 1) code(ring_[0]);
    for (; oldest < next; ++oldest)
      if (!finishSegment(ring_[oldest % ring_.size()])) return gaveUp();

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
    // The buffer starts at the size the input is expected to have and
    // grows (up to a segment) only if more comes: a small file costs no
    // more than its own size.
    const auto room = [&] { return s.buf.size() - history - MatchFinder::kPadding; };
    const size_t first = static_cast<size_t>(std::clamp<uint64_t>(giveUpAt_, 4096, kSegmentBytes));
    if (s.buf.size() < history + first + MatchFinder::kPadding) s.buf.resize(history + first + MatchFinder::kPadding);
    if (history != 0) std::memmove(s.buf.data(), prev->buf.data() + prev->end - history, history);
    size_t got = 0;
    while (got < kSegmentBytes) {
      if (got == room()) s.buf.resize(history + std::min<size_t>(kSegmentBytes, 2 * got) + MatchFinder::kPadding);
      const size_t n = in_.read(s.buf.data() + history + got, room() - got);
      if (n == 0) break;
      got += n;
    }
    uint8_t* data = s.buf.data() + history;
    std::memset(data + got, 0, MatchFinder::kPadding);
    crc_ = crc16Update(crc_, data, got);
    result_.originalSize += got;
    s.start = history;
    s.end = history + static_cast<uint32_t>(got);
    return got != 0;
  }

  void code(Segment& s) {
    callerCoder(dictionaryBits_, best_).code(s);
    s.ready = true;
  }

  // Waits for a segment's blocks and joins them to the stream. False once
  // the packed size reaches giveUpAt.
  bool finishSegment(Segment& s) {
    if (pool_) pool_->wait(s);
    stream_.append(s.bits);
    if (written_ + (stream_.bitCount() + 7) / 8 >= giveUpAt_) return false;
    if (stream_.size() >= kSinkChunk) drain();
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
  const bool best_;
  const uint32_t history_;
  const unsigned threads_;
  Source& in_;
  Sink& out_;
  const uint64_t giveUpAt_;
  std::vector<Segment> ring_;
  // Destroyed before ring_ (declared after it): stops the workers first.
  std::unique_ptr<SegmentPool> pool_;
  BitWriter stream_;
  uint64_t written_ = 0;
  uint16_t crc_ = 0;
  EncodeResult result_;
};

}  // namespace

unsigned machineThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

EncodeResult encodeLh(int dictionaryBits, Source& in, Sink& out, uint64_t giveUpAt, unsigned threads, bool best) {
  if (dictionaryBits < 0 || !staticHuffmanMethod(static_cast<unsigned>(dictionaryBits)))
    throw std::invalid_argument("encodeLh: unsupported dictionary size");
  const RunningEncoder running;
  const unsigned budget = threads != 0 ? threads : machineThreads();
  const unsigned share = std::max(1u, budget / running.count());
  return StreamEncoder(static_cast<unsigned>(dictionaryBits), best, in, out, giveUpAt, share).run();
}

}  // namespace lha
