#include "console.hpp"

#include "platform/console.hpp"

#include <atomic>
#include <charconv>
#include <cstring>

namespace zhid {

namespace {

// The sink and its context change together. A line reads them without a lock: a sequence
// number, odd while a change is under way, tells it to read again; changes take a spin
// lock, which needs none of the C++ runtime's thread support.
class SinkSlot {
 public:
  void set(ZHidConsoleSink sink, void* context) {
    while (busy_.test_and_set(std::memory_order_acquire)) {
    }
    const unsigned before = sequence_.load(std::memory_order_relaxed);
    sequence_.store(before + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    sink_.store(sink, std::memory_order_relaxed);
    context_.store(context, std::memory_order_relaxed);
    sequence_.store(before + 2, std::memory_order_release);
    busy_.clear(std::memory_order_release);
  }
  ZHidConsoleSink get(void*& context) const {
    for (;;) {
      const unsigned before = sequence_.load(std::memory_order_acquire);
      if (before & 1) continue;
      const ZHidConsoleSink sink = sink_.load(std::memory_order_relaxed);
      context = context_.load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (sequence_.load(std::memory_order_relaxed) == before) return sink;
    }
  }

 private:
  std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
  std::atomic<unsigned> sequence_{0};
  std::atomic<ZHidConsoleSink> sink_{nullptr};
  std::atomic<void*> context_{nullptr};
};

SinkSlot theSink;

}  // namespace

void setSink(ZHidConsoleSink sink, void* context) { theSink.set(sink, context); }

Line& Line::operator<<(std::string_view text) {
  if (cut_) return *this;
  if (spill_.empty() && size_ + text.size() + 2 <= inlineSize) {  // room for "\n" and a terminator
    std::memcpy(inline_ + size_, text.data(), text.size());
    size_ += text.size();
    return *this;
  }
  try {
    const std::size_t kept = spill_.empty() ? size_ : spill_.size();
    spill_.reserve(kept + text.size() + 2);  // end() then appends without reallocating
    if (spill_.empty()) spill_.assign(inline_, size_);
    spill_.append(text.data(), text.size());
  } catch (...) {
    cut_ = true;
  }
  return *this;
}

// As the stream would write an unsigned number: its base, and its showbase and uppercase.
Line& Line::number(std::uint32_t value) {
  const std::ios::fmtflags flags = console().flags();
  const std::ios::fmtflags base = flags & std::ios::basefield;
  const int radix = base == std::ios::hex ? 16 : base == std::ios::oct ? 8 : 10;
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, value, radix).ptr;
  const bool upper = (flags & std::ios::uppercase) != 0;
  if (radix == 16 && upper)
    for (char* c = digits; c != end; ++c)
      if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
  if ((flags & std::ios::showbase) && value != 0) {
    if (radix == 16) *this << (upper ? "0X" : "0x");
    if (radix == 8) *this << "0";
  }
  return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
}

void Line::end() {
  char* text = inline_;
  std::size_t length = size_;
  if (!spill_.empty()) {
    spill_.push_back('\n');  // the line end and a terminator, in the room reserved
    spill_.push_back('\0');
    text = spill_.data();
    length = spill_.size() - 2;
  } else {
    inline_[size_] = '\n';
    inline_[size_ + 1] = '\0';
  }
  void* context = nullptr;
  if (ZHidConsoleSink sink = theSink.get(context)) {
    text[length] = '\0';  // the sink gets the text without its line end
    sink(text, static_cast<std::uint32_t>(length), context);
    return;
  }
  platform::writeConsole(text, length + 1);
}

void printEndedLine(const char* line, std::size_t length) {
  void* context = nullptr;
  if (theSink.get(context) != nullptr) {
    Line().operator<<(std::string_view(line, length - 1)).end();
    return;
  }
  platform::writeConsole(line, length);
}

}  // namespace zhid
