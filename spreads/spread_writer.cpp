// Writing spread files so that a file of the planned name appears only when complete: the
// encoder fills a new file beside the target, which is put in place over it at the end. A
// failure discards it and leaves any older file of the name as it was.
#include "spreads/spread_writer.h"

#include "common/failure.h"
#include "platform/paths.h"

namespace fv {
namespace {

// Read-only stands for a file with no write bit for anyone. Checked by the program itself,
// because root may write any file and putting a file in place ignores the target's mode.
void refuseReadOnly(const std::string& path) {
    if (platform::isReadOnlyFile(path))
        throw Failure(Reason::FileWrite, "cannot write " + path + ": the file is read-only");
}

// Creates the new file of `path`, lets `produce` fill it and finishes it. Any failure
// discards it again.
template <typename Produce>
platform::NewFile writeNew(const std::string& path, std::size_t block, const Produce& produce) {
    platform::NewFile file = startNewFile(path, block);
    produce(file);
    file.finish();
    return file;
}

}  // namespace

platform::NewFile startNewFile(const std::string& path, std::size_t block) {
    refuseReadOnly(path);
    return platform::NewFile(path, block);
}

void throwIfAbandoned(const std::atomic<bool>* abandon, const std::string& path) {
    if (abandon != nullptr && abandon->load(std::memory_order_relaxed))
        throw Failure(Reason::Interrupted, "gave up writing " + path);
}

std::string spreadPath(const std::string& destFolder, const std::string& name,
                       const ImageFormat& format) {
    return destFolder + platform::kSeparator + name + std::string(format.extension);
}

platform::NewFile writeSpreadPending(const Bitmap& spread, const std::string& destFolder,
                                     const std::string& name, const ImageFormat& format,
                                     const std::atomic<bool>* abandon) {
    const std::string path = spreadPath(destFolder, name, format);
    const auto check = [&] { throwIfAbandoned(abandon, path); };
    return writeNew(path, format.writeBlock, [&](platform::NewFile& file) {
        // `spread` outlives the file's finishing, so its rows may be kept.
        format.write(
            spread,
            [&](const std::uint8_t* data, std::size_t size) {
                check();
                file.put(data, size);
            },
            [&](const std::uint8_t* data, std::size_t size) {
                check();
                file.keep(data, size);
            });
    });
}

void commitPending(platform::NewFile& file) {
    try {
        refuseReadOnly(file.path());
    } catch (...) {
        file.discard();
        throw;
    }
    file.commit();
}

void writeSpread(const Bitmap& spread, const std::string& destFolder, const std::string& name,
                 const ImageFormat& format) {
    platform::NewFile file = writeSpreadPending(spread, destFolder, name, format);
    commitPending(file);
}

}  // namespace fv
