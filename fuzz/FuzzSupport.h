#pragma once
// Shared set-up of the fuzz targets: one application object for the whole
// run (timers and settings need it), a private folder for files, a reader
// over the fuzz input, the entry points (TW_FUZZ_TARGET) and a check that
// aborts (so libFuzzer records the input) when a property of the program
// does not hold.
#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace twfuzz {

inline void InitApp(int* argc, char*** argv) {
    static QCoreApplication* app = nullptr;
    if (!app) {
        // Qt keeps the argument references for the life of the application.
        static int args = 1;
        static char name[] = "fuzz";
        static char* argvCopy[] = {name, nullptr};
        (void)argc;
        (void)argv;
        app = new QCoreApplication(args, argvCopy);
    }
}

inline const QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// A file or folder of that name in Folder().
inline QString InFolder(const char* name) { return Folder().path() + QLatin1Char('/') + QLatin1String(name); }

// Takes the input front to back; past the end every read gives 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    const char* rest() const { return reinterpret_cast<const char*>(data_ + at_); }
    std::size_t restSize() const { return size_ - at_; }
    std::size_t size() const { return size_; }  // the whole input
    void skip(std::size_t n) { at_ = n > size_ - at_ ? size_ : at_ + n; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace twfuzz

// The entry points of a target: the application set up once, then the body
// that follows the macro for every input, reading it through `in`:
//     TW_FUZZ_TARGET(in) { const std::uint8_t mode = in.byte(); ... }
#define TW_FUZZ_TARGET(in)                                                               \
    static void TwFuzzOneInput(twfuzz::Input& in);                                       \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {                       \
        twfuzz::InitApp(argc, argv);                                                     \
        return 0;                                                                        \
    }                                                                                    \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        twfuzz::Input input(data, size);                                                 \
        TwFuzzOneInput(input);                                                           \
        return 0;                                                                        \
    }                                                                                    \
    static void TwFuzzOneInput(twfuzz::Input& in)

#define TW_FUZZ_CHECK(cond)                                                               \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)
