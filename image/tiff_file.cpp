// libtiff over bytes in memory: a read-only client (no memory mapping, so that every byte it
// takes comes through the read call and a short file shows as one), handlers that keep its
// messages, and the one image of a file checked as a page before anything is allocated.
#include "image/tiff_file.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "common/checked.h"
#include "image/bitmap.h"

namespace fv::tiff {
namespace {

// Directories counted before a file is refused for holding more than one: beyond this the
// count says "at least".
constexpr tdir_t kMostDirectoriesCounted = 10000;

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size) {
    Log& log = *static_cast<Log*>(handle);
    if (size < 0) return -1;
    const std::uint64_t left = log.at < log.bytes.size() ? log.bytes.size() - log.at : 0;
    const auto wanted = static_cast<std::uint64_t>(size);
    const std::uint64_t given = std::min(left, wanted);
    if (given < wanted) log.readPastEnd = true;
    if (given > 0) std::memcpy(buffer, log.bytes.data() + log.at, given);
    log.at += given;
    return static_cast<tmsize_t>(given);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    Log& log = *static_cast<Log*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = log.at;
    if (whence == SEEK_END) base = log.bytes.size();
    // Offsets are unsigned; a step back from the end or the position wraps around.
    log.at = base + offset;
    return log.at;
}

int closeProc(thandle_t) {
    return 0;
}

toff_t sizeProc(thandle_t handle) {
    return static_cast<Log*>(handle)->bytes.size();
}

// libtiff only reads a file opened for reading, mapped or not.
int mapProc(thandle_t handle, void** base, toff_t* size) {
    Log& log = *static_cast<Log*>(handle);
    if (!log.mapped) return 0;
    *base = const_cast<std::uint8_t*>(log.bytes.data());
    *size = log.bytes.size();
    return 1;
}

void unmapProc(thandle_t, void*, toff_t) {}

std::string formatted(const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return module != nullptr && *module != '\0' ? std::string(module) + ": " + text : text;
}

int keepError(TIFF*, void* data, const char* module, const char* format, va_list args) {
    Log& log = *static_cast<Log*>(data);
    if (log.error.empty()) log.error = formatted(module, format, args);
    return 1;
}

int keepWarning(TIFF*, void* data, const char* module, const char* format, va_list args) {
    Log& log = *static_cast<Log*>(data);
    if (log.warning.empty()) log.warning = formatted(module, format, args);
    return 1;
}

// The process-wide handlers print to the standard error; they are silenced once, for the few
// messages libtiff gives before a file's own handlers are in place.
void silenceGlobalHandlers() {
    static const bool silenced = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)silenced;
}

struct Options {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    ~Options() { TIFFOpenOptionsFree(options); }
};

std::uint16_t field16(TIFF* t, ttag_t tag, std::uint16_t fallback) {
    std::uint16_t v = fallback;
    if (TIFFGetFieldDefaulted(t, tag, &v) != 1) return fallback;
    return v;
}

bool isReadCompression(std::uint16_t c) {
    switch (c) {
        case COMPRESSION_NONE:
        case COMPRESSION_PACKBITS:
        case COMPRESSION_LZW:
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4:
        case COMPRESSION_JPEG:
            return true;
        default:
            return false;
    }
}

[[noreturn]] void unsupported(const std::string& what) {
    throw Failure(Reason::Unsupported, "TIFF: " + what + " is not read");
}

}  // namespace

bool hasSignature(std::span<const std::uint8_t> b) {
    if (b.size() < 4) return false;
    const bool little = b[0] == 'I' && b[1] == 'I' && b[3] == 0 && (b[2] == 42 || b[2] == 43);
    const bool big = b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 42 || b[3] == 43);
    return little || big;
}

File::File(std::span<const std::uint8_t> bytes, std::size_t maxAlloc, Bytes what)
    : log_(new Log{bytes}) {
    if (!hasSignature(bytes)) {
        if (bytes.size() < 4) throw Failure(Reason::Truncated, "TIFF: file too short");
        throw Failure(Reason::BadSignature, "TIFF: not a TIFF file");
    }
    silenceGlobalHandlers();
    Options o;
    TIFFOpenOptionsSetErrorHandlerExtR(o.options, keepError, log_.get());
    TIFFOpenOptionsSetWarningHandlerExtR(o.options, keepWarning, log_.get());
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        o.options, static_cast<tmsize_t>(std::min<std::size_t>(
                       maxAlloc, static_cast<std::size_t>(std::numeric_limits<tmsize_t>::max()))));
    const auto open = [&](bool mapped) {
        *log_ = Log{bytes, mapped};
        // "m": no memory mapping, so that every byte libtiff wants comes through readProc.
        return TIFFClientOpenExt("TIFF", mapped ? "r" : "rm", log_.get(), readProc, writeProc,
                                 seekProc, closeProc, sizeProc, mapProc, unmapProc, o.options);
    };
    tiff_ = open(what == Bytes::WholeFile);
    // A mapped file that fails to open is opened once more through readProc, which tells a
    // file that ends early from a damaged one.
    if (tiff_ == nullptr && what == Bytes::WholeFile) tiff_ = open(false);
    if (tiff_ == nullptr) fail(Reason::Corrupt, "cannot read the file");
}

