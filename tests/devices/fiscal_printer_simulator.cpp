// A fiscal printer on a serial port, for the tests and benchmarks of the fiscal printer link.
//
//   fiscal_printer_simulator PORT LOG [--noise] [ANSWER ...]
//
// --noise sends a few junk bytes at once, before any frame (a printer just switched on), which the
// program must throw away when it opens the port.
// Reads frames (STX, SEQ, MODE, LEN low, LEN high, DATA, BCC, ETX) from PORT and answers the n-th
// frame as the n-th ANSWER says (after the list: ack):
//   ack          ACK 0x06, status 0 (accepted)
//   status:N     ACK 0x06, status N (refused when N is not 0)
//   nak:N        NAK 0x15, error N
//   silence      nothing
//   short        ACK alone, without the status byte
//   garbage      two bytes that are no answer ("AB")
//   delay:MS     waits MS milliseconds, then ack
//   hangup       exits at once without answering (the test then pulls the line)
// Every frame is checked on its own terms, not with the program's code: the bytes between the
// header and ETX must be exactly LEN data bytes and the BCC, the BCC must be the XOR of SEQ, MODE,
// both LEN bytes and the data, and the last byte ETX. LOG gets one line per frame,
// "FRAME <hex bytes>", or "ERROR <what>" for a frame that breaks the rules, and "STRAY <hex>" for
// bytes outside a frame. The log is written before the answer, so it is complete once the sender
// has its answer.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

FILE* logFile = nullptr;

std::string hexOf(const std::vector<unsigned char>& bytes)
{
    std::string s;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", bytes[i]);
        s += buf;
    }
    return s;
}

void logLine(const std::string& line)
{
    std::fprintf(logFile, "%s\n", line.c_str());
    std::fflush(logFile);
}

// One byte within `timeoutMs`; -1 on time-out, -2 when the line is gone.
int readByte(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return -1;
        if (ready < 0 || !(p.revents & POLLIN))
            return -2;
        unsigned char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 1)
            return c;
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        return -2;
    }
}

void answer(int fd, const unsigned char* bytes, size_t size)
{
    if (::write(fd, bytes, size) != ssize_t(size))
        logLine("ERROR answer not written");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PORT LOG [--noise] [ANSWER ...]\n", argv[0]);
        return 2;
    }
    logFile = std::fopen(argv[2], "a");
    if (!logFile)
        return 2;
    const int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    int firstAnswer = 3;
    if (argc > 3 && std::string(argv[3]) == "--noise") {
        const unsigned char junk[] = {0x55, 0xAA, 0x06, 0x00, 0x15};
        answer(fd, junk, sizeof junk);
        firstAnswer = 4;
    }
    logLine("READY");

    const std::vector<std::string> answers(argv + firstAnswer, argv + argc);
    size_t frameNo = 0;
    for (;;) {
        const int first = readByte(fd, 60 * 60 * 1000);
        if (first == -2)
            return 0; // the line went away
        if (first < 0)
            continue;
        if (first != 0x02) {
            logLine("STRAY " + hexOf({static_cast<unsigned char>(first)}));
            continue;
        }
        std::vector<unsigned char> frame{0x02};
        // Bytes of one frame follow each other at once: a gap of half a second breaks the frame.
        bool complete = true;
        auto take = [&](size_t count) {
            for (size_t i = 0; i < count && complete; ++i) {
                const int c = readByte(fd, 500);
                if (c < 0)
                    complete = false;
                else
                    frame.push_back(static_cast<unsigned char>(c));
            }
        };
        take(4);
        size_t length = 0;
        if (complete) {
            length = size_t(frame[3]) | (size_t(frame[4]) << 8);
            take(length + 2);
        }
        if (!complete) {
            logLine("ERROR incomplete frame " + hexOf(frame));
            continue;
        }
        unsigned char bcc = 0;
        for (size_t i = 1; i < 5 + length; ++i)
            bcc ^= frame[i];
        std::string error;
        if (frame[5 + length] != bcc)
            error = "ERROR bcc ";
        else if (frame[6 + length] != 0x03)
            error = "ERROR no ETX after LEN data bytes ";
        logLine((error.empty() ? "FRAME " : error) + hexOf(frame));

        const std::string how = frameNo < answers.size() ? answers[frameNo] : "ack";
        ++frameNo;
        // Nothing may follow the frame before it is answered.
        for (int extra; (extra = readByte(fd, 0)) >= 0;)
            logLine("STRAY " + hexOf({static_cast<unsigned char>(extra)}));
        const unsigned char ack[] = {0x06, 0x00};
        if (how == "ack") {
            answer(fd, ack, 2);
        } else if (how.rfind("status:", 0) == 0) {
            const unsigned char a[] = {0x06, static_cast<unsigned char>(std::atoi(how.c_str() + 7))};
            answer(fd, a, 2);
        } else if (how.rfind("nak:", 0) == 0) {
            const unsigned char a[] = {0x15, static_cast<unsigned char>(std::atoi(how.c_str() + 4))};
            answer(fd, a, 2);
        } else if (how == "short") {
            answer(fd, ack, 1);
        } else if (how == "garbage") {
            const unsigned char a[] = {'A', 'B'};
            answer(fd, a, 2);
        } else if (how.rfind("delay:", 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(how.c_str() + 6)));
            answer(fd, ack, 2);
        } else if (how == "hangup") {
            logLine("HANGUP");
            ::close(fd);
            return 0;
        } // silence: nothing
    }
}
