#!/usr/bin/env bash
# Regenerates every file in Sounds/ from nothing but sox and lame: two short
# effects and five looping music tracks.  Run from anywhere:
#   tools/make_sounds.sh
# The output is deterministic: noise comes from sox's fixed seed (-R), no
# dither is added (-D), and the bubble/sparkle patterns come from a seeded
# generator below.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT="$ROOT/Sounds"
RATE=44100
# Reverb and echo tails are rendered past the loop end and folded back onto
# its start, so the wrap sounds exactly like any other bar.
TAIL_SECONDS=6
MUSIC_KBPS=112
EFFECT_KBPS=128
TARGET_RMS_DB=-18
PEAK_CEILING_DB=-2

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

die() {
	printf 'make_sounds: %s\n' "$*" >&2
	exit 1
}

for tool in sox lame awk; do
	command -v "$tool" >/dev/null || die "$tool is needed (apt-get install sox lame)"
done

# sox with a fixed noise seed and no dither; any clipping anywhere in the
# chain is treated as a fault rather than a warning.
sx() {
	local err
	if ! err=$(sox -R -D -V2 "$@" 2>&1 >/dev/null); then
		printf 'sox %s\n%s\n' "$*" "$err" >&2
		return 1
	fi
	if [[ $err == *clipped* ]]; then
		printf 'clipping in: sox %s\n%s\n' "$*" "$err" >&2
		return 1
	fi
	[[ -z $err ]] || printf "%s\n  in: sox %s\n" "$err" "$*" >&2
}

# Intermediate files are mono or stereo 32-bit float at RATE.
FLOAT=(-b 32 -e floating-point)

calc() { awk "BEGIN { printf \"%.6f\", $* }"; }

# ---------------------------------------------------------------- pitches

# Note name (C4, F#3, Bb5) to semitones from A4.
semitone() {
	local name=$1 letter accidental octave pc
	letter=${name:0:1}
	accidental=${name:1:1}
	case $letter in
	C) pc=0 ;; D) pc=2 ;; E) pc=4 ;; F) pc=5 ;; G) pc=7 ;; A) pc=9 ;; B) pc=11 ;;
	*) die "bad note name: $name" ;;
	esac
	case $accidental in
	'#') pc=$((pc + 1)) octave=${name:2} ;;
	b) pc=$((pc - 1)) octave=${name:2} ;;
	*) octave=${name:1} ;;
	esac
	[[ $octave =~ ^[0-9]$ ]] || die "bad note name: $name"
	echo $(((octave - 4) * 12 + pc - 9 + TRANSPOSE))
}

hz() { calc "440 * exp(($1) / 12 * log(2))"; }

# ------------------------------------------------------ seeded randomness

RNG=1
seed() { RNG=$1; }
# Sets REPLY to 0..$1-1 (a plain LCG: the same on every machine and shell).
rand() {
	RNG=$(((RNG * 1103515245 + 12345) % 2147483648))
	REPLY=$(((RNG / 65536) % $1))
}

# ------------------------------------------------------------ instruments
# inst_NAME PITCH FREQS SAMPLES OUT: a mono float note exactly SAMPLES long.
# FREQS is one or more Hz values separated by spaces (chords).

# gen K OUT EFFECTS...: synthesises K channels (one per tone) and leaves the
# effects to mix them down to one.  Levels are set right after the mix-down,
# before any filter, so no stage runs past full scale.
gen() {
	local k=$1 out=$2
	shift 2
	sx -r $RATE -c "$k" -n -c 1 "${FLOAT[@]}" "$out" "$@"
}

samples() { awk "BEGIN { printf \"%d\", $1 * $RATE }"; }

# Sets FIT to the effects that pad (or cut) a sound of LEN samples to
# exactly fill a slot of N.
FIT=()
fit() {
	local n=$1 len=$2
	if ((n > len)); then FIT=(pad 0 "$((n - len))s"); else FIT=(trim 0 "${n}s" fade h 0 -0 64s); fi
}

# Bright plucked string, softened so the attack is a tap, not a scratch.
inst_pluck() {
	local f=$2 n=$3
	gen 1 "$4" synth "${n}s" pluck "$f" vol 0.5 lowpass 3000 lowpass 4500 fade q 0.004 -0 0.04
}

# Mallet: a sine with a quiet octave and an exponential-ish decay.
inst_mallet() {
	local f=$2 n=$3
	gen 3 "$4" synth "${n}s" sine "$f" sine "$(calc "$f * 2")" sine "$(calc "$f * 4")" \
		remix 1v0.45,2v0.12,3v0.03 fade l 0.004 -0 "$(calc "$n / $RATE - 0.004")"
}