File::~File() {
    if (tiff_ != nullptr) TIFFClose(tiff_);
}

void File::fail(Reason reason, const std::string& what) const {
    const std::string because = log_->error.empty() ? log_->warning : log_->error;
    const std::string message = "TIFF: " + what + (because.empty() ? "" : ": " + because);
    if (log_->readPastEnd) throw Failure(Reason::Truncated, message + " (the file ends early)");
    throw Failure(reason, message);
}

Image File::image(std::size_t maxPixelBytes) {
    TIFF* t = tiff_;
    // Counting stops at the first directory that cannot be read: a damaged chain after the
    // first image still counts as more than one.
    const tdir_t directories = TIFFNumberOfDirectories(t);
    if (directories > 1) {
        const std::string count = directories >= kMostDirectoriesCounted
                                      ? "at least " + std::to_string(kMostDirectoriesCounted)
                                      : std::to_string(directories);
        throw Failure(Reason::SeveralImages,
                      "TIFF: the file holds " + count + " images; a page file holds one");
    }
    Image im;
    if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &im.width) != 1 ||
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &im.height) != 1)
        fail(Reason::Corrupt, "no image size");
    if (im.width == 0 || im.height == 0) fail(Reason::Corrupt, "empty image");
    constexpr auto kMaxSide = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    if (im.width > kMaxSide || im.height > kMaxSide)
        throw Failure(Reason::TooLarge, "TIFF: image too large");

    im.bits = field16(t, TIFFTAG_BITSPERSAMPLE, 1);
    im.samples = field16(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    const std::uint16_t photometric = field16(t, TIFFTAG_PHOTOMETRIC, 0xFFFF);
    const std::uint16_t planar = field16(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const std::uint16_t sampleFormat = field16(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    im.compression = field16(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    im.orientation = field16(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (im.orientation < 1 || im.orientation > 8) im.orientation = 1;

    if (!isReadCompression(im.compression) || !TIFFIsCODECConfigured(im.compression))
        unsupported("compression " + std::to_string(im.compression));
    if (planar != PLANARCONFIG_CONTIG) unsupported("separate planes of samples");
    if (sampleFormat != SAMPLEFORMAT_UINT)
        unsupported("sample format " + std::to_string(sampleFormat));

    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    const int colourSamples = im.samples - extraCount;
    // The first extra sample is the alpha when it says it is one; other extra samples are
    // left unread.
    if (extraCount > 0 && extra != nullptr && extra[0] != EXTRASAMPLE_UNSPECIFIED) {
        im.alphaSample = colourSamples;
        im.associatedAlpha = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    const bool bits8or16 = im.bits == 8 || im.bits == 16;
    const bool alpha = im.alphaSample >= 0;
    switch (photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            if (colourSamples != 1)
                unsupported("grey of " + std::to_string(im.samples) + " samples");
            im.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
            if (alpha && bits8or16)
                im.kind = Kind::GreyAlpha;
            else if (!alpha && im.bits == 1)
                im.kind = Kind::Bilevel;
            else if (!alpha && (im.bits == 2 || im.bits == 4 || bits8or16))
                im.kind = Kind::Grey;
            else
                unsupported(std::to_string(im.bits) + "-bit grey");
            break;
        case PHOTOMETRIC_PALETTE:
            if (colourSamples != 1 || alpha || im.bits > 8 || im.bits == 3 ||
                (im.bits > 4 && im.bits < 8))
                unsupported(std::to_string(im.bits) + "-bit palette");
            im.kind = Kind::Palette;
            break;
        case PHOTOMETRIC_YCBCR:
            // JPEG data of YCbCr samples: libjpeg makes red, green and blue of them.
            if (im.compression != COMPRESSION_JPEG) unsupported("YCbCr without JPEG");
            if (TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) != 1)
                fail(Reason::Corrupt, "cannot convert YCbCr");
            [[fallthrough]];
        case PHOTOMETRIC_RGB:
            if (colourSamples != 3 || !bits8or16)
                unsupported(std::to_string(im.bits) + "-bit RGB of " + std::to_string(im.samples) +
                            " samples");
            im.kind = alpha ? Kind::RgbAlpha : Kind::Rgb;
            break;
        case PHOTOMETRIC_SEPARATED:
            if (field16(t, TIFFTAG_INKSET, INKSET_CMYK) != INKSET_CMYK || colourSamples != 4 ||
                alpha || im.bits != 8)
                unsupported(std::to_string(im.bits) + "-bit separated of " +
                            std::to_string(im.samples) + " samples");
            im.kind = Kind::Cmyk;
            break;
        default:
            unsupported("photometric " + std::to_string(photometric));
    }

    switch (im.kind) {
        case Kind::Bilevel:
            im.pageBpp = 1;
            break;
        case Kind::Grey:
            im.pageBpp = im.bits <= 4 ? 4 : 8;
            break;
        case Kind::Palette:
            im.pageBpp = im.bits == 1 ? 1 : im.bits <= 4 ? 4 : 8;
            break;
        case Kind::Rgb:
            im.pageBpp = 24;
            break;
        default:
            im.pageBpp = 32;
    }

    im.tiled = TIFFIsTiled(t) != 0;
    std::uint64_t blockBytes = 0;
    if (im.tiled) {
        if (TIFFGetField(t, TIFFTAG_TILEWIDTH, &im.blockWidth) != 1 ||
            TIFFGetField(t, TIFFTAG_TILELENGTH, &im.blockHeight) != 1 || im.blockWidth == 0 ||
            im.blockHeight == 0)
            fail(Reason::Corrupt, "bad tile size");
        blockBytes = TIFFTileSize64(t);
    } else {
        std::uint32_t rows = im.height;
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows);
        im.rowsPerStrip = std::min(std::max<std::uint32_t>(rows, 1), im.height);
        im.blockWidth = im.width;
        im.blockHeight = 1;
        blockBytes = TIFFScanlineSize64(t);
    }
    if (blockBytes == 0) fail(Reason::Corrupt, "bad strip or tile size");
    // A block's rows as this reader walks them: whole sample bytes of blockWidth pixels each.
    const std::size_t rowBits =
        checkedMul(checkedMul(im.blockWidth, static_cast<std::size_t>(im.samples)),
                   static_cast<std::size_t>(im.bits));
    const std::size_t rowBytes = rowBits / 8 + (rowBits % 8 != 0);
    if (blockBytes > std::numeric_limits<std::size_t>::max() ||
        checkedMul(rowBytes, im.blockHeight) > blockBytes)
        fail(Reason::Corrupt, "bad strip or tile size");
    im.blockBytes = static_cast<std::size_t>(blockBytes);

    const std::size_t page =
        checkedMul(rowStride(static_cast<std::int32_t>(im.width), im.pageBpp), im.height);
    im.decodeBytes = checkedAdd(checkedAdd(page, im.blockBytes), im.turned() ? page : 0);
    checkReadCost("TIFF", im.decodeBytes, maxPixelBytes);
    return im;
}

void File::decodeBlock(std::uint32_t block, std::uint8_t* out, std::size_t size) {
    log_->warning.clear();
    // From a mapped file libtiff takes what there is of a strip or tile that runs past its
    // end; it ends early, whatever the codec would make of the rest.
    if (log_->mapped) {
        const bool tiled = TIFFIsTiled(tiff_) != 0;
        const std::uint32_t strile = tiled ? block : TIFFComputeStrip(tiff_, block, 0);
        if (tiled || block == 0 || TIFFComputeStrip(tiff_, block - 1, 0) != strile) {
            int error = 0;
            const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff_, strile, &error);
            const std::uint64_t count = TIFFGetStrileByteCountWithErr(tiff_, strile, &error);
            if (error == 0 && (offset > log_->bytes.size() || count > log_->bytes.size() - offset))
                log_->readPastEnd = true;
        }
    }
    bool ok = !log_->readPastEnd;
    if (ok && TIFFIsTiled(tiff_))
        ok = TIFFReadEncodedTile(tiff_, block, out, static_cast<tmsize_t>(size)) >= 0;
    else if (ok)
        ok = TIFFReadScanline(tiff_, out, block, 0) == 1;
    if (!ok || log_->readPastEnd) fail(Reason::Corrupt, "cannot decode the image data");
    if (!log_->warning.empty()) fail(Reason::Corrupt, "damaged image data");
}

}  // namespace fv::tiff
