// A stand-in for a collector's transfer command in the tests of the collector import: what it does
// is chosen by its first argument. It works in its current folder (the program's working folder).
//
//   odczyty PLIK      copies PLIK to kolektor_import.txt, then writes kolektor_koniec.txt, exits 0
//   blad N            writes a line to its output and exits with code N, leaving no marker
//   czekaj            writes its process id to fake_collector.pid and sleeps until it is ended
//   potomek           starts a child that does "czekaj" (its id in fake_collector_potomek.pid),
//                     writes its own id to fake_collector.pid and sleeps
//   bez-znacznika     writes kolektor_import.txt ("A,1") and exits 0 without a marker
//   argumenty PLIK    writes its arguments, one per line, to PLIK, then the marker and exits 0

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

void writeFile(const char* name, const std::string& content)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << content;
}

void writePid(const char* name)
{
    writeFile(name, std::to_string(::getpid()));
}

[[noreturn]] void sleepForever()
{
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "odczyty" && argc > 2) {
        std::ifstream in(argv[2], std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        writeFile("kolektor_import.txt", content);
        writeFile("kolektor_koniec.txt", "");
        return 0;
    }
    if (mode == "blad" && argc > 2) {
        std::printf("brak połączenia z kolektorem\n");
        return std::atoi(argv[2]);
    }
    if (mode == "czekaj") {
        writePid("fake_collector.pid");
        sleepForever();
    }
    if (mode == "potomek") {
        const pid_t child = ::fork();
        if (child == 0) {
            writePid("fake_collector_potomek.pid");
            sleepForever();
        }
        writePid("fake_collector.pid");
        sleepForever();
    }
    if (mode == "bez-znacznika") {
        writeFile("kolektor_import.txt", "A,1\r\n");
        return 0;
    }
    if (mode == "argumenty" && argc > 2) {
        std::string lines;
        for (int i = 1; i < argc; ++i)
            lines += std::string(argv[i]) + "\n";
        writeFile(argv[2], lines);
        writeFile("kolektor_koniec.txt", "");
        return 0;
    }
    std::fprintf(stderr, "fake_collector: nieznany tryb\n");
    return 64;
}
