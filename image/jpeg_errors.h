// libjpeg's error handling for our JPEG reader and writer: an error leaves libjpeg by longjmp to
// the caller's last setjmp with libjpeg's message kept, warnings are only noted, and nothing is
// ever printed. Only plain C data may live between setjmp and longjmp: no C++ exception, no
// object with a destructor crosses libjpeg's frames. The caller turns the result into a Failure.
#pragma once

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>

namespace fv {

// libjpeg's `err` points at `manager`, the first member, so the callbacks find the rest.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;  // set by the caller's setjmp around every libjpeg call
    int code;           // libjpeg's message code of the error; 0 for our own refusals
    bool sawEndOfData;  // the data ran out and libjpeg supplied an end-of-image marker
    // The first warning libjpeg gave of damaged data (its message code: corrupt data, data
    // ending early), which it still decoded, filling what it could not read; 0 for none. A
    // scan cut short by the end-of-image marker counts as JWRN_JPEG_EOF.
    int damage;
    // Leave libjpeg at the first damage, as at an error, with `stoppedAtDamage` set: for a check
    // that only needs to know there is some (the rest would be filled, perhaps gigabytes of it).
    bool stopAtDamage;
    bool stoppedAtDamage;
    char message[JMSG_LENGTH_MAX];
};

// Routes the errors of `cinfo` (a compress or decompress object, before its jpeg_create_*) to
// `errors`, which must outlive it.
void catchJpegErrors(j_common_ptr cinfo, JpegErrors& errors);

// Leaves libjpeg from one of our own callbacks as an error would, with `message`.
[[noreturn]] void jpegBail(j_common_ptr cinfo, const char* message);

}  // namespace fv
