/*
 * Draws a count over itself on one terminal line. Update decides from the clock whether to draw
 * and remembers when and how wide it drew; Finish erases the line and turns the object off for
 * good. The destructor calls Finish, so an early return also leaves a clean line.
 */
#include "progress_line.h"

#include "platform/files/file_status.h"

namespace ctxmgr::cli {

ProgressLine::ProgressLine(std::string what, std::string unit, std::FILE* stream, bool shown,
                           Clock clock)
    : what_(std::move(what)),
      unit_(std::move(unit)),
      stream_(stream),
      shown_(shown),
      clock_(std::move(clock)),
      start_(clock_()) {}

ProgressLine::ProgressLine(std::string what, std::string unit, const Invocation& invocation,
                           Clock clock)
    : ProgressLine(std::move(what), std::move(unit), stderr,
                   !invocation.Has("quiet") && files::IsTerminal(stderr), std::move(clock)) {}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Update(std::uint64_t done, std::uint64_t total) {
  if (!shown_) return;
  const auto now = clock_();
  if (now - start_ < kDelay) return;
  // A known total that is reached skips the wait, so the final count shows even 1 ms after the
  // last redraw. With an unknown total each redraw waits.
  if (drawn_ && now - drawn_at_ < kRedraw && (total == 0 || done < total)) return;
  std::string line = what_;
  line += ": ";
  line += std::to_string(done);
  if (total != 0) {
    line += " of ";
    line += std::to_string(total);
  }
  line += ' ';
  line += unit_;
  // Measured before padding: 27 characters after a line of 34 get 7 blanks.
  const std::size_t width = line.size();
  // A shorter line than the last one blanks what the last one left.
  if (width < width_) line.append(width_ - width, ' ');
  width_ = std::max(width_, width);
  std::fputc('\r', stream_);
  std::fwrite(line.data(), 1, line.size(), stream_);
  // The line has no newline, so a buffered stream could hold it back.
  std::fflush(stream_);
  drawn_ = true;
  drawn_at_ = now;
}

void ProgressLine::Finish() {
  if (drawn_) {
    std::fputs("\r\x1b[K", stream_);
    std::fflush(stream_);
  }
  drawn_ = false;
  shown_ = false;
}

ProgressCallback ProgressLine::Callback() {
  return [this](std::uint64_t done, std::uint64_t total) { Update(done, total); };
}

}  // namespace ctxmgr::cli
