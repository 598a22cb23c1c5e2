// What a join run tells its front end while it goes, typed: look-alike leftovers it kept, a
// creep that cuts much of a page, it started, a spread started or is in place, a page read as
// empty, the booklet file started. The front end answers one question,
// whether the run should stop. How any of it is shown is the front end's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "spreads/paper.h"

namespace fv {

// Where the resolution of a booklet comes from: the request, the first page's file, or neither
// (kDefaultDpi).
enum class DpiSource { Setting, PageFile, Default };
inline constexpr std::int32_t kDefaultDpi = 300;

struct BookletStart {
    std::string path;      // the booklet file
    std::int32_t dpi = 0;  // its pages' resolution
    DpiSource from = DpiSource::Default;
    std::string firstPage;  // the page whose file was asked for a stored resolution
    // With a paper and fit: the one factor every spread is drawn at (1 where all fit as they
    // are).
    std::optional<double> fitScale;
    // Marks were asked for, but the paper leaves too narrow a margin around a spread for them:
    // none are drawn. The narrowest margin, in millimetres.
    std::optional<double> marksLeftOut;
    // The margin the marks need on every side of a spread, in millimetres.
    double marksReachMm = kMarksReachMm;
};

// A page that the creep moves toward the fold by more than kQuietCreepPart of its width: the
// spread is made as asked, but that much of the page's inner edge is cut off.
struct WideCreep {
    std::string page;        // the listed name of the page moved most for its width
    std::int32_t shift = 0;  // columns it moves
    std::int32_t width = 0;  // its width in pixels
};
// More than one part in this many of a page's width moved is worth a word.
inline constexpr std::int32_t kQuietCreepPart = 20;

// Every call comes on the thread that called runJoin, one at a time. Each member does nothing
// unless a front end overrides it.
class JoinEvents {
  public:
    // Files of the destination folder that look like what a run leaves behind when it dies,
    // but that no run of ours can have left (a link to a file kept elsewhere, a read-only
    // file, another user's file, a folder): they stay as they are. Before runStarted.
    virtual void leftoversKept(const std::vector<std::string>& names) {}
    // The creep cuts off more than a twentieth of a page (see WideCreep). Before runStarted.
    virtual void wideCreep(const WideCreep& creep) {}
    // The run holds its destination and starts with one spread per planned name; no page is
    // read yet. An exception from here ends the run at once and escapes runJoin.
    virtual void runStarted(std::size_t spreads) {}
    // Spread k (from 0) named `name` is being made.
    virtual void spreadStarted(std::size_t k, const std::string& name) {}
    // Spread k is in place under its name (or, for a booklet, is a page of it). Spreads come
    // in place in their order.
    virtual void spreadInPlace(std::size_t k, const std::string& name) {}
    // A page read as an empty image (a zero-length BMP): its half of the spread is missing.
    virtual void emptyPage(const std::string& page) {}
    // A booklet's page file holds an ICC profile that the PDF does not carry (not sound, or
    // not of the page's colours): the page is drawn in its device colours, as its spread file
    // shows it.
    virtual void profileLeftOut(const std::string& page) {}
    // For a format that holds the whole book: its file and resolution, before the first spread.
    virtual void bookletStarted(const BookletStart& booklet) {}
    // Asked between spreads and while the run waits for its workers: true ends the run,
    // keeping the spreads already in place.
    virtual bool stopRequested() { return false; }

  protected:
    ~JoinEvents() = default;
};

}  // namespace fv
