#!/usr/bin/env bash
# Book benchmark: 32 generated pages become 16 spreads, joined by folivane-cli (--jobs 1 and 2)
# and by two other tools (libvips' `vips join`, ImageMagick's `convert +append`), one spread at
# a time and two at once; prints wall time, processor time and peak memory of each beside the
# two-core floor. The colour book is also made as one PDF and in the saddle layout, each beside
# the same book as PNG spreads in sheets. Then each book as one booklet PDF beside its floor
# (every page file read, PNG data inflated, JPEG data decoded to coefficients), img2pdf's PDF
# of the same page files (which embeds them as they are, with no imposition) and the usual
# pipeline (img2pdf, then pdfjam's booklet), in turns. Run by hand; installs the other tools
# (bench only) when they are missing.
#
#   bench/book_bench.sh [colour|comic|comicpng|bilevel|both|all]
#                                         (default all; both: colour, comic)
#
# Books: colour pages as PNG into PNG spreads; comic pages as scanner JPEGs into JPEG spreads;
# comic pages as 8-bit grey PNGs, the way drawing programs export them, into PNG spreads; 1-bit
# comic pages for print as CCITT Group 4 TIFFs at 1200 dpi (A5, 6992 x 9921) into PNG spreads,
# whose booklet PDF carries the G4 data as it is.
#
# Environment: FOLIVANE_BUILD (build folder, default build/), FOLIVANE_BENCH_DIR (work folder,
# default /tmp/folivane-book-bench), PEERS (default "vips magick"; empty for ours alone), PAGES
# (default 32; a multiple of 4, for a quick try), PARTS (default "spreads pdf": the spread files
# against the floor and the peers, the booklet PDF against its floor, img2pdf and the pipeline),
# PDF_TURNS (default 3: runs of each of ours, img2pdf and the pipeline, in turns, whose medians
# are compared).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${FOLIVANE_BUILD:-$root/build}
work=${FOLIVANE_BENCH_DIR:-/tmp/folivane-book-bench}
peers=${PEERS-vips magick}
which_books=${1:-all}
case $which_books in
  colour|comic|comicpng|bilevel) books=("$which_books") ;;
  both) books=(colour comic) ;;
  all) books=(colour comic comicpng bilevel) ;;
  *) echo "usage: bench/book_bench.sh [colour|comic|comicpng|bilevel|both|all]" >&2; exit 2 ;;
esac

# Pages per book, and the sizes the budgets are made of (see bench/page_generator.h).
readonly kPages=${PAGES:-32}
# Peak memory allowed beyond jobs x (two pages and one spread): the program, file bytes, codecs.
readonly kSlackMiB=16
# folivane-cli must stay within this factor of the two-core floor.
readonly kTarget=1.15
# The colour book as one PDF, and in the saddle layout, against the same book as PNG spreads.
readonly kPdfTarget=1.05
readonly kSaddleTarget=1.02
# The booklet PDF against its floor (every page file read, PNG data inflated, JPEG data decoded
# to coefficients: what its checks must do), against img2pdf's PDF of the same page files and
# against img2pdf then pdfjam's booklet: wall time within these factors; the file within
# kPdfSizeFactor of the page files' sum plus kPdfBytesPerPage a page; peak memory within
# jobs x (the largest page file + kPdfPageSlackMiB) + kSlackMiB.
readonly kPdfFloorTarget=1.3
readonly kImg2pdfTarget=1.0
readonly kPipelineTarget=0.25
# The G4 book's PDF is held to its floor and to img2pdf, which carries its fax data as it is; the
# pipeline adds little to img2pdf on such small files, so its figure is printed for information.
readonly kPdfPageSlackMiB=8
readonly kPdfSizeFactor=1.02
readonly kPdfBytesPerPage=4096
readonly parts=${PARTS-spreads pdf}
readonly pdf_turns=${PDF_TURNS:-3}

# --- Tools -----------------------------------------------------------------------------------
missing=()
[ -x /usr/bin/time ] || missing+=(time)
case " $peers " in *" vips "*) command -v vips >/dev/null || missing+=(libvips-tools) ;; esac
case " $peers " in *" magick "*) [ -x /usr/bin/convert ] || missing+=(imagemagick) ;; esac
case " $parts " in
  *" pdf "*)
    command -v img2pdf >/dev/null || missing+=(img2pdf)
    # pdfjam and the LaTeX package it draws booklets with.
    command -v pdfjam >/dev/null || missing+=(texlive-extra-utils texlive-latex-recommended)
    ;;
