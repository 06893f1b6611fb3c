/*
 * Moves bytes between file descriptors and stream buffers, and cuts input into lines of bounded
 * size. Output gathers in a buffer that overflow(), sync() and close() all empty through drain();
 * input is refilled by underflow(), which read_line() reaches by taking bytes straight from the
 * stream's buffer. Both buffers keep the first errno they meet, and from then on they make no
 * further read or write. reserve_standard_descriptors() has to run before the program opens other
 * files, or one of those could already sit on 0, 1 or 2.
 */
#include "streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "kelvaro/kelvaro.h"

namespace kelvaro::cli {

namespace {

// Counts the characters of a text given a byte at a time, as
// character_count() counts them in the whole text. A character is at most
// four bytes long, so four bytes held back always tell the first one.
class CharacterCounter {
  public:
    void add(char byte) {
        // The shortcut holds only while nothing is held back: otherwise the ASCII byte must queue
        // behind the held ones, whose split into characters is still undecided.
        if (held_ == 0 && static_cast<unsigned char>(byte) < 0x80) {
            ++count_;
            return;
        }
        bytes_[held_++] = byte;
        if (held_ < bytes_.size()) return;
        // Only the first character is certain, as the later ones may continue in bytes to come.
        // Holding E2 82 AC 41, it is three bytes long, so 41 moves to the front and held_ drops to
        // 1.
        const std::size_t first = utf8_characters({bytes_.data(), held_}).front().bytes.size();
        std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(first), bytes_.end(),
                  bytes_.begin());
        held_ -= first;
        ++count_;
    }

    // The count of the whole text.
    [[nodiscard]] std::size_t total() const {
        return count_ + character_count({bytes_.data(), held_});
    }

  private:
    std::array<char, 4> bytes_{};
    std::size_t held_ = 0;
    std::size_t count_ = 0;
};

}  // namespace

FdOutputBuffer::FdOutputBuffer(int fd) : fd_(fd) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool FdOutputBuffer::drain() {
    const char* next = pbase();
    const char* const end = pptr();
    // A short write advances `next` and the loop goes on with the rest; an interrupted one is
    // tried again.
    while (error_ == 0 && next < end) {
        const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(end - next));
        if (n > 0)
            next += n;
        else if (n < 0 && errno != EINTR)
            error_ = errno;
    }
    // What could not be written is dropped: the stream has failed for good.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    // An eof argument asks only for a flush. Otherwise drain() has just emptied the buffer, so
    // there is room for `c`.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int FdOutputBuffer::sync() {
    return drain() ? 0 : -1;
}

bool FdOutputBuffer::close() {
    drain();
    if (fd_ >= 0) {
        // An earlier write error takes precedence over one from closing. Setting fd_ to -1 lets a
        // second call return the same result without closing again.
        if (::close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
        fd_ = -1;
    }
    return error_ == 0;
}

FdInputBuffer::FdInputBuffer(int fd) : fd_(fd) {
    setg(buffer_.data(), buffer_.data(), buffer_.data());
}

FdInputBuffer::int_type FdInputBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // A failed read is final, but an end of input is not recorded, so a later call reads again.
    if (error_ != 0) return traits_type::eof();
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n > 0) {
            setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
            return traits_type::to_int_type(*gptr());
        }
        if (n == 0) return traits_type::eof();
        if (errno != EINTR) {
            error_ = errno;
            return traits_type::eof();
        }
    }
}

void reserve_standard_descriptors() {
    // Going upwards matters: the descriptors below `fd` are already taken when it is opened.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free descriptor, which is `fd`.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) ::close(opened);
    }
}

std::optional<InputLine> read_line(std::istream& in, std::size_t limit) {
    std::streambuf* const buffer = in.rdbuf();
    using Traits = std::streambuf::traits_type;
    InputLine line;
    CharacterCounter characters;
    bool any = false;
    for (;;) {
        const auto c = buffer->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            in.setstate(std::ios::eofbit);
            // A final line without "\n" is still returned; the end is reported by the next call.
            if (!any) return std::nullopt;
            break;
        }
        any = true;
        const char ch = Traits::to_char_type(c);
        if (ch == '\n') break;
        characters.add(ch);
        if (line.text.size() < limit)
            line.text += ch;
        else
            ++line.dropped;
    }
    line.characters = characters.total();
    return line;
}

void skip_byte_order_mark(InputLine& line) {
    if (!line.text.starts_with(BYTE_ORDER_MARK)) return;
    line.text.erase(0, BYTE_ORDER_MARK.size());
    // The mark is three bytes of text but a single character.
    --line.characters;
}

}  // namespace kelvaro::cli
