// libjpeg's error callbacks: see jpeg_errors.h.
#include "image/jpeg_errors.h"

#include <cstring>

namespace fv {
namespace {

JpegErrors& errorsOf(j_common_ptr cinfo) {
    return *reinterpret_cast<JpegErrors*>(cinfo->err);
}

void onError(j_common_ptr cinfo) {
    JpegErrors& errors = errorsOf(cinfo);
    errors.code = cinfo->err->msg_code;
    (*cinfo->err->format_message)(cinfo, errors.message);
    std::longjmp(errors.jump, 1);
}

// libjpeg's warnings of damaged entropy-coded data, each of which it decodes on from by filling
// or resynchronising: decoders differ in what they make of such data. Warnings of the header's
// markers (an unknown JFIF version, a thumbnail's size) leave the image as every decoder reads
// it.
bool damagedData(int code) {
    switch (code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_TOO_MUCH_DATA:
            return true;
        default:
            return false;
    }
}

// Warnings (corrupt data, premature end) are not failures.
void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    JpegErrors& errors = errorsOf(cinfo);
    int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF) errors.sawEndOfData = true;
    // A scan cut short by the end-of-image marker: the data ends early, as in a cut file.
    constexpr int kEndOfImage = 0xD9;
    if (code == JWRN_HIT_MARKER && cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->unread_marker == kEndOfImage)
        code = JWRN_JPEG_EOF;
    if (errors.damage == 0 && damagedData(code)) {
        errors.damage = code;
        if (errors.stopAtDamage) {
            errors.stoppedAtDamage = true;
            std::longjmp(errors.jump, 1);
        }
    }
}

void onOutput(j_common_ptr) {}

}  // namespace

void catchJpegErrors(j_common_ptr cinfo, JpegErrors& errors) {
    cinfo->err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    errors.manager.output_message = onOutput;
}

void jpegBail(j_common_ptr cinfo, const char* message) {
    JpegErrors& errors = errorsOf(cinfo);
    errors.code = 0;
    std::strncpy(errors.message, message, sizeof errors.message - 1);
    errors.message[sizeof errors.message - 1] = '\0';
    std::longjmp(errors.jump, 1);
}

}  // namespace fv