esac
if [ ${#missing[@]} -gt 0 ]; then
  echo "book_bench: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi
# ImageMagick by its own path: anything else called convert on the PATH is not it.
readonly magick=/usr/bin/convert

if [ ! -d "$build" ]; then
  cmake -S . -B "$build" -G Ninja -DFOLIVANE_BUILD_APP=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target folivane-cli make_pages step_bench same_pixels >/dev/null
cli=$build/cli/folivane-cli
bench=$build/bench

# --- Helpers ---------------------------------------------------------------------------------
stride() {  # bytes per row of a bitmap W pixels wide at BPP bits, rounded up to 4
  echo $(( ($1 * $2 + 31) / 32 * 4 ))
}

# budget JOBS: the memory budget of folivane-cli --jobs JOBS on the book's pages, in MiB ($unit
# is the book's two pages and one spread).
budget() {
  awk -v n="$1" -v u="$unit" -v s=$kSlackMiB 'BEGIN { printf "%.1f", n * u + s }'
}

# last_row_field N: field N of the row run_timed appended last (3 wall, 5 peak), spaces removed.
last_row_field() {
  echo "${rows[-1]}" | awk -F'|' -v n="$1" '{gsub(/ /, "", $n); print $n}'
}

# run_timed NAME COMMAND...: runs the command under GNU time; appends a row to $rows.
# The peak is the largest single process of the command (GNU time reports the maximum over
# the process tree), so for two tools at once it is one of the two, not their sum.
run_timed() {
  local name=$1; shift
  local log=$work/time.log
  if ! /usr/bin/time -v -o "$log" "$@" >"$work/out.log" 2>&1; then
    echo "book_bench: $name failed:" >&2
    tail -5 "$work/out.log" >&2
    rows+=("| $name | failed | | | | |")
    return 0
  fi
  local wall user sys peak
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log" |
         awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }')
  user=$(awk -F': ' '/User time/ {print $2}' "$log")
  sys=$(awk -F': ' '/System time/ {print $2}' "$log")
  peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$log")
  local cpu ratio
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  ratio=$(awk -v w="$wall" -v f="$floor" 'BEGIN { printf "%.2f", w / f }')
  rows+=("| $name | $wall | $cpu | $peak | $ratio | ${extra:-} |")
}

# timed COMMAND...: runs the command under GNU time; sets t_wall (s), t_cpu (s), t_peak (MiB).
timed() {
  local log=$work/time.log
  if ! /usr/bin/time -v -o "$log" "$@" >"$work/out.log" 2>&1; then
    echo "book_bench: $* failed:" >&2
    tail -5 "$work/out.log" >&2
    return 1
  fi
  t_wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log" |
           awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }')
  t_cpu=$(awk -F': ' '/User time/ {u = $2} /System time/ {s = $2} END {printf "%.2f", u + s}' "$log")
  t_peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$log")
}

median() {  # the median of the numbers given
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

pass() {  # pass A B: "pass" when A <= B
  awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b ? "pass" : "FAIL") }'
}

# make_book_pages KIND: the book's pages in $work/KIND/pages, made once.
make_book_pages() {
  local kind=$1 ext generator pages=$work/$1/pages
  case $kind in
    colour) ext=png generator=colour ;;
    comic) ext=jpg generator=comic ;;
    comicpng) ext=png generator=comic ;;
    bilevel) ext=tif generator=bilevel ;;
  esac
  if [ "$(ls "$pages" 2>/dev/null | grep -c "\.$ext\$")" != "$kPages" ]; then
    echo "book_bench: making $kPages $kind pages in $pages" >&2
    rm -rf "$pages"
    mkdir -p "$work/$kind"
    "$bench/make_pages" "$generator" "$ext" "$kPages" "$pages"
  fi
}

