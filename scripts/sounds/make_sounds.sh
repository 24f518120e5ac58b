#!/usr/bin/env bash
# Synthesises the alert sounds and the white-noise loops in assets/audios with sox and lame.
# The loops end exactly where they begin: their first seconds are cross-faded with the seconds
# that follow their end, so playing one over and over has no seam. Run it only to update the
# committed files (Debian packages sox and lame).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out="$here/../../assets/audios"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

rate=44100
# -R: the same noise on every run, so regenerating gives the same files.
sx() { sox -R -V1 "$@"; }

encode() {  # encode WAV MP3 BITRATE
  lame --quiet --noreplaygain -m m -b "$3" "$1" "$2"
}

# One struck partial: frequency, length, level.
partial() {
  sx -n -r $rate -c 1 "$work/p_$1_$4.wav" synth "$2" sine "$1" fade l 0.004 "$2" "$(echo "$2 - 0.004" | bc)" vol "$3"
}

# A bell: a few inharmonic partials, the high ones dying first.
make_bell() {
  local base=659.25
  local parts=()
  local i=0
  for spec in "1.0 2.6 0.9" "2.0 1.8 0.45" "2.76 1.3 0.3" "5.4 0.7 0.16" "0.5 2.6 0.25"; do
    set -- $spec
    partial "$(echo "$base * $1" | bc -l)" "$2" "$3" "bell$i"
    parts+=(-v 1 "$work/p_$(echo "$base * $1" | bc -l)_bell$i.wav")
    i=$((i + 1))
  done
  sx -m "${parts[@]}" "$work/bell.wav" pad 0 0.2 gain -n -1
  encode "$work/bell.wav" "$out/bell.mp3" 96
}

# A wind chime: four light bell strokes of a pentatonic chord, one after another.
make_chime() {
  local parts=()
  local delay
  local i=0
  for note in "1046.5 0.0" "1318.5 0.16" "1568.0 0.31" "2093.0 0.5" "1568.0 0.74"; do
    set -- $note
    delay=$2
    partial "$1" 1.6 0.8 "c$i"
    partial "$(echo "$1 * 2.76" | bc -l)" 0.5 0.18 "c$i"
    sx -m -v 1 "$work/p_$1_c$i.wav" -v 1 "$work/p_$(echo "$1 * 2.76" | bc -l)_c$i.wav" "$work/stroke$i.wav" \
      pad "$delay" 0
    parts+=(-v 1 "$work/stroke$i.wav")
    i=$((i + 1))
  done
  sx -m "${parts[@]}" "$work/chime.wav" pad 0 0.2 gain -n -1
  encode "$work/chime.wav" "$out/chime.mp3" 96
}

# A digital alarm clock: three groups of two soft square beeps.
make_digital() {
  sx -n -r $rate -c 1 "$work/beep.wav" synth 0.09 square 2093 lowpass 5000 fade h 0.004 0.09 0.01 vol 0.5
  sx -n -r $rate -c 1 "$work/gap.wav" trim 0 0.07
  sx -n -r $rate -c 1 "$work/rest.wav" trim 0 0.32
  sx "$work/beep.wav" "$work/gap.wav" "$work/beep.wav" "$work/rest.wav" "$work/pair.wav"
  sx "$work/pair.wav" "$work/pair.wav" "$work/pair.wav" "$work/digital.wav" gain -n -2
  encode "$work/digital.wav" "$out/digital.mp3" 96
}

# Makes LENGTH seconds of NAME.wav loop: its first FADE seconds are mixed (equal power) with the
# FADE seconds after LENGTH of the raw take, which must be LENGTH + FADE long.
make_seamless() {
  local name=$1 length=$2 fade=$3
  local raw="$work/$name.raw.wav"
  sx "$raw" "$work/$name.head.wav" trim 0 "$fade" fade q "$fade"
  sx "$raw" "$work/$name.tail.wav" trim "$length" "$fade" fade q 0 "$fade" "$fade"
  sx -m -v 1 "$work/$name.head.wav" -v 1 "$work/$name.tail.wav" "$work/$name.joint.wav"
  sx "$raw" "$work/$name.body.wav" trim "$fade" "$(echo "$length - $fade" | bc)"
  sx "$work/$name.joint.wav" "$work/$name.body.wav" "$work/$name.wav"
  encode "$work/$name.wav" "$out/$name.mp3" 48
}

# Rain: dense hiss of drops over a soft low patter. Length a multiple of every modulation period.
make_rain() {
  sx -n -r $rate -c 1 "$work/rain.hiss.wav" synth 26 pinknoise highpass 500 lowpass 7000 vol 0.5
  sx -n -r $rate -c 1 "$work/rain.body.wav" synth 26 brownnoise lowpass 900 tremolo 0.25 20 vol 0.6
  sx -m -v 1 "$work/rain.hiss.wav" -v 1 "$work/rain.body.wav" "$work/rain.raw.wav" gain -n -4
  make_seamless rain 24 2
}

# Forest: a gentle breeze in the leaves and a few bird calls.
make_forest() {
  sx -n -r $rate -c 1 "$work/forest.air.wav" synth 26 pinknoise bandpass 900 1.2q tremolo 0.1 35 vol 0.35
  local parts=(-v 1 "$work/forest.air.wav")
  local i=0
  for call in "2.0 3200 4200" "2.25 3300 4300" "6.4 2600 3400" "6.58 2700 3500" "6.76 2800 3600" \
    "11.2 3800 3000" "14.9 3000 4100" "15.1 3100 4200" "19.0 2400 3100" "19.2 2500 3200"; do
    set -- $call
    sx -n -r $rate -c 1 "$work/bird$i.wav" synth 0.14 sine "$2:$3" fade h 0.02 0.14 0.08 vol 0.12 pad "$1" 0
    parts+=(-v 1 "$work/bird$i.wav")
    i=$((i + 1))
  done
  sx -m "${parts[@]}" "$work/forest.raw.wav" trim 0 26 gain -n -4
  make_seamless forest 24 2
}

# Ocean: surf rising and falling every eight seconds.
make_ocean() {
  sx -n -r $rate -c 1 "$work/ocean.raw.wav" synth 27 brownnoise synth 27 pinknoise mix \
    lowpass 1800 tremolo 0.125 75 gain -n -4
  make_seamless ocean 24 3
}

# Wind: low, slowly swelling air.
make_wind() {
  sx -n -r $rate -c 1 "$work/wind.low.wav" synth 23 brownnoise bandpass 400 0.8q tremolo 0.1 45 vol 0.8
  sx -n -r $rate -c 1 "$work/wind.whistle.wav" synth 23 pinknoise bandpass 1100 6q tremolo 0.2 60 vol 0.3
  sx -m -v 1 "$work/wind.low.wav" -v 1 "$work/wind.whistle.wav" "$work/wind.raw.wav" gain -n -4
  make_seamless wind 20 3
}

make_bell
make_chime
make_digital
make_rain
make_forest
make_ocean
make_wind
ls -l "$out"
