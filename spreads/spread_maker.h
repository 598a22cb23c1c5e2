// The pipeline of a join run of spread files once its checks have passed (a booklet has its
// own, booklet_maker.h): every spread in imposition order, its pages read (ahead, on reader
// threads, with more than one job), composed on the calling thread in spread order, and encoded
// and written on writer threads, each file put in place in spread order. It reports through
// JoinEvents and ends in a JoinResult; it checks nothing about the request that the run checks
// before it.
#pragma once

#include "spreads/book.h"
#include "spreads/join_events.h"
#include "spreads/join_request.h"
#include "spreads/join_result.h"

namespace fv {

// Makes the spread files of the book. Completed, Failed or Interrupted. Exceptions from `events`
// escape; everything else that fails becomes the result's SpreadFailure.
JoinResult makeSpreads(const Book& book, JoinEvents& events);

}  // namespace fv