# --- One book as a booklet PDF, beside its floor, img2pdf and the pipeline ---------------------
# The floor first (step_bench --pdf-floor, halved for two cores); then ours with --jobs 2,
# img2pdf, and img2pdf followed by pdfjam's booklet on the same page files, in turns (the one
# that starts moves on each turn), the page files read once before so that all find them in the
# page cache; then ours with --jobs 1 once, for its memory.
bench_pdf() {
  local kind=$1 ext
  case $kind in
    colour|comicpng) ext=png ;;
    comic) ext=jpg ;;
    bilevel) ext=tif ;;
  esac
  local dir=$work/$kind pages=$work/$kind/pages
  make_book_pages "$kind"
  local files=("$pages"/*."$ext")
  local total largest
  total=$(stat -c %s "${files[@]}" | awk '{ s += $1 } END { print s }')
  largest=$(stat -c %s "${files[@]}" | sort -n | tail -1)
  cat "${files[@]}" >/dev/null
  echo "book_bench: $kind book as PDF, its floor (step_bench --pdf-floor)" >&2
  local pdf_floor
  pdf_floor=$("$bench/step_bench" --pdf-floor "$pages" | awk -F= '/two_core_pdf_floor_s=/ {print $2}')
  local ours_walls=() ours_cpus=() peer_walls=() peer_cpus=() pipe_walls=() pipe_cpus=()
  local ours_peak=0 peer_peak=0 pipe_peak=0 turn who order
  local ours_pdf=$dir/pdf-ours/booklet.pdf peer_pdf=$dir/pdf-img2pdf.pdf
  local pipe_pdf=$dir/pdf-pipeline.pdf pipe_in=$dir/pdf-pipeline-pages.pdf
  for ((turn = 1; turn <= pdf_turns; turn++)); do
    case $((turn % 3)) in
      1) order="ours img2pdf pipeline" ;;
      2) order="img2pdf pipeline ours" ;;
      0) order="pipeline ours img2pdf" ;;
    esac
    for who in $order; do
      echo "book_bench: $kind book as PDF, $who, turn $turn" >&2
      case $who in
        ours)
          rm -rf "$dir/pdf-ours"; mkdir -p "$dir/pdf-ours"
          timed "$cli" --quiet --jobs 2 --format pdf "$pages" "$dir/pdf-ours" || return 0
          ours_walls+=("$t_wall"); ours_cpus+=("$t_cpu")
          ours_peak=$(awk -v a="$ours_peak" -v b="$t_peak" 'BEGIN { print (b > a ? b : a) }')
          ;;
        img2pdf)
          rm -f "$peer_pdf"
          timed img2pdf --output "$peer_pdf" "${files[@]}" || return 0
          peer_walls+=("$t_wall"); peer_cpus+=("$t_cpu")
          peer_peak=$(awk -v a="$peer_peak" -v b="$t_peak" 'BEGIN { print (b > a ? b : a) }')
          ;;
        pipeline)
          rm -f "$pipe_pdf" "$pipe_in"
          timed bash -c 'img2pdf --output "$1" "${@:3}" &&
                         pdfjam --quiet --booklet true --landscape --outfile "$2" "$1"' \
            pipeline "$pipe_in" "$pipe_pdf" "${files[@]}" || return 0
          pipe_walls+=("$t_wall"); pipe_cpus+=("$t_cpu")
          pipe_peak=$(awk -v a="$pipe_peak" -v b="$t_peak" 'BEGIN { print (b > a ? b : a) }')
          ;;
      esac
    done
  done
  rm -rf "$dir/pdf-ours1"; mkdir -p "$dir/pdf-ours1"
  echo "book_bench: $kind book as PDF, ours with --jobs 1" >&2
  timed "$cli" --quiet --jobs 1 --format pdf "$pages" "$dir/pdf-ours1" || return 0
  local ours1_wall=$t_wall ours1_peak=$t_peak

  local ours_wall peer_wall pipe_wall ours_size peer_size size_target budget1 budget2
  ours_wall=$(median "${ours_walls[@]}")
  peer_wall=$(median "${peer_walls[@]}")
  pipe_wall=$(median "${pipe_walls[@]}")
  ours_size=$(stat -c %s "$ours_pdf")
  peer_size=$(stat -c %s "$peer_pdf")
  size_target=$(awk -v t="$total" -v n="${#files[@]}" -v f=$kPdfSizeFactor -v b=$kPdfBytesPerPage \
    'BEGIN { printf "%.0f", t * f + n * b }')
  local times='BEGIN { printf "%.2f", w * f }' ratio='BEGIN { printf "%.2f", a / b }'
  budget1=$(awk -v p="$largest" -v e=$kPdfPageSlackMiB -v s=$kSlackMiB \
    'BEGIN { printf "%.1f", p / 1048576 + e + s }')
  budget2=$(awk -v p="$largest" -v e=$kPdfPageSlackMiB -v s=$kSlackMiB \
    'BEGIN { printf "%.1f", 2 * (p / 1048576 + e) + s }')
  local mib='BEGIN { printf "%.2f", b / 1048576 }'
  echo
  echo "### $kind book as one PDF: ${#files[@]} $ext page files," \
    "$(awk -v b="$total" "$mib") MiB (largest $(awk -v b="$largest" "$mib") MiB)"
  echo
  echo "| run | wall (s), median of $pdf_turns | each turn (s) | CPU (s), median | peak (MiB) | file (MiB) |"
  echo "|---|---:|---|---:|---:|---:|"
  echo "| floor (two cores) | $pdf_floor | | | | |"
  echo "| folivane-cli --jobs 2 --format pdf | $ours_wall | ${ours_walls[*]} |" \
    "$(median "${ours_cpus[@]}") | $ours_peak | $(awk -v b="$ours_size" "$mib") |"
  echo "| img2pdf (no imposition) | $peer_wall | ${peer_walls[*]} |" \
    "$(median "${peer_cpus[@]}") | $peer_peak | $(awk -v b="$peer_size" "$mib") |"
  echo "| img2pdf, then pdfjam --booklet | $pipe_wall | ${pipe_walls[*]} |" \
    "$(median "${pipe_cpus[@]}") | $pipe_peak | $(awk -v b="$(stat -c %s "$pipe_pdf")" "$mib") |"
  echo "| folivane-cli --jobs 1 --format pdf | $ours1_wall | | | $ours1_peak | |"
  echo
  # Held to a target, or for information only (the G4 book's pipeline).
  held() { if [ "$kind" = bilevel ]; then echo "for information"; else pass "$@"; fi; }
  echo "wall: $ours_wall s against ${kPdfFloorTarget} x the floor's $pdf_floor s =" \
    "$(awk -v w="$pdf_floor" -v f=$kPdfFloorTarget "$times") s" \
    "($(awk -v a="$ours_wall" -v b="$pdf_floor" "$ratio") x):" \
    "$(pass "$ours_wall" "$(awk -v w="$pdf_floor" -v f=$kPdfFloorTarget "$times")")"
  echo "wall: against ${kImg2pdfTarget} x img2pdf's $peer_wall s" \
    "($(awk -v a="$ours_wall" -v b="$peer_wall" "$ratio") x):" \
    "$(pass "$ours_wall" "$(awk -v w="$peer_wall" -v f=$kImg2pdfTarget "$times")")"
  echo "wall: against ${kPipelineTarget} x the pipeline's $pipe_wall s" \
    "($(awk -v a="$ours_wall" -v b="$pipe_wall" "$ratio") x):" \
    "$(held "$ours_wall" "$(awk -v w="$pipe_wall" -v f=$kPipelineTarget "$times")")"
  echo "file: $ours_size bytes against ${kPdfSizeFactor} x $total + ${#files[@]} x" \
    "$kPdfBytesPerPage = $size_target bytes: $(pass "$ours_size" "$size_target")"
  echo "peak, --jobs 2: $ours_peak MiB against 2 x (the largest page file + $kPdfPageSlackMiB MiB)" \
    "+ $kSlackMiB MiB = $budget2 MiB: $(pass "$ours_peak" "$budget2")"
  echo "peak, --jobs 1: $ours1_peak MiB against $budget1 MiB: $(pass "$ours1_peak" "$budget1")"
}

# --- One book --------------------------------------------------------------------------------
bench_book() {
  local kind=$1 ext format
  case $kind in
    colour) ext=png format=png ;;
    comic) ext=jpg format=jpg ;;
    comicpng) ext=png format=png ;;
    bilevel) ext=tif format=png ;;
  esac
  local dir=$work/$kind pages=$work/$kind/pages
  make_book_pages "$kind"

  # Budgets from the pages as read: colour pages and grey PNG pages 24 bpp, grey JPEG pages
  # 8 bpp (236 greys), 1-bit TIFF pages 1 bpp.
  local w h bpp
  case $kind in
    colour) w=2039 h=2894 bpp=24 ;;
    comic) w=4299 h=6071 bpp=8 ;;
    comicpng) w=4299 h=6071 bpp=24 ;;
    bilevel) w=6992 h=9921 bpp=1 ;;
  esac
  local page=$(( $(stride $w $bpp) * h )) spread=$(( $(stride $((2 * w)) $bpp) * h ))
  local unit
  unit=$(awk -v p=$page -v s=$spread 'BEGIN { printf "%.1f", (2 * p + s) / 1048576 }')

  echo "book_bench: $kind book, two-core floor (step_bench --book-floor)" >&2
  local floor_line
  floor_line=$("$bench/step_bench" --book-floor "$pages")
  floor=$(echo "$floor_line" | awk -F= '/two_core_floor_s=/ {print $2}')

  # The plan gives the pairs; the other tools join the same pages under the same names.
  local jobs=$dir/jobs.txt
  "$cli" --plan --format "$format" "$pages" |
    while IFS=$'\t' read -r name left right; do
      printf '%s %s %s\n' "$pages/$left" "$pages/$right" "$name"
    done >"$jobs"

  rows=()
  local n
  for n in 1 2; do
    rm -rf "$dir/ours$n"; mkdir -p "$dir/ours$n"
    echo "book_bench: $kind book, folivane-cli --jobs $n" >&2
    extra="budget $(budget $n) MiB"
    run_timed "folivane-cli --jobs $n" "$cli" --quiet --jobs "$n" --format "$format" "$pages" "$dir/ours$n"
    ours_peak[$n]=$(last_row_field 5)
    ours_wall[$n]=$(last_row_field 3)
  done
  # The colour book as one PDF and in the saddle layout: the same work but the container and
  # the pairing of pages, against the same book as PNG spreads in sheets.
  local variants=()
  if [ "$kind" = colour ]; then
    local variant
    for variant in pdf saddle; do
      rm -rf "$dir/ours-$variant"; mkdir -p "$dir/ours-$variant"
      echo "book_bench: $kind book, folivane-cli --jobs 2, $variant" >&2
      extra="budget $(budget 2) MiB"
      if [ $variant = pdf ]; then
        run_timed "folivane-cli --jobs 2 --format pdf" "$cli" --quiet --jobs 2 --format pdf \
          "$pages" "$dir/ours-$variant"
      else
        run_timed "folivane-cli --jobs 2 --layout saddle" "$cli" --quiet --jobs 2 \
          --layout saddle --format "$format" "$pages" "$dir/ours-$variant"
      fi
      variant_peak[$variant]=$(last_row_field 5)
      variant_wall[$variant]=$(last_row_field 3)
      variants+=("$variant")
    done
  fi
  extra=""

  local vips_out magick_opts
  if [ "$format" = png ]; then
    vips_out='[compression=7,filter=sub]'
    # Second digit 1: the Sub filter on every row, first digit 7: zlib level 7.
    magick_opts=(-quality 71)
  else
    vips_out='[Q=90]'
    magick_opts=(-quality 90)
  fi
  local peer p
  for peer in $peers; do
    for p in 1 2; do
      rm -rf "$dir/$peer$p"; mkdir -p "$dir/$peer$p"
      echo "book_bench: $kind book, $peer, $p at once" >&2
      # One spread per process: the helper joins one "LEFT RIGHT NAME" triple.
      local helper=$dir/$peer-join.sh
      if [ "$peer" = vips ]; then
        if [ "$format" = jpg ]; then
          extra="writes 1-component JPEG, no dithering"
        else
          extra="Sub filter, level 7; libpng's filtered zlib strategy"
        fi
        printf '#!/bin/sh\nexec vips join "$1" "$2" "%s/$3.%s%s" horizontal\n' \
          "$dir/$peer$p" "$ext" "$vips_out" >"$helper"
        chmod +x "$helper"
        run_timed "vips join, $p at once" xargs -P"$p" -n3 "$helper" <"$jobs"
      else
        extra=$([ "$format" = png ] && echo "not like for like: writes unfiltered rows" || true)
        printf '#!/bin/sh\nexec %s "$1" "$2" +append %s "%s/$3.%s"\n' \
          "$magick" "${magick_opts[*]}" "$dir/$peer$p" "$ext" >"$helper"
        chmod +x "$helper"
        run_timed "convert +append, $p at once" xargs -P"$p" -n3 "$helper" <"$jobs"
      fi
    done
  done
  extra=""

  # Same pixels as libvips (PNG only; JPEG is lossy and each tool quantises its own way).
  local same="pixels not compared (JPEG is lossy)"
  [ "$format" = png ] && same="pixels not compared (vips did not run)"
  if [ "$format" = png ] && [ -d "$dir/vips1" ] && [ -n "$(ls "$dir/vips1")" ]; then
    same="same pixels as vips join: yes"
    local name
    while read -r _ _ name; do
      if ! "$bench/same_pixels" "$dir/ours1/$name.png" "$dir/vips1/$name.png" >/dev/null; then
        same="same pixels as vips join: NO ($name differs)"
        break
      fi
    done <"$jobs"
  fi

  local target_wall target_peak
  target_wall=$(awk -v f="$floor" -v t=$kTarget 'BEGIN { printf "%.2f", f * t }')
  echo
  echo "### $kind book: $kPages pages ($w x $h, $ext) into $((kPages / 2)) spreads ($format)"
  echo
  echo "$floor_line" | head -1
  echo "two-core floor: $floor s; target: folivane-cli --jobs 2 within ${kTarget}x = $target_wall s"
  echo
  echo "| run | wall (s) | CPU (s) | peak (MiB) | wall / two-core floor | note |"
  echo "|---|---:|---:|---:|---:|---|"
  printf '%s\n' "${rows[@]}"
  echo
  echo "$same"
  local n2
  for n2 in 1 2; do
    target_peak=$(budget $n2)
    echo "folivane-cli --jobs $n2: peak ${ours_peak[$n2]} MiB against $target_peak MiB:" \
      "$(awk -v a="${ours_peak[$n2]}" -v b="$target_peak" 'BEGIN { print (a <= b ? "pass" : "FAIL") }')"
  done
  echo "folivane-cli --jobs 2: wall ${ours_wall[2]} s against $target_wall s:" \
    "$(awk -v a="${ours_wall[2]}" -v b="$target_wall" 'BEGIN { print (a <= b ? "pass" : "FAIL") }')"
  local v target budget2
  budget2=$(budget 2)
  for v in "${variants[@]}"; do
    if [ "$v" = pdf ]; then target=$kPdfTarget; else target=$kSaddleTarget; fi
    echo "folivane-cli --jobs 2, $v: wall ${variant_wall[$v]} s," \
      "$(awk -v a="${variant_wall[$v]}" -v b="${ours_wall[2]}" 'BEGIN { printf "%.3f", a / b }')x" \
      "the PNG sheets (target ${target}x):" \
      "$(awk -v a="${variant_wall[$v]}" -v b="${ours_wall[2]}" -v t=$target 'BEGIN { print (a <= b * t ? "pass" : "FAIL") }');" \
      "peak ${variant_peak[$v]} MiB against $budget2 MiB:" \
      "$(awk -v a="${variant_peak[$v]}" -v b="$budget2" 'BEGIN { print (a <= b ? "pass" : "FAIL") }')"
  done
}

mkdir -p "$work"
# Debian's ImageMagick policy caps the pixel cache at 256 MiB of memory and 1 GiB of disk, which
# a comic spread (52 million pixels at 16 bits per sample) exceeds; a policy of our own lifts it.
mkdir -p "$work/magick-policy"
cat >"$work/magick-policy/policy.xml" <<'POLICY'
<policymap>
  <policy domain="resource" name="memory" value="2GiB"/>
  <policy domain="resource" name="map" value="4GiB"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
  <policy domain="resource" name="area" value="1GP"/>
  <policy domain="resource" name="disk" value="8GiB"/>
</policymap>
POLICY
export MAGICK_CONFIGURE_PATH=$work/magick-policy
declare -a rows
declare -A ours_peak ours_wall variant_peak variant_wall
floor=1
echo "book_bench: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for b in "${books[@]}"; do
  case " $parts " in *" spreads "*) bench_book "$b" ;; esac
  case " $parts " in *" pdf "*) bench_pdf "$b" ;; esac
done
