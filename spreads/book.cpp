// The book of a run: see book.h.
#include "spreads/book.h"

#include <algorithm>
#include <utility>

#include "common/failure.h"
#include "spreads/page_reader.h"

namespace fv {

// Answers which pages a spread holds from the Imposition fixed at construction, and how large they
// are from headers read on demand. sizeSources() picks the pages that stand for a spread's halves;
// halfSizes() passes them through header() to slot(), which fills one cache entry per page. The
// const methods write to that cache without a lock.
std::vector<std::string> spreadNamesOf(std::size_t pageCount, Padding pad, const Naming& naming) {
    // Blank pages count like any other: the names cover the padded book.
    return planNames(static_cast<std::int32_t>(pageSlots(pageCount, pad).size()), naming);
}

Imposition impositionOf(const JoinSettings& settings, std::size_t pageCount) {
    return Imposition(pageCount, settings.binding, settings.layout, settings.pad, settings.creep);
}

// The request is held by reference and must outlive the book. Blank pages get no header slot:
// headers_ has one per listed page.
Book::Book(const JoinRequest& request, std::string sourceFolder)
    : request_(request),
      sourceFolder_(std::move(sourceFolder)),
      imposition_(impositionOf(request.settings, request.pages.size())),
      spreadCount_(imposition_.spreadCount()),
      headers_(request.pages.size()) {}

const std::string& Book::pageName(std::int32_t page) const {
    return request_.pages[static_cast<std::size_t>(page)];
}

std::size_t Book::namedSpreadCount() const {
    return std::min(spreadCount_, request_.names.size());
}

const std::string* Book::name(std::size_t k) const {
    return k < request_.names.size() ? &request_.names[k] : nullptr;
}

// Halves {blank, 4} give {4, 4}; with 10 pages listed, two blank halves give {9, 9}.
HalfSources Book::sizeSources(std::size_t k) const {
    const SpreadPages p = spread(k);
    if (p.left == kBlankPage && p.right == kBlankPage) {
        const auto last = static_cast<std::int32_t>(request_.pages.size()) - 1;
        return {last, last};
    }
    return {p.left != kBlankPage ? p.left : p.right, p.right != kBlankPage ? p.right : p.left};
}

std::vector<std::int32_t> Book::loads(std::size_t k) const {
    const SpreadPages p = spread(k);
    // Both sources are the same page here, so it is loaded once, not twice.
    if (p.left == kBlankPage && p.right == kBlankPage) return {sizeSources(k).left};
    std::vector<std::int32_t> loads;
    for (const std::int32_t page : {p.left, p.right})
        if (page != kBlankPage) loads.push_back(page);
    return loads;
}

const Book::HeaderSlot& Book::slot(std::int32_t page) const {
    HeaderSlot& slot = headers_[static_cast<std::size_t>(page)];
    if (!slot.read) {
        // Set before the attempt, so a header that fails is not read again either.
        slot.read = true;
        try {
            slot.header = loadPageHeader(pageName(page), sourceFolder_);
        } catch (const Failure&) {
            // Kept, not thrown: header() answers null for it, while headerOrThrow() raises it at
            // every call.
            slot.failure = std::current_exception();
        }
    }
    return slot;
}

const PageHeader* Book::header(std::int32_t page) const {
    const HeaderSlot& s = slot(page);
    return s.header ? &*s.header : nullptr;
}

const PageHeader* Book::headerOrThrow(std::int32_t page) const {
    const HeaderSlot& s = slot(page);
    if (s.failure) std::rethrow_exception(s.failure);
    return s.header ? &*s.header : nullptr;
}

std::optional<std::pair<PageSize, PageSize>> Book::halfSizes(std::size_t k) const {
    const HalfSources from = sizeSources(k);
    const PageHeader* left = header(from.left);
    const PageHeader* right = header(from.right);
    if (left == nullptr || right == nullptr) return std::nullopt;
    return std::pair{PageSize{left->width, left->height}, PageSize{right->width, right->height}};
}

}  // namespace fv
