#!/usr/bin/env bash
# Runs the content tool's real executable: generated pictures pass lint, broken packages
# fail it, and the command line reports misuse with exit status 2.
set -u
exe=$1
mode=$2
settings=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAILED: $*"; exit 1; }
# Runs the tool and checks its exit status; the output is kept for the message.
expect_status() {
  local want=$1; shift
  "$exe" "$@" >"$work/out" 2>&1
  local got=$?
  [ "$got" -eq "$want" ] || { cat "$work/out"; fail "brimora-studio $* exited with $got, not $want"; }
}

case "$mode" in
  round_trip)
    for style in stained-glass mandala waves flowers butterfly; do
      for run in "64 1" "150 2" "256 3"; do
        set -- $run
        # The default settings are found beside the executable.
        expect_status 0 generate --id "p$2" --size "$1" --seed "$2" --style "$style" --out "$work/$style"
        expect_status 0 lint "$work/$style/p$2.pdf"
        grep -q "sound" "$work/out" || fail "lint did not call $style p$2 sound"
        [ "$(head -c 2 "$work/$style/p$2.jpg" | od -An -tx1 | tr -d ' ')" = "ffd8" ] || fail "the thumbnail of $style p$2 is not a JPEG"
      done
    done
    # The loose files package again into a sound package.
    expect_status 0 generate --id loose --size 96 --seed 9 --out "$work/keep" --keep-files --palette 8
    d="$work/keep/loose"
    expect_status 0 pack --id again --color "$d/loose_color.jpg" --zone "$d/loose_zone.jpg" --grey "$d/loose_grey.jpg" \
      --mark "$d/loose_mark.json" --out "$work/keep"
    expect_status 0 lint "$work/keep/again.pdf"
    # A picture shown as a colour-vision deficiency sees it: a PNG of the same size; misuse is
    # status 2, an input that is no image status 1.
    expect_status 0 simulate "$work/keep/loose.jpg" --as deuteranopia --out "$work/seen.png"
    [ "$(head -c 4 "$work/seen.png" | od -An -tx1 | tr -d ' ')" = "89504e47" ] || fail "the simulation is not a PNG"
    expect_status 2 simulate "$work/keep/loose.jpg" --as deutan --out "$work/seen2.png"
    expect_status 2 simulate --as tritanopia --out "$work/seen2.png"
    expect_status 1 simulate "$work/keep/loose/loose_mark.json" --as tritanopia --out "$work/seen2.png"
    [ ! -e "$work/seen2.png" ] || fail "a refused simulation wrote output"
    ;;
  broken_packages)
    python3 "$here/tools/lint_fixtures.py" "$work/fixtures" || fail "cannot write the fixtures"
    for case in sound unknown_zone split_zone one_pixel_zone centre_outside mismatched_sizes; do
      f="$work/fixtures/$case"
      expect_status 0 pack --id "$case" --color "$f/color.png" --zone "$f/zone.png" --grey "$f/grey.png" --mark "$f/mark.json" \
        --out "$work/packages"
    done
    expect_status 0 lint "$work/packages/sound.pdf"
    expect_status 1 lint "$work/packages/unknown_zone.pdf"; grep -q "unknown-zone: zone 3 at (1, 6)" "$work/out" || fail "unknown zone"
    expect_status 1 lint "$work/packages/split_zone.pdf"; grep -q "split-zone: zone 1" "$work/out" || fail "split zone"
    expect_status 1 lint "$work/packages/one_pixel_zone.pdf"; grep -q "tiny-zone: zone 3 at (0, 0)" "$work/out" || fail "one-pixel zone"
    expect_status 1 lint "$work/packages/centre_outside.pdf"; grep -q "centre-outside: zone 2 at (12, 3)" "$work/out" || fail "centre"
    expect_status 1 lint "$work/packages/mismatched_sizes.pdf"; grep -q "image-size" "$work/out" || fail "image sizes"
    # Other passwords than the package was made with.
    sed -e 's/"OutterPw": *"[^"]*"/"OutterPw": "Z9z9z9z9z9z9z9z9"/' "$settings" >"$work/other.json"
    expect_status 1 lint "$work/packages/sound.pdf" --settings "$work/other.json"; grep -q "OutterPw" "$work/out" || fail "password"
    # A package under another name lacks the inner package of that name.
    cp "$work/packages/sound.pdf" "$work/packages/renamed.pdf"
    expect_status 1 lint "$work/packages/renamed.pdf"; grep -q "does not hold renamed.dat" "$work/out" || fail "missing file"
    expect_status 1 lint "$work/packages/absent.pdf"
    ;;
  convert)
    python3 "$here/tools/convert_inputs.py" "$work/in" 256 || fail "cannot write the inputs"
    for input in house.svg fish.svg sunset.svg landscape.png shapes.png transparent.png gradient.png; do
      id=${input%.*}
      expect_status 0 convert "$work/in/$input" --id "$id" --size 384 --out "$work/conv" --report "$work/conv/$id.json" \
        --preview "$work/conv/$id.png"
      expect_status 0 lint "$work/conv/$id.pdf"
      grep -q "sound" "$work/out" || fail "lint did not call $input sound"
      ! grep -q "warning" "$work/out" || { cat "$work/out"; fail "$input breaks the paintability rule"; }
      python3 -c "import json,sys; r=json.load(open(sys.argv[1])); assert r['zones'] > 0 and r['touchTargetPixels'] > 7 and 'merge' in r['stepsMs']" \
        "$work/conv/$id.json" || fail "the report of $input is incomplete"
      [ "$(head -c 4 "$work/conv/$id.png" | od -An -tx1 | tr -d ' ')" = "89504e47" ] || fail "the preview of $input is not a PNG"
    done
    expect_status 0 convert "$work/in/gradient.png" --id limited --colours 8 --detail low --out "$work/conv" --report "$work/conv/limited.json"
    python3 -c "import json,sys; assert json.load(open(sys.argv[1]))['colours'] <= 8" "$work/conv/limited.json" || fail "--colours 8 is not kept"
    # The same input and options give the same bytes.
    expect_status 0 convert "$work/in/landscape.png" --id landscape --size 384 --seed 4 --out "$work/again1"
    expect_status 0 convert "$work/in/landscape.png" --id landscape --size 384 --seed 4 --out "$work/again2"
    cmp -s "$work/again1/landscape.pdf" "$work/again2/landscape.pdf" || fail "two conversions of one input differ"
    # Refused input: status 2, one line saying why, and nothing written.
    for bad in huge.png truncated.png text.png external.svg external-use.svg; do
      expect_status 2 convert "$work/in/$bad" --id bad --out "$work/refused"
      [ "$(wc -l <"$work/out")" -eq 1 ] || { cat "$work/out"; fail "$bad is not refused in one line"; }
    done
    expect_status 2 convert "$work/in/none.png" --id bad --out "$work/refused"
    [ ! -e "$work/refused/bad.pdf" ] || fail "a refused input left a package"
    ;;
  command_line)
    expect_status 0 --help
    for command in generate convert pack lint catalogue; do
      expect_status 0 "$command" --help
      grep -q -- "--settings" "$work/out" || fail "$command --help does not list its options"
    done
    expect_status 2
    expect_status 2 paint
    expect_status 2 generate --size 64 --seed 1 --out "$work/x"
    expect_status 2 generate --id a --size 64 --seed 1
    expect_status 2 generate --id a --size big --seed 1 --out "$work/x"
    expect_status 2 generate --id a --size 32 --seed 1 --out "$work/x"
    expect_status 2 generate --id a --size 64 --seed -1 --out "$work/x"
    expect_status 2 generate --id a --size 64 --seed 1 --out "$work/x" --style cubist
    expect_status 2 generate --id a --size 64 --seed 1 --out "$work/x" --palette 41
    expect_status 2 generate --id ../a --size 64 --seed 1 --out "$work/x"
    expect_status 2 generate --id a --size 64 --seed 1 --out "$work/x" --colour red
    expect_status 2 convert --id a --out "$work/x"
    expect_status 2 convert in.png --out "$work/x"
    expect_status 2 convert in.png --id a --out "$work/x" --detail extreme
    expect_status 2 convert in.png --id a --out "$work/x" --colours 7
    expect_status 2 convert in.png --id a --out "$work/x" --size 9000
    expect_status 2 pack --id a --color c --zone z --grey g --out "$work/x"
    expect_status 2 lint
    expect_status 2 lint a.pdf b.pdf
    expect_status 2 catalogue --out "$work/x" --size 47
    expect_status 2 catalogue --out "$work/x" --jobs 0
    [ ! -e "$work/x" ] || fail "a usage error wrote output"
    # Failures that are not misuse exit with 1 and say why.
    expect_status 1 generate --id a --size 64 --seed 1 --out "$work/x" --settings "$work/none.json"
    grep -q "none.json" "$work/out" || fail "a missing settings file must be named"
    expect_status 1 pack --id a --color "$work/c" --zone "$work/z" --grey "$work/g" --mark "$work/m" --out "$work/x"
    grep -q "cannot read" "$work/out" || fail "an unreadable input must be named"
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
exit 0
