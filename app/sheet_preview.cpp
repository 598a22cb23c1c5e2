// The sheet preview: see sheet_preview.h.
#include "app/sheet_preview.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <future>

#include "common/checked.h"
#include "common/failure.h"
#include "image/bitmap.h"
#include "image/formats.h"
#include "image/jpeg_reader.h"
#include "image/pixel_convert.h"
#include "pages/page_list.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "spreads/book.h"
#include "spreads/page_reader.h"

namespace fv::app {
namespace {

// The texts' context in the translation files.
struct PreviewText {
    Q_DECLARE_TR_FUNCTIONS(SheetPreview)
};

// libjpeg's reductions, largest first.
constexpr int kJpegReductions[] = {8, 4, 2};
// A half whose page cannot be read, and the frame around the spread.
const QColor kUnreadableHalf{0xe8, 0xe0, 0xd8};
const QColor kFrame{0x80, 0x80, 0x80};
// Pages whose size nothing tells are drawn as a portrait page of this shape.
constexpr QSize kUnknownPageSize{1000, 1414};

// QImage signals a failed allocation by being null, not by throwing, so the test comes before
// scanLine, which would have no buffer to hand out. The Failure ends up as the page's reason in
// reducedPage.
QImage imageOf(const Bitmap& bitmap) {
    QImage image(bitmap.width, bitmap.height,
                 bitmap.format.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) throw Failure(Reason::OutOfMemory, "out of memory for the preview");
    for (std::int32_t y = 0; y < bitmap.height; ++y) rowToBgrx(bitmap, y, image.scanLine(y));
    return image;
}

// Only ever shrinks: 3000 x 2000 becomes 720 x 480, while 600 x 400 comes back as it is.
QImage reduced(QImage image) {
    if (std::max(image.width(), image.height()) <= kPreviewPageSide) return image;
    return image.scaled(kPreviewPageSide, kPreviewPageSide, Qt::KeepAspectRatio,
                        Qt::SmoothTransformation);
}

// Goes by the extension alone; a JPEG under another extension takes the general path in
// reducedPage.
bool isJpeg(const std::string& name) {
    const ImageFormat* format = formatByExtension(extensionOf(name));
    return format != nullptr && format->word == "jpg";
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

PreviewPage reducedPage(const std::string& folder, const std::string& name, const StopQuery& stop) {
    PreviewPage page;
    try {
        if (isJpeg(name)) {
            const platform::FileBytes file =
                platform::readWholeFile(pagePath(folder, name), kMaxPageFileBytes);
            const PageHeader header = readJpegHeader(file.bytes());
            // Set before the pixels are decoded, so that a page whose decode fails still lends the
            // spread its proportions.
            page.size = QSize(header.width, header.height);
            const int longSide = std::max(header.width, header.height);
            JpegReadOptions options;
            options.stop = stop;
            // The first reduction that leaves at least 720 pixels wins, with sides rounded up as
            // libjpeg does. A long side of 6000 gives 750 at 8; one of 3000 gives 375 at 8, too
            // few, then 750 at 4. One of 1000 gives only 500 at 2, so scaleDenom keeps its
            // default.
            for (const int denom : kJpegReductions) {
                if ((longSide + denom - 1) / denom < kPreviewPageSide) continue;
                options.scaleDenom = denom;
                break;
            }
            // Kept at libjpeg's size: less than twice the preview's, unless even an eighth is.
            page.picture = imageOf(readJpeg(file.bytes(), options));
            return page;
        }
        // The header's size stands in case loadPage throws; after a full decode the bitmap's own
        // size replaces it.
        if (const std::optional<PageHeader> header = loadPageHeader(name, folder))
            page.size = QSize(header->width, header->height);
        const std::optional<Bitmap> bitmap = loadPage(name, folder, stop);
        if (!bitmap) throw Failure(Reason::Unsupported, "no reader for " + name);
        page.size = QSize(bitmap->width, bitmap->height);
        page.picture = reduced(imageOf(*bitmap));
    } catch (const Failure& failure) {
        // An interruption says nothing about the page. Taken as a failure, it would be kept by
        // PreviewPages and shown in the half as the page's reason.
        if (failure.reason() == Reason::Interrupted) throw;
        page.picture = QImage();
        page.failure = QString::fromUtf8(failure.what());
    }
    return page;
}

// Failures are kept like pictures: an unreadable page is not tried again until its size or time
// changes or clear() is called. An interrupted read throws before the store, so it leaves no
// entry. Two threads that miss on the same path both read it, and the later store wins.
PreviewPage PreviewPages::page(const std::string& folder, const std::string& name,
                               const StopQuery& stop) {
    const std::string path = pagePath(folder, name);
    const QFileInfo file(text(path));
    {
        const std::lock_guard lock(mutex_);
        const auto kept = pages_.find(path);
        if (kept != pages_.end() && kept->second.fileSize == file.size() &&
            kept->second.modified == file.lastModified())
            return kept->second.page;
    }
    // Read unlocked: another thread may read another page meanwhile.
    PreviewPage page = reducedPage(folder, name, stop);
    const std::lock_guard lock(mutex_);
    pages_[path] = Entry{file.size(), file.lastModified(), page};
    return page;
}

// Takes the lock because workers may be inside page() while the window's thread calls this.
void PreviewPages::clear() {
    const std::lock_guard lock(mutex_);
    pages_.clear();
}

PreviewSide previewSide(const JoinRequest& request, std::size_t k, PreviewPages& pages,
                        const StopQuery& stop) {
    const Book book(request, platform::expandFullPath(request.sourceFolder));
    if (k >= book.spreadCount())
        throw Failure(Reason::OutOfRange, "the book has no side " + std::to_string(k));
    const std::string& folder = book.sourceFolder();
    const SpreadPages onSide = book.spread(k);
    PreviewSide side;
    side.spread = k;
    // Runs on two threads at once, so it writes only to its own PreviewHalf; the pages it shares
    // are guarded by their mutex.
    const auto half = [&](std::int32_t index) {
        PreviewHalf h;
        // Tested first, because kBlankPage is a marker and not an index pageName could look up.
        if (index == kBlankPage) {
            h.blank = true;
            h.label = PreviewText::tr("白紙");
            return h;
        }
        const std::string& name = book.pageName(index);
        h.label = text(name);
        h.page = pages.page(folder, name, stop);
        // A kept page comes back without `stop` being asked, so it is asked here.
        throwIfStopped(stop, "preview");
        return h;
    };
    // The two pages are read at once: each is a decode of its own.
    std::future<PreviewHalf> rightHalf = std::async(std::launch::async, half, onSide.right);
    // If this throws, the destructor of rightHalf waits for the other thread, so the book and the
    // other locals that `half` refers to outlive its use of them.
    side.left = half(onSide.left);
    side.right = rightHalf.get();

    // Each half as large as the page the book sizes it by (a blank half the page it faces), as
    // the run composes it; a page whose size nothing tells takes the other half's, or the last
    // page's where neither tells.
    const HalfSources sources = book.sizeSources(k);
    // Goes through the kept pages, so a page just read for a half is normally not decoded a second
    // time.
    const auto sizeOf = [&](std::int32_t page) {
        return pages.page(folder, book.pageName(page), stop).size;
    };
    QSize left = sizeOf(sources.left), right = sizeOf(sources.right);
    // The order matters: each side first borrows from the other, so after these two lines either
    // both sizes are usable or both are empty, and testing `left` alone is enough below. With an
    // unreadable left page and a right one of 2000 x 3000, both become 2000 x 3000.
    if (left.isEmpty()) left = right;
    if (right.isEmpty()) right = left;
    if (left.isEmpty() && !request.pages.empty())
        left = right = sizeOf(static_cast<std::int32_t>(request.pages.size()) - 1);
    if (left.isEmpty()) left = right = kUnknownPageSize;
    try {
        side.geometry =
            spreadGeometry({left.width(), left.height()}, {right.width(), right.height()},
                           request.settings.gutter, onSide.creep);
    } catch (const Failure&) {
        // A gutter or creep the run refuses: the pages side by side, as they are.
        side.geometry =
            spreadGeometry({left.width(), left.height()}, {right.width(), right.height()}, 0);
    }
    return side;
}

DrawnSide drawSide(const PreviewSide& side, QSize box, const QFont& font) {
    DrawnSide drawn;
    drawn.image = QImage(box, QImage::Format_ARGB32_Premultiplied);
    drawn.image.fill(Qt::transparent);
    const QFontMetrics metrics(font);
    const int strip = metrics.height() + 2;
    const SpreadGeometry& g = side.geometry;
    // Too little room, or a spread without size: the picture stays transparent and `spread` stays
    // a null rectangle. This also keeps the divisions below from dividing by zero.
    if (g.width <= 0 || g.height <= 0 || box.width() < 3 || box.height() <= strip + 2) return drawn;
    // The frame takes a pixel on each side.
    const double scale =
        std::min((box.width() - 2.0) / g.width, (box.height() - strip - 2.0) / g.height);
    // For a 960 x 680 box, a 20 px strip and a 4000 x 3000 spread, the scale is the smaller of
    // 958/4000 and 658/3000, about 0.219. The spread is drawn 877 x 658 at (41, 1), and its labels
    // start at y = 660 and end with the box.
    const int width = std::max(1, static_cast<int>(std::lround(g.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(g.height * scale)));
    drawn.spread = QRect((box.width() - width) / 2, 1, width, height);

    QPainter painter(&drawn.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setFont(font);
    painter.fillRect(drawn.spread, Qt::white);
    painter.setPen(kFrame);
    // A one-pixel pen covers one pixel more than the rectangle's width and height, so this outline
    // falls just outside the spread and no page pixel is covered.
    painter.drawRect(drawn.spread.adjusted(-1, -1, 0, 0));
    const auto drawHalf = [&](const PreviewHalf& h, const PagePlace& place) {
        const QRectF area(drawn.spread.x() + place.x * scale, drawn.spread.y(), place.width * scale,
                          place.height * scale);
        // The picture is stretched to the place the geometry gives it, so its reduced size does
        // not affect the layout. A blank half enters neither branch and stays white.
        if (!h.blank && !h.page.picture.isNull()) {
            painter.save();
            // The shift moves the picture sideways; the clip keeps it from running into the gutter
            // or the other half. It is undone before the label, which lies below the area.
            painter.setClipRect(area);
            painter.drawImage(area.translated(place.shift * scale, 0), h.page.picture);
            painter.restore();
        } else if (!h.blank) {
            painter.fillRect(area, kUnreadableHalf);
            painter.setPen(Qt::black);
            painter.drawText(area.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap,
                             h.page.failure);
        }
        const QRectF label(area.x(), drawn.spread.bottom() + 2, area.width(), strip);
        painter.setPen(QColor(Qt::black));
        painter.drawText(
            label, Qt::AlignHCenter | Qt::AlignTop,
            metrics.elidedText(h.label, Qt::ElideMiddle, static_cast<int>(area.width())));
    };
    drawHalf(side.left, g.left);
    drawHalf(side.right, g.right);
    return drawn;
}

// The counter and the kept pages are shared pointers, so each reading task holds its own reference
// to them.
SheetPreview::SheetPreview(QWidget* parent)
    : QWidget(parent),
      pages_(std::make_shared<PreviewPages>()),
      generation_(std::make_shared<std::atomic<std::uint64_t>>(0)),
      pool_(std::make_unique<QThreadPool>()) {
    // The design's picture below is replaced, not shown through.
    setAutoFillBackground(true);
    // An explicit hide keeps the widget hidden when its parent is shown; take() shows it once a
    // side is ready.
    hide();
}

// The counter must rise before the wait, or the wait would last until the side is read to its end.
// Calls already queued to this widget are dropped by Qt when it is destroyed.
SheetPreview::~SheetPreview() {
    // The side being read gives up, and is waited for: it posts to this widget.
    ++*generation_;
    pool_->waitForDone();
}

// Each request takes a new number, and a task stops as soon as the counter no longer equals its
// own. The request is copied into the task, so the caller may change its own meanwhile.
void SheetPreview::showSide(const JoinRequest& request, std::size_t k) {
    const std::uint64_t generation = ++*generation_;
    auto pages = pages_;
    auto current = generation_;
    pool_->start([this, request, k, generation, pages, current] {
        const StopQuery stop = [current, generation] { return *current != generation; };
        try {
            PreviewSide side = previewSide(request, k, *pages, stop);
            // Widgets may be touched only on the window's thread, so the result is queued to it
            // instead of being stored here.
            QMetaObject::invokeMethod(
                this,
                [this, generation, side = std::move(side)]() mutable {
                    take(generation, std::move(side));
                },
                Qt::QueuedConnection);
        } catch (const std::exception&) {
            // Replaced by a newer side, or a book without this side: nothing to show.
        }
    });
}

// A side may be finished and queued just before a newer one is asked for. If it carries 7 and the
// counter is now 8, it is dropped here.
void SheetPreview::take(std::uint64_t generation, PreviewSide side) {
    if (generation != *generation_) return;
    side_ = std::move(side);
    if (covered_) covered_->hide();
    show();
    raise();
    update();
    updateLargeView();
}

// Raising the counter stops a read under way and turns away a result already queued, which would
// otherwise bring the preview back.
void SheetPreview::clearSide() {
    ++*generation_;
    side_.reset();
    hide();
    if (covered_) covered_->show();
    if (largeView_) largeView_->hide();
}

// The side on show stays as it is, since it holds its own pictures.
void SheetPreview::forgetPages() {
    pages_->clear();
}

// Drawn afresh at the current size on each paint, so a resize needs no page read again.
void SheetPreview::paintEvent(QPaintEvent*) {
    if (!side_) return;
    QFont small = font();
    small.setPixelSize(10);
    QPainter(this).drawImage(0, 0, drawSide(*side_, size(), small).image);
}

void SheetPreview::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!side_) return;
    event->accept();
    showLargeView();
}

// The dialog is built once and then reused; as a child of the window it is deleted with it.
void SheetPreview::showLargeView() {
    if (!largeView_) {
        largeView_ = new QDialog(window());
        largeView_->setObjectName(QStringLiteral("largeView"));
        largeView_->setWindowTitle(QCoreApplication::applicationName());
        auto* layout = new QVBoxLayout(largeView_);
        largePicture_ = new QLabel(largeView_);
        largePicture_->setAlignment(Qt::AlignCenter);
        layout->addWidget(largePicture_);
    }
    updateLargeView();
    largeView_->show();
    largeView_->raise();
}

// Also called by take(), so an open larger view follows the side shown. It is drawn from the pages
// for its own box, not enlarged from the small picture.
void SheetPreview::updateLargeView() {
    if (!largeView_ || !side_) return;
    QFont labels = font();
    labels.setPixelSize(14);
    largePicture_->setPixmap(QPixmap::fromImage(drawSide(*side_, kLargeViewBox, labels).image));
}

}  // namespace fv::app
