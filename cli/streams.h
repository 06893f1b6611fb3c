// The standard streams of kelvaro-cli: buffers on the file descriptors that
// remember the first failed read or write (so that a full disk, a closed
// pipe or a directory given as input is reported, never taken for success),
// and line reading that keeps at most a bounded part of a line.
#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

namespace kelvaro::cli {

// Output to a file descriptor through a buffer. After the first failed
// write every later one fails at once, so a writer stops at the first.
class FdOutputBuffer : public std::streambuf {
  public:
    explicit FdOutputBuffer(int fd);
    FdOutputBuffer(const FdOutputBuffer&) = delete;
    FdOutputBuffer& operator=(const FdOutputBuffer&) = delete;

    // Writes what is buffered and closes the descriptor; false when either
    // fails (or an earlier write did).
    bool close();
    // The errno of the first failed write or close, or 0.
    [[nodiscard]] int error() const { return error_; }

  protected:
    int_type overflow(int_type c) override;
    int sync() override;

  private:
    bool drain();

    int fd_;
    int error_ = 0;
    std::array<char, 65536> buffer_{};
};

// Input from a file descriptor through a buffer; a failed read ends the
// input and is remembered.
class FdInputBuffer : public std::streambuf {
  public:
    explicit FdInputBuffer(int fd);
    FdInputBuffer(const FdInputBuffer&) = delete;
    FdInputBuffer& operator=(const FdInputBuffer&) = delete;

    // The errno of the first failed read, or 0.
    [[nodiscard]] int error() const { return error_; }

  protected:
    int_type underflow() override;

  private:
    int fd_;
    int error_ = 0;
    std::array<char, 65536> buffer_{};
};

// Makes sure descriptors 0, 1 and 2 are open, so that no file the program
// opens takes their place: a closed one is replaced by /dev/null opened the
// wrong way round (write-only for input, read-only for output), on which
// every read or write fails with EBADF, as it would on the closed one.
void reserve_standard_descriptors();

struct InputLine {
    std::string text;         // the line without its "\n", at most the limit
    std::size_t dropped = 0;  // bytes beyond the limit, skipped unread
    // The characters of the whole line, read as UTF-8 as character_count()
    // reads a text: what a message about its length says.
    std::size_t characters = 0;
    [[nodiscard]] std::size_t length() const { return text.size() + dropped; }
};

// The next line of `in` (a last line without "\n" too), keeping at most
// `limit` bytes of it; nothing at the end of the input.
[[nodiscard]] std::optional<InputLine> read_line(std::istream& in, std::size_t limit);

// The UTF-8 byte-order mark that some editors write at the start of a file.
inline constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Drops a byte-order mark from the start of `line`, the first line of an
// input: it marks the encoding and is no part of the text.
void skip_byte_order_mark(InputLine& line);

}  // namespace kelvaro::cli
