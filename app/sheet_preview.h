// A look at one side of a sheet before the run: which pages the engine's imposition puts on
// it, drawn to scale at the spread's proportions from the pages reduced (JPEG pages decoded at
// a fraction of their size, others reduced once and kept), each half labelled with its page's
// file name, blank halves blank, an unreadable page's reason in its half. The pages are read
// off the window's thread; a new side asked for replaces the one being read.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/stop.h"
#include "spreads/compose.h"
#include "spreads/join_request.h"

class QDialog;
class QLabel;
class QThreadPool;

namespace fv::app {

// A preview's page is reduced to about this many pixels on its longer side: enough for the
// larger view of a spread (a page there is at most 680 px high), a fraction of a scan's pixels.
inline constexpr int kPreviewPageSide = 720;

// A page as the preview shows it: reduced, or why it could not be read.
struct PreviewPage {
    QImage picture;   // null when the page could not be read
    QSize size;       // the page's own size in pixels; empty when not even its header reads
    QString failure;  // the reader's reason when there is no picture
};

// Reads `name` from `folder` (the expanded path) and reduces it to kPreviewPageSide. A JPEG
// page is decoded at the largest reduction that keeps kPreviewPageSide pixels on its longer
// side, and kept at that size. Throws
// Failure(Interrupted) when `stop` says so; any other failure is the page's `failure`.
PreviewPage reducedPage(const std::string& folder, const std::string& name, const StopQuery& stop);

// Reduced pages, each kept until its file changes (size or time) or the folder is forgotten.
// Safe to use from several threads.
class PreviewPages {
  public:
    PreviewPage page(const std::string& folder, const std::string& name, const StopQuery& stop);
    void clear();

  private:
    struct Entry {
        qint64 fileSize = 0;
        QDateTime modified;
        PreviewPage page;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> pages_;  // by path
};

struct PreviewHalf {
    QString label;  // the page's file name, or the blank page's word
    bool blank = false;
    PreviewPage page;  // nothing for a blank half
};

// One side of a sheet: the spread as the run composes it and its two halves.
struct PreviewSide {
    std::size_t spread = 0;  // its index in output order
    SpreadGeometry geometry;
    PreviewHalf left;
    PreviewHalf right;
};

// Side `k` of the book `request` makes: its pages as the engine's imposition gives them, their
// places as the composition puts them (gutter and creep included). Throws Failure(Interrupted)
// when `stop` says so, Failure(OutOfRange) for a side the book does not have.
PreviewSide previewSide(const JoinRequest& request, std::size_t k, PreviewPages& pages,
                        const StopQuery& stop = {});

struct DrawnSide {
    QImage image;
    QRect spread;  // where the spread is drawn in the image
};

// The side drawn into a picture of `box`: the spread at its proportions, as large as fits above
// a strip of labels in `font`, each half's label under it.
DrawnSide drawSide(const PreviewSide& side, QSize box, const QFont& font);

// The picture area's preview. Hidden while there is no side to show, so that the design's
// picture below it shows.
class SheetPreview : public QWidget {
  public:
    explicit SheetPreview(QWidget* parent);
    ~SheetPreview() override;

    // Shows side `k` of `request`'s book once its pages are read, off the window's thread;
    // replaces the side being read, if any.
    void showSide(const JoinRequest& request, std::size_t k);
    // Nothing to show: the design's picture returns.
    void clearSide();
    // The source folder changed: its pages are read again when next shown.
    void forgetPages();
    // The picture the preview takes the place of while it shows a side.
    void setCovered(QWidget* picture) { covered_ = picture; }

    // The side shown, once read; nothing while none is.
    const std::optional<PreviewSide>& side() const { return side_; }
    // The larger view, opened by a double click; null until then.
    QDialog* largeView() const { return largeView_; }
    // Where the larger view draws the side.
    static constexpr QSize kLargeViewBox{960, 680};

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void take(std::uint64_t generation, PreviewSide side);
    void showLargeView();
    void updateLargeView();

    std::shared_ptr<PreviewPages> pages_;
    std::shared_ptr<std::atomic<std::uint64_t>> generation_;
    std::unique_ptr<QThreadPool> pool_;
    std::optional<PreviewSide> side_;
    QWidget* covered_ = nullptr;
    QDialog* largeView_ = nullptr;
    QLabel* largePicture_ = nullptr;
};

}  // namespace fv::app
