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

// Warnings (corrupt data, premature end) are not failures.
void onMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) errorsOf(cinfo).sawEndOfData = true;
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
