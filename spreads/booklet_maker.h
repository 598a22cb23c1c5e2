// The pipeline of a booklet run, beside the spread files' (spread_maker.h): every spread in
// print order drawn as a page of the one booklet file from its pages' own images, the pages
// made ready ahead on reader threads within the run's memory budget, the file put in place only
// once every page is in. It reports through JoinEvents and ends in a JoinResult; it checks
// nothing about the request that the run and the booklet's plan check before it.
#pragma once

#include "spreads/book.h"
#include "spreads/booklet_plan.h"
#include "spreads/join_events.h"
#include "spreads/join_result.h"

namespace fv {

// Makes the booklet of the book as `plan` lays it out. Completed, Failed or Interrupted.
// Exceptions from `events` escape; everything else that fails becomes the result's
// SpreadFailure.
JoinResult makeBooklet(const Book& book, JoinEvents& events, const BookletPlan& plan);

}  // namespace fv