# Celesta/music box: fundamental plus bright, quickly fading partials.
inst_celesta() {
	local f=$2 n=$3
	gen 3 "$4" synth "${n}s" sine "$f" sine "$(calc "$f * 4")" sine "$(calc "$f * 3")" \
		remix 1v0.4,2v0.06,3v0.04 fade p 0.003 -0 "$(calc "$n / $RATE - 0.003")"
}

# Low bell with slightly inharmonic partials, for the dungeon.
inst_bell() {
	local f=$2 n=$3
	gen 4 "$4" synth "${n}s" sine "$f" sine "$(calc "$f * 2.01")" \
		sine "$(calc "$f * 2.76")" sine "$(calc "$f * 5.4")" \
		remix 1v0.33,2v0.14,3v0.07,4v0.02 fade l 0.006 -0 "$(calc "$n / $RATE - 0.006")"
}

# Chord pad: soft triangles, slow swell and release.
inst_pad() {
	local freqs n=$3 spec=() f
	read -ra freqs <<<"$2"
	for f in "${freqs[@]}"; do spec+=(triangle "$f"); done
	gen ${#freqs[@]} "$4" synth "${n}s" "${spec[@]}" remix - vol 0.5 lowpass 1400 fade q 0.35 -0 0.6
}

# String section chord: filtered sawtooth, for the palace and dungeon.
inst_strings() {
	local freqs n=$3 spec=() f
	read -ra freqs <<<"$2"
	for f in "${freqs[@]}"; do spec+=(sawtooth "$f"); done
	gen ${#freqs[@]} "$4" synth "${n}s" "${spec[@]}" remix - vol 0.45 lowpass 900 lowpass 1800 fade q 0.25 -0 0.45
}

# Horn lead: sawtooth rounded off by two low-pass stages, gentle attack.
inst_horn() {
	local f=$2 n=$3
	gen 2 "$4" synth "${n}s" sawtooth "$f" sine "$f" \
		remix 1v0.25,2v0.3 lowpass 1500 lowpass 2400 fade q 0.05 -0 0.12
}

# Round bass: sine with a touch of its octave and a decaying pluck.
inst_bass() {
	local f=$2 n=$3
	gen 3 "$4" synth "${n}s" sine "$f" sine "$(calc "$f * 2")" pluck "$f" \
		remix 1v0.35,2v0.07,3v0.18 lowpass 700 fade h 0.008 -0 0.08
}

# Long, dark drone note.
inst_drone() {
	local f=$2 n=$3
	gen 3 "$4" synth "${n}s" sine "$f" sawtooth "$(calc "$f * 1.003")" sine "$(calc "$f * 1.5")" \
		remix 1v0.35,2v0.15,3v0.1 lowpass 350 fade q 0.8 -0 1.2
}

# Bubble plop: a short upward sine sweep, then silence for the rest of the slot.
inst_plop() {
	local f=$2 n=$3 len
	len=$(samples 0.075)
	fit "$n" "$len"
	gen 1 "$4" synth "${len}s" sine "$f/$(calc "$f * 2.3")" vol 0.45 fade q 0.004 -0 0.06 "${FIT[@]}"
}

# Slow drip for the dungeon: lower and shorter than a plop.
inst_drip() {
	local f=$2 n=$3 len
	len=$(samples 0.05)
	fit "$n" "$len"
	gen 1 "$4" synth "${len}s" sine "$f/$(calc "$f * 3")" vol 0.4 fade q 0.002 -0 0.045 "${FIT[@]}"
}

# High, glassy sparkle.
inst_sparkle() {
	local f=$2 n=$3 len
	len=$(samples 0.35)
	fit "$n" "$len"
	gen 2 "$4" synth "${len}s" sine "$f" sine "$(calc "$f * 2.5")" \
		remix 1v0.24,2v0.06 fade l 0.002 -0 0.34 "${FIT[@]}"
}

# Soft kick: a falling sine thump.
inst_kick() {
	local n=$3 len
	len=$(samples 0.22)
	fit "$n" "$len"
	gen 1 "$4" synth "${len}s" sine 110/42 vol 0.7 fade q 0.003 -0 0.2 "${FIT[@]}"
}

# Shaker tick: a whisper of high noise.
inst_tick() {
	local n=$3 len
	len=$(samples 0.04)
	fit "$n" "$len"
	gen 1 "$4" synth "${len}s" whitenoise vol 0.25 highpass 5000 lowpass 9000 lowpass 12000 fade l 0.002 -0 0.037 "${FIT[@]}"
}

# Timpani: low sine with a soft felt-mallet noise at the start.
inst_timpani() {
	local f=$2 n=$3 len
	len=$(samples 0.9)
	fit "$n" "$len"
	gen 2 "$4" synth "${len}s" sine "$(calc "$f * 1.02")/$f" brownnoise \
		remix 1v0.55,2v0.06 lowpass 500 fade l 0.004 -0 0.88 "${FIT[@]}"
}

# ---------------------------------------------------------------- tracks

TRANSPOSE=0
UNIT=0         # samples in one sixteenth note
BAR_UNITS=16   # sixteenths in one bar
BARS=0
TRACK=""

begin_track() {
	TRACK=$1
	local bpm=$2
	BARS=$3
	BAR_UNITS=$4
	TRANSPOSE=$5
	(((RATE * 15) % bpm == 0)) || die "$TRACK: $bpm bpm does not give whole-sample sixteenths"
	UNIT=$((RATE * 15 / bpm))
	mkdir -p "$WORK/$TRACK" "$WORK/notes"
	rm -f "$WORK/$TRACK"/layer_*.wav
}

loop_samples() { echo $((BARS * BAR_UNITS * UNIT)); }

# Renders one note (cached: melodies repeat) and prints its file name.
note_file() {
	local inst=$1 pitch=$2 units=$3 vel=$4 n file freqs=() pitches p
	n=$((units * UNIT))
	file="$WORK/notes/${inst}_${pitch}_${TRANSPOSE}_${n}_${vel}.wav"
	if [[ ! -f $file ]]; then
		if [[ $pitch == r ]]; then
			sx -r $RATE -c 1 -n "${FLOAT[@]}" "$file" trim 0 "${n}s"
		else
			if [[ $pitch == x ]]; then
				freqs=(0)
			else
				IFS=+ read -ra pitches <<<"$pitch"
				for p in "${pitches[@]}"; do freqs+=("$(hz "$(semitone "$p")")"); done
			fi
			"inst_$inst" "$pitch" "${freqs[*]}" "$n" "$file.tmp.wav"
			sx "$file.tmp.wav" "$file" vol "$vel" fade h 0 -0 64s
			rm -f "$file.tmp.wav"
		fi
	fi
	echo "$file"
}

# Renders a sequence of NOTE:UNITS[@VELOCITY] tokens (NOTE may be a chord
# C4+E4+G4, r for a rest, x for unpitched percussion) into one mono file
# that must fill the loop exactly.
render_seq() {
	local inst=$1 tokens=$2 out=$3 files=() units=0 tok pitch rest len vel
	for tok in $tokens; do
		pitch=${tok%%:*}
		rest=${tok#*:}
		len=${rest%%@*}
		vel=1
		[[ $rest == *@* ]] && vel=${rest#*@}
		[[ $len =~ ^[0-9]+$ && $len -gt 0 ]] || die "$TRACK/$inst: bad token $tok"
		units=$((units + len))
		files+=("$(note_file "$inst" "$pitch" "$len" "$vel")")
	done
	((units == BARS * BAR_UNITS)) ||
		die "$TRACK/$inst: sequence is $units sixteenths, the loop is $((BARS * BAR_UNITS))"
	sx "${files[@]}" "$out"
}

# layer NAME INSTRUMENT GAIN PAN "EFFECTS" "TOKENS"
# PAN runs from -1 (left) to 1 (right); EFFECTS run on the stereo signal.
layer() {
	local name=$1 inst=$2 gain=$3 pan=$4 fx=$5 tokens=$6 left right dry
	dry="$WORK/$TRACK/dry_$name.wav"
	render_seq "$inst" "$tokens" "$dry"
	left=$(calc "sqrt((1 - $pan) / 2) * $gain")
	right=$(calc "sqrt((1 + $pan) / 2) * $gain")
	# shellcheck disable=SC2086 # the effects are a word list on purpose
	sx "$dry" "$WORK/$TRACK/layer_$name.wav" pad 0 "$((TAIL_SECONDS * RATE))s" \
		remix "1v$left" "1v$right" $fx
}

# A continuous bed (wind, air) that crossfades into itself across the wrap.
bed() {
	local name=$1 gain=$2 synthspec=$3 fx=$4 n x
	n=$(loop_samples)
	x=$((4 * RATE))
	# shellcheck disable=SC2086
	sx -r $RATE -c 2 -n "${FLOAT[@]}" "$WORK/$TRACK/layer_$name.wav" \
		synth "$((n + x))s" $synthspec vol "$gain" $fx fade q "${x}s" -0 "${x}s"
}

# Mixes the layers, folds everything past the loop end back onto its start,
# levels the result and encodes it.  Peaks more than 11 dB over the average
# (bubbles and bells landing together) are squeezed 2.5:1 so they do not
# decide the track's loudness; that happens before the fold, so the wrap
# stays seamless.
finish_track() {
	local file=$1 n raw mix head tail looped inputs=() l rms knee
	n=$(loop_samples)
	raw="$WORK/$TRACK/raw.wav"
	mix="$WORK/$TRACK/mix.wav"
	for l in "$WORK/$TRACK"/layer_*.wav; do inputs+=(-v 1 "$l"); done
	# The high-pass takes off the little DC that plucks and sweeps leave.
	sx -m "${inputs[@]}" "$raw" highpass 20
	rms=$(sox "$raw" -n stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')
	knee=$(calc "$rms + 11")
	sx "$raw" "$mix" compand 0.001,0.2 "6:$knee,$knee,0,$(calc "$knee - $knee / 2.5")" 0 -90 0.002
	head="$WORK/$TRACK/head.wav"
	tail="$WORK/$TRACK/tail.wav"
	looped="$WORK/$TRACK/looped.wav"
	sx "$mix" "$head" trim 0 "${n}s"
	sx "$mix" "$tail" trim "${n}s"
	sx -m -v 1 "$head" -v 1 "$tail" "$looped" trim 0 "${n}s"
	level_and_encode "$looped" "$OUT/$file" "$MUSIC_KBPS"
}

# The gain (dB) that brings FILE to the target loudness, or less if its
# peak would pass CEILING dBFS.
level_gain() {
	local stats rms pk
	stats=$(sox "$1" -n stats 2>&1)
	rms=$(awk '/^RMS lev dB/ { print $4 }' <<<"$stats")
	pk=$(awk '/^Pk lev dB/ { print $4 }' <<<"$stats")
	calc "($TARGET_RMS_DB) - ($rms) < ($2) - ($pk) ? ($TARGET_RMS_DB) - ($rms) : ($2) - ($pk)"
}

# Levels a file and encodes it (LAME's gapless tag is kept: it is the
# default).
level_and_encode() {
	local in=$1 out=$2 kbps=$3 stats wav
	wav="$WORK/$(basename "$out" .mp3).wav"
	sx "$in" -b 16 -e signed-integer "$wav" gain "$(level_gain "$in" "$PEAK_CEILING_DB")"
	# lame would pick a lower sample rate for these bit rates by itself.
	lame --quiet --noreplaygain -q 2 --resample 44.1 -b "$kbps" "$wav" "$wav.mp3"
	mv "$wav.mp3" "$out"
	stats=$(sox "$wav" -n stats 2>&1)
	printf '%-28s %5.1f s  RMS %6.1f dB  peak %5.1f dB  %4d kB\n' "$(basename "$out")" \
		"$(calc "$(soxi -s "$wav") / $RATE")" \
		"$(awk '/^RMS lev dB/ { print $4 }' <<<"$stats")" \
		"$(awk '/^Pk lev dB/ { print $4 }' <<<"$stats")" \
		$(($(wc -c <"$out") / 1024))
}

# -------------------------------------------------------- pattern helpers

repeat() {
	local i out=""
	for ((i = 0; i < $1; i++)); do out+=" $2"; done
	echo "$out"
}

rest_bars() { echo "r:$(($1 * BAR_UNITS))"; }

# The chords (or any words) of LIST from the Nth on.
bars_from() { tr -s ' \t\n' '\n' <<<"$2" | tail -n "+$1" | tr '\n' ' '; }

# One chord per bar, held for the whole bar.
hold_chords() {
	local c out=""
	for c in $1; do out+=" $c:$BAR_UNITS"; done
	echo "$out"
}

# Moves a note name by whole octaves (C4 +1 -> C5).
octave_up() {
	local name=$1 by=$2
	echo "${name:0:-1}$((${name: -1} + by))"
}

# A bass line: ROOTS is one ROOT/FIFTH pair per bar, PATTERN a bar of tokens
# in which R stands for the root, Q for the fifth and O for the root an
# octave up.
bass_line() {
	local pair root fifth tok out="" name
	for pair in $1; do
		root=${pair%/*}
		fifth=${pair#*/}
		for tok in $2; do
			case ${tok%%:*} in
			R) name=$root ;; Q) name=$fifth ;; O) name=$(octave_up "$root" 1) ;; *) name=${tok%%:*} ;;
			esac
			out+=" $name:${tok#*:}"
		done
	done
	echo "$out"
}

# Arpeggios over one chord per bar: PATTERN tokens name the chord tone
# (1 = lowest; a tone past the top wraps an octave up), SHIFT moves the
# whole arpeggio by octaves.
arpeggio() {
	local chord pattern=$2 shift=$3 tones tok idx k name out=""
	for chord in $1; do
		IFS=+ read -ra tones <<<"$chord"
		k=${#tones[@]}
		for tok in $pattern; do
			idx=$((${tok%%:*} - 1))
			name=$(octave_up "${tones[idx % k]}" $((shift + idx / k)))
			out+=" $name:${tok#*:}"
		done
	done
	echo "$out"
}

# Random one-sixteenth events (bubbles, drips, sparkles): in every slot an
# event happens with PERCENT chance, its pitch drawn from NOTES and its
# velocity one of five steps from MIN_VEL to 1.  Rests are merged so the
# list stays short.
scatter() {
	local bars=$1 percent=$2 notes min_vel=$4 slots i gap=0 out="" note vel
	read -ra notes <<<"$3"
	slots=$((bars * BAR_UNITS))
	for ((i = 0; i < slots; i++)); do
		rand 100
		if ((REPLY < percent)); then
			((gap == 0)) || out+=" r:$gap"
			gap=0
			rand ${#notes[@]}
			note=${notes[REPLY]}
			rand 5
			vel=$(calc "$min_vel + (1 - $min_vel) * $REPLY / 4")
			out+=" $note:1@$vel"
		else
			gap=$((gap + 1))
		fi
	done
	((gap == 0)) || out+=" r:$gap"
	echo "$out"
}

# Delay, in milliseconds, of N sixteenths at the current tempo.
sixteenths_ms() { calc "$1 * $UNIT * 1000 / $RATE"; }

# ------------------------------------------------------------------ music

# Popping in the open world: C major pentatonic, bouncy and light.  The
# boost track plays the same tune faster, a tone higher and busier.
POP_CHORDS="C4+E4+G4 A3+C4+E4 A3+C4+F4 G3+B3+D4 C4+E4+G4 A3+C4+E4 A3+D4+F4 G3+B3+D4
	A3+C4+F4 G3+B3+D4 G3+B3+E4 A3+C4+E4 A3+C4+F4 G3+B3+D4 G3+C4+E4 G3+B3+D4
	C4+E4+G4 A3+C4+E4 A3+C4+F4 G3+B3+D4 C4+E4+G4 A3+C4+E4 A3+D4+F4 G3+B3+D4"
POP_ROOTS="C2/G2 A1/E2 F1/C2 G1/D2 C2/G2 A1/E2 D2/A2 G1/D2
	F1/C2 G1/D2 E2/B2 A1/E2 F1/C2 G1/D2 C2/G2 G1/D2
	C2/G2 A1/E2 F1/C2 G1/D2 C2/G2 A1/E2 D2/A2 G1/D2"
POP_TUNE_A="E5:2 G5:2 A5:2 G5:2 E5:4 C5:4
	D5:2 E5:2 C5:4 A4:8
	C5:2 D5:2 E5:2 G5:2 A5:4 G5:4
	G5:4 E5:2 D5:2 D5:8
	E5:2 G5:2 A5:2 C6:2 A5:4 G5:4
	E5:2 G5:2 E5:2 D5:2 C5:8
	D5:4 E5:2 D5:2 C5:4 A4:4"
POP_TUNE_B="A5:8 G5:4 A5:4
	G5:8 D5:4 E5:4
	E5:8 G5:4 E5:4
	C6:8 A5:8
	A5:4 G5:4 A5:4 C6:4
	D6:8 C6:4 A5:4
	E5:4 G5:4 C6:8
	D6:6 C6:2 B5:4 G5:4"
POP_TUNE="$POP_TUNE_A D5:6 E5:2 D5:4 r:4
	$POP_TUNE_B
	$POP_TUNE_A G5:6 A5:2 G5:4 D5:4"
POP_BUBBLES="C5 D5 E5 G5 A5 C6 D6 E6 G6"

track_pop() {
	local file=$1 bpm=$2 transpose=$3 busy=$4 echo_ms
	begin_track "${file%.mp3}" "$bpm" 24 16 "$transpose"
	echo_ms=$(sixteenths_ms 3)
	layer pad pad 0.44 -0.25 "chorus 0.6 0.9 50 0.4 0.25 2 -t reverb 50 50 80 100 20" \
		"$(hold_chords "$POP_CHORDS")"
	layer bass bass 0.22 0 "reverb 15 50 40" \
		"$(bass_line "$POP_ROOTS" "R:6 R:2 Q:4 O:4")"
	layer lead pluck 0.8 0.15 "echo 0.8 0.8 $echo_ms 0.22 reverb 40 50 70 100 10" "$POP_TUNE"
	layer kick kick 0.23 0 "" "$(repeat 24 "x:8 x:8")"
	layer backbeat plop 0.45 -0.1 "reverb 30 50 50" \
		"$(repeat 24 "r:4 G3:4 r:4 G3:4")"
	layer tick tick 1.6 0.35 "reverb 20" "$(repeat 96 "r:2 x:2@0.7")"
	seed 7
	layer bubbles_l plop 0.53 -0.6 "reverb 50 40 60 100 10" "$(scatter 24 12 "$POP_BUBBLES" 0.4)"
	layer bubbles_r plop 0.53 0.6 "reverb 50 40 60 100 10" "$(scatter 24 12 "$POP_BUBBLES" 0.4)"
	if ((busy)); then
		layer arp mallet 0.4 -0.4 "reverb 40 50 70 100 10" \
			"$(arpeggio "$POP_CHORDS" "1:1 2:1 3:1 4:1 3:1 2:1 1:1 2:1 3:1 4:1 5:1 4:1 3:1 2:1 3:1 2:1" 1)"
		layer hat tick 1.1 -0.3 "reverb 20" "$(repeat 96 "x:1@0.5 x:1@0.3 r:2")"
	else
		layer arp mallet 0.45 -0.4 "reverb 40 50 70 100 10" \
			"$(rest_bars 8) $(arpeggio "$(bars_from 9 "$POP_CHORDS")" "1:2 2:2 3:2 2:2 4:2 3:2 2:2 3:2" 1)"
	fi
	finish_track "$file"
}

# The dungeon: D minor with a raised seventh, low drones, a distant bell,
# water dripping in the dark and a slow heartbeat.
DUNGEON_CHORDS="D3+F3+A3 D3+F3+A3 D3+F3+Bb3 C#3+E3+A3 D3+F3+A3 D3+G3+Bb3 D3+F3+Bb3 C#3+E3+A3
	D3+F3+A3 D3+F3+A3 D3+F3+Bb3 C#3+E3+A3 D3+F3+A3 D3+G3+Bb3 D3+F3+Bb3 C#3+E3+A3"
DUNGEON_DRONE="D2:16 D2:16 Bb1:16 A1:16 D2:16 G1:16 Bb1:16 A1:16
	D2:16 D2:16 Bb1:16 A1:16 D2:16 G1:16 Bb1:16 A1:16"
DUNGEON_TUNE="A4:4 D5:4 F5:8
	E5:4 D5:4 A4:8
	Bb4:8 A4:4 G4:4
	A4:4 C#5:4 E5:8
	F5:8 E5:4 D5:4
	D5:4 Bb4:4 G4:8
	F4:4 G4:4 Bb4:4 A4:4
	C#5:8 A4:8
	D4:8 r:8
	F4:4 E4:4 D4:8
	r:8 Bb3:8
	A3:8 C#4:8
	r:16
	G4:8 Bb4:8
	A4:8 F4:8
	E4:8 C#4:4 r:4"
DUNGEON_DRIPS="D5 F5 A5 D6 E5 C#6"

track_dungeon() {
	begin_track dungeon_with_bubbles 70 16 16 0
	layer drone drone 0.23 0 "reverb 70 60 100 100 30" "$DUNGEON_DRONE"
	layer strings strings 0.43 -0.3 "chorus 0.6 0.9 60 0.4 0.2 2 -t reverb 80 60 100 100 40" \
		"$(hold_chords "$DUNGEON_CHORDS")"
	layer bell bell 1.7 0.25 "echo 0.8 0.7 $(sixteenths_ms 6) 0.3 reverb 85 50 100 100 40" "$DUNGEON_TUNE"
	layer heart kick 0.3 0 "lowpass 200 reverb 50 60 80" "$(repeat 16 "x:3 x:13@0.6")"
	seed 11
	layer drips drip 1.6 -0.5 "echo 0.8 0.7 $(sixteenths_ms 3) 0.35 reverb 90 40 100 100 20" \
		"$(scatter 16 6 "$DUNGEON_DRIPS" 0.3)"
	layer drips_r drip 1.6 0.5 "echo 0.8 0.7 $(sixteenths_ms 5) 0.35 reverb 90 40 100 100 20" \
		"$(scatter 16 5 "$DUNGEON_DRIPS" 0.3)"
	bed wind 0.04 "brownnoise brownnoise" "lowpass 500 tremolo 0.13 60"
	finish_track dungeon_with_bubbles.mp3
}

# The palace: D major processional with horns, strings, harp and timpani.
PALACE_CHORDS="D4+F#4+A4 D4+G4+B4 D4+F#4+A4 C#4+E4+A4 D4+F#4+B4 D4+G4+B4 C#4+E4+A4 D4+F#4+A4
	D4+G4+B4 D4+F#4+A4 E4+G4+B4 C#4+E4+A4 D4+F#4+A4 D4+G4+B4 C#4+E4+A4 C#4+E4+G4"
PALACE_ROOTS="D2/A2 G1/D2 D2/A2 A1/E2 B1/F#2 G1/D2 A1/E2 D2/A2
	G1/D2 D2/A2 E2/B2 A1/E2 D2/A2 G1/D2 A1/E2 A1/E2"
PALACE_TUNE="D5:6 E5:2 F#5:4 D5:4
	G5:6 F#5:2 E5:4 D5:4
	F#5:6 E5:2 D5:4 A4:4
	E5:12 r:4
	F#5:6 G5:2 A5:4 F#5:4
	B5:6 A5:2 G5:4 E5:4
	A5:4 G5:4 F#5:4 E5:4
	D5:12 r:4
	G5:6 A5:2 B5:4 G5:4
	A5:6 F#5:2 D5:8
	E5:6 F#5:2 G5:4 B5:4
	A5:8 C#5:4 E5:4
	D5:6 F#5:2 A5:4 D6:4
	B5:6 A5:2 G5:4 B5:4
	A5:4 B5:2 A5:2 G5:4 E5:4
	E5:8 C#5:4 A4:4"
PALACE_FOUNTAIN="D6 E6 F#6 A6 B6 D7"

track_palace() {
	begin_track palace_with_bubbles 84 16 16 0
	layer strings strings 0.56 -0.3 "chorus 0.6 0.9 55 0.4 0.25 2 -t reverb 70 50 100 100 30" \
		"$(hold_chords "$PALACE_CHORDS")"
	layer horn horn 1.1 0.2 "chorus 0.7 0.9 45 0.3 0.3 1.5 -s reverb 60 50 100 100 30" "$PALACE_TUNE"
	layer bass bass 0.18 0 "reverb 30 50 80" "$(bass_line "$PALACE_ROOTS" "R:8 Q:4 R:4")"
	layer harp pluck 0.28 -0.5 "reverb 60 50 100 100 20" \
		"$(arpeggio "$PALACE_CHORDS" "1:2 2:2 3:2 4:2 5:2 4:2 3:2 2:2" 0)"
	layer timpani timpani 0.38 0 "reverb 60 50 100 100 20" \
		"$(bass_line "$PALACE_ROOTS" "R:12 Q:2@0.6 Q:2@0.8")"
	seed 23
	layer fountain plop 0.88 0.6 "reverb 70 40 100 100 20" "$(scatter 16 6 "$PALACE_FOUNTAIN" 0.3)"
	finish_track palace_with_bubbles.mp3
}

# The library: a slow waltz in F with a lydian shimmer, music box, soft pad
# and stray sparkles of magic.
LIBRARY_CHORDS="F3+A3+C4+E4 F3+G3+B3+D4 E3+G3+B3+D4 E3+A3+C4+G4 D3+F3+A3+C4 D3+F3+A3+Bb3 F3+Bb3+D4+G4 E3+G3+C4
	F3+A3+C4+E4 F3+G3+B3+D4 E3+G3+B3+D4 E3+A3+C4+G4 D3+F3+A3+Bb3 F3+Bb3+D4+G4 F3+G3+C4 E3+G3+C4"
LIBRARY_ROOTS="F2/C3 F2/C3 E2/B2 A1/E2 D2/A2 Bb1/F2 G1/D2 C2/G2
	F2/C3 F2/C3 E2/B2 A1/E2 Bb1/F2 G1/D2 C2/G2 C2/G2"
LIBRARY_TUNE="A5:8 G5:2 A5:2
	B5:6 D6:6
	B5:8 G5:4
	C6:6 E5:6
	F5:4 A5:4 C6:4
	D6:8 C6:4
	Bb5:6 A5:3 G5:3
	G5:12
	A5:4 C6:4 E6:4
	D6:8 B5:4
	G5:6 B5:6
	A5:12
	F5:4 A5:4 D6:4
	C6:8 Bb5:4
	G5:6 F5:6
	E5:6 G5:6"
LIBRARY_SPARKLES="C7 E7 G7 A7 C8 B6 D7"

track_library() {
	begin_track library_with_bubbles 60 16 12 0
	layer pad pad 0.34 0 "chorus 0.6 0.9 60 0.4 0.2 2.5 -t reverb 80 60 100 100 30" \
		"$(hold_chords "$LIBRARY_CHORDS")"
	layer musicbox celesta 0.2 -0.35 "reverb 70 50 100 100 20" \
		"$(arpeggio "$LIBRARY_CHORDS" "1:2 2:2 3:2 4:2 3:2 2:2" 1)"
	layer tune mallet 1.38 0.3 "echo 0.8 0.7 $(sixteenths_ms 3) 0.25 reverb 80 50 100 100 30" "$LIBRARY_TUNE"
	layer bass bass 0.12 0 "reverb 40 50 80" "$(bass_line "$LIBRARY_ROOTS" "R:12")"
	seed 31
	layer sparkles sparkle 1.6 0.5 "echo 0.8 0.6 $(sixteenths_ms 2) 0.3 reverb 90 30 100 100 20" \
		"$(scatter 16 4 "$LIBRARY_SPARKLES" 0.3)"
	layer bubbles plop 0.42 -0.5 "reverb 80 40 100 100 20" "$(scatter 16 3 "C6 E6 G6 A6" 0.3)"
	finish_track library_with_bubbles.mp3
}

# ---------------------------------------------------------------- effects

# Places FILE at OFFSET seconds inside a longer silence (for mixing).
at() { sx "$1" "$2" pad "$3"; }

# A silence of SECONDS, given first to a mix: sox takes a mix's length from
# its first input.  Fades after a reverb need explicit end times: sox
# misjudges the length of what comes out of it.
canvas() { sx -r $RATE -c 1 -n "${FLOAT[@]}" "$2" trim 0 "$1"; }

# A door: a short wooden creak, the latch, and a soft thunk as it settles.
make_door() {
	local d="$WORK/door"
	mkdir -p "$d"
	gen 1 "$d/creak.wav" synth 0.3 sawtooth 92/118 vol 0.2 tremolo 31 80 \
		bandpass 900 1.5q lowpass 2500 fade q 0.05 -0 0.12
	gen 1 "$d/latch.wav" synth 0.014 whitenoise vol 0.2 highpass 1800 lowpass 5000 fade l 0 -0 0.013
	# The body of the thump is low; the 330 Hz knock makes it heard on
	# small speakers too.
	gen 3 "$d/thunk.wav" synth 0.34 sine 150/62 sine 340/300 brownnoise \
		remix 1v0.5,2v0.18,3v0.12 lowpass 1200 fade l 0.002 -0 0.33
	at "$d/latch.wav" "$d/latch_at.wav" 0.27
	at "$d/thunk.wav" "$d/thunk_at.wav" 0.285
	canvas 0.7 "$d/canvas.wav"
	sx -m -v 1 "$d/canvas.wav" -v 0.5 "$d/creak.wav" -v 0.5 "$d/latch_at.wav" -v 1 "$d/thunk_at.wav" \
		"$d/door.wav" highpass 40 reverb 25 60 25 50 0 -4 fade q 0 0.7 0.08
	level_and_encode "$d/door.wav" "$OUT/door.mp3" "$EFFECT_KBPS"
}

# The till: a quick metallic "ch", a couple of coins and a bright two-note
# bell.
make_cash() {
	local c="$WORK/cash"
	mkdir -p "$c"
	gen 1 "$c/drawer.wav" synth 0.07 whitenoise vol 0.15 bandpass 4500 1q fade l 0.001 -0 0.065
	gen 2 "$c/coin1.wav" synth 0.12 sine 4186 sine 5920 remix 1v0.3,2v0.15 fade l 0.001 -0 0.11
	gen 2 "$c/coin2.wav" synth 0.1 sine 3729 sine 5274 remix 1v0.3,2v0.15 fade l 0.001 -0 0.09
	gen 3 "$c/ding1.wav" synth 0.5 sine 1976 sine 3952 sine 5453 remix 1v0.4,2v0.1,3v0.04 fade l 0.002 -0 0.49
	gen 3 "$c/ding2.wav" synth 0.75 sine 2637 sine 5274 sine 7278 remix 1v0.4,2v0.1,3v0.03 fade l 0.002 -0 0.74
	at "$c/coin1.wav" "$c/coin1_at.wav" 0.05
	at "$c/coin2.wav" "$c/coin2_at.wav" 0.11
	at "$c/ding1.wav" "$c/ding1_at.wav" 0.06
	at "$c/ding2.wav" "$c/ding2_at.wav" 0.17
	canvas 0.9 "$c/canvas.wav"
	sx -m -v 1 "$c/canvas.wav" -v 0.5 "$c/drawer.wav" -v 0.4 "$c/coin1_at.wav" -v 0.35 "$c/coin2_at.wav" \
		-v 0.7 "$c/ding1_at.wav" -v 0.8 "$c/ding2_at.wav" "$c/cash.wav" \
		reverb 30 50 30 80 0 -6 fade q 0 0.9 0.15
	level_and_encode "$c/cash.wav" "$OUT/cash.mp3" "$EFFECT_KBPS"
}

# ------------------------------------------------------------------- main

main() {
	mkdir -p "$OUT"
	# Whole-sample sixteenths at these tempos keep every bar line, and so the
	# loop point, on an exact sample.
	make_door
	make_cash
	track_pop normal_with_bubbles.mp3 105 0 0
	track_pop boost_with_bubbles.mp3 140 2 1
	track_dungeon
	track_palace
	track_library
}

# Sourcing the file (to try a single track) skips the full run.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
	main
fi
