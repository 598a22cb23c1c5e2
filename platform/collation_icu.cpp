// The name collation of collation.h over an ICU collator at identical strength, comparing
// case-folded names. Works wherever ICU does; it touches no file.
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>

#include "platform/collation.h"

namespace fv::platform {
namespace {

// The locale whose collation orders pages, by the POSIX precedence of the environment.
// "ja_JP.UTF-8@x" becomes "ja_JP"; "C", "POSIX" and nothing at all become the root collation.
std::string collationLocaleId() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v != '\0') {
            value = v;
            break;
        }
    }
    if (value == nullptr) return {};
    std::string id(value);
    id = id.substr(0, id.find_first_of(".@"));
    if (id == "C" || id == "POSIX") return {};
    return id;
}

// Null when ICU has no collation data at all; names then compare by their folded code units.
std::unique_ptr<icu::Collator> makeCollator(const std::string& localeId, bool numbers) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale =
        localeId.empty() ? icu::Locale::getRoot() : icu::Locale(localeId.c_str());
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) return nullptr;
    }
    // The identical level is needed because the Japanese tailoring puts hiragana against
    // katakana on the fourth level and full- against half-width on the fifth: below it, those
    // names would compare equal. Case is gone already (the names are folded first).
    collator->setStrength(icu::Collator::IDENTICAL);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, numbers ? UCOL_ON : UCOL_OFF, status);
    return collator;
}

}  // namespace

struct NameCollator::Impl {
    std::unique_ptr<icu::Collator> collator;
};

NameCollator::NameCollator(bool numbers) : impl_(std::make_unique<Impl>()) {
    impl_->collator = makeCollator(collationLocaleId(), numbers);
}

NameCollator::~NameCollator() = default;

int NameCollator::compare(const std::string& a, const std::string& b) const {
    const icu::UnicodeString foldedA = icu::UnicodeString::fromUTF8(a).foldCase();
    const icu::UnicodeString foldedB = icu::UnicodeString::fromUTF8(b).foldCase();
    if (impl_->collator == nullptr) return foldedA.compare(foldedB);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = impl_->collator->compare(foldedA, foldedB, status);
    if (U_FAILURE(status)) return foldedA.compare(foldedB);
    return result;
}

}  // namespace fv::platform
