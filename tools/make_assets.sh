#!/usr/bin/env bash
# Regenerates every picture in assets/ with ImageMagick alone: three 800 x 600 area
# backgrounds, eight bubbles, the pop burst, the sparkle and the small pictures of
# characters, pets and the bubble gun.  Run from anywhere:
#   tools/make_assets.sh
# The output is deterministic: every shape is drawn from fixed coordinates, the few
# noise fields use a fixed seed, and the PNG writer leaves out time stamps.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT="$ROOT/assets"

die() {
	printf 'make_assets: %s\n' "$*" >&2
	exit 1
}

command -v convert >/dev/null || die "convert is needed (apt-get install imagemagick)"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Writes a 32-bit PNG with nothing in it that changes from run to run: save OUT ARGS...
save() {
	local out=$1
	shift
	convert "$@" -strip -define png:exclude-chunks=date,time,tIME "PNG32:$out" ||
		die "convert failed for $out"
}

mkdir -p "$OUT"/{backgrounds,bubbles,effects,particles,characters,pets,weapons}

# --- Backgrounds -------------------------------------------------------------
# Each keeps its top light enough for the black status line drawn over it.

# The open fen by day: sky, two rows of hills, still water with reeds, a pale sun.
save "$OUT/backgrounds/normal_gameplay.png" \
	-size 800x360 gradient:'#cfe9ff-#fff6df' \
	\( -size 800x240 gradient:'#7fb6d2-#4f8fb0' \) -append \
	-fill '#fff3b0' -draw 'circle 640,250 640,205' \
	-fill '#fffbe0' -draw 'circle 640,250 640,225' \
	-fill '#a9cf9c' -draw 'path "M 0,330 Q 160,250 330,320 T 640,300 T 800,320 L 800,372 L 0,372 Z"' \
	-fill '#77ad72' -draw 'path "M 0,372 Q 120,320 260,360 T 560,350 T 800,362 L 800,392 L 0,392 Z"' \
	-fill '#5c9460' -draw 'rectangle 0,386 800,396' \
	-stroke '#a8d4e8' -strokewidth 2 -fill none \
	-draw 'line 60,440 210,440' -draw 'line 300,470 500,470' -draw 'line 560,430 720,430' \
	-draw 'line 120,520 330,520' -draw 'line 470,550 700,550' \
	-stroke '#3f6e3b' -strokewidth 4 \
	-draw 'line 40,600 30,470' -draw 'line 55,600 62,455' -draw 'line 70,600 92,480' \
	-draw 'line 730,600 722,462' -draw 'line 748,600 760,450' -draw 'line 765,600 790,490' \
	-stroke none -fill '#6b4a2b' \
	-draw 'roundrectangle 26,458 36,490 5,5' -draw 'roundrectangle 57,440 67,474 5,5' \
	-draw 'roundrectangle 718,446 728,480 5,5' -draw 'roundrectangle 755,436 765,470 5,5'

# The dungeon: a wall of grey blocks in rows, two torches with their glow, a dark floor.
convert -size 800x600 xc:'#8d8b96' "$WORK/wall.png"
draw_blocks=()
for row in $(seq 0 11); do
	y=$((row * 40))
	offset=$(((row % 2) * 50))
	draw_blocks+=(-draw "line 0,$y 800,$y")
	for x in $(seq $((offset - 100)) 100 800); do
		draw_blocks+=(-draw "line $x,$y $x,$((y + 40))")
	done
done
save "$OUT/backgrounds/dungeon.png" \
	"$WORK/wall.png" \
	\( -size 800x600 -seed 16 plasma:grey50-grey90 -colorspace gray -blur 0x3 +level 82%,100% \) \
	-compose multiply -composite -compose over \
	-stroke '#55535e' -strokewidth 3 "${draw_blocks[@]}" \
	-stroke none -fill '#3c3a44' -draw 'rectangle 0,480 800,600' \
	-fill '#4a4854' -draw 'polygon 0,480 800,480 800,492 0,492' \
	\( -size 220x220 radial-gradient:'#ffcf7a-#8d8b9600' \) -geometry +40+170 -compose screen -composite \
	\( -size 220x220 radial-gradient:'#ffcf7a-#8d8b9600' \) -geometry +540+170 -compose screen -composite \
	-compose over \
	-fill '#5a3a22' -draw 'rectangle 144,285 156,340' -draw 'rectangle 644,285 656,340' \
	-fill '#ff9d2e' -draw 'ellipse 150,270 14,24 0,360' -draw 'ellipse 650,270 14,24 0,360' \
	-fill '#ffe27a' -draw 'ellipse 150,276 7,13 0,360' -draw 'ellipse 650,276 7,13 0,360' \
	-fill '#2d2b33' -draw 'roundrectangle 330,300 470,480 60,60' \
	-fill '#23212a' -draw 'rectangle 330,380 470,480'

# The palace: a pale marble hall with gold-capped columns and a purple carpet to the throne.
columns=()
for x in 40 200 560 720; do
	columns+=(-fill '#efe6d2' -draw "rectangle $((x)),150 $((x + 40)),520")
	columns+=(-fill '#d8ccb2' -draw "rectangle $((x + 28)),150 $((x + 40)),520")
	columns+=(-fill '#d9b24c' -draw "rectangle $((x - 8)),136 $((x + 48)),152")
	columns+=(-fill '#d9b24c' -draw "rectangle $((x - 8)),518 $((x + 48)),532")
done
save "$OUT/backgrounds/palace.png" \
	-size 800x520 gradient:'#fbf6ea-#e9dcc0' \
	\( -size 800x80 gradient:'#c9b48f-#a88f66' \) -append \
	-fill '#d9b24c' -draw 'rectangle 0,120 800,132' \
	-fill '#f6efe0' -draw 'arc 300,140 500,420 180,360' -draw 'rectangle 300,280 500,520' \
	-fill '#e4d6b8' -draw 'arc 320,170 480,420 180,360' -draw 'rectangle 320,295 480,520' \
	"${columns[@]}" \
	-fill '#6e3f93' -draw 'polygon 360,520 440,520 560,600 240,600' \
	-fill '#d9b24c' -draw 'polygon 356,520 362,520 246,600 236,600' \
	-draw 'polygon 438,520 444,520 564,600 554,600' \
	-fill '#8e2f3f' -draw 'roundrectangle 372,400 428,500 8,8' \
	-fill '#d9b24c' -draw 'rectangle 366,396 434,408' -draw 'polygon 376,396 388,372 400,392 412,372 424,396'

# --- Bubbles: a translucent body, a firmer rim and a white gleam on transparency --
bubble() {
	local out=$1 body=$2 rim=$3
	save "$OUT/bubbles/$out" \
		-size 64x64 xc:none \
		-fill "$body" -stroke "$rim" -strokewidth 3 -draw 'circle 32,32 32,4' \
		-stroke none -fill 'rgba(255,255,255,0.35)' -draw 'ellipse 38,42 12,8 0,360' \
		-fill 'rgba(255,255,255,0.9)' -draw 'ellipse 22,20 7,5 0,360' \
		-fill 'rgba(255,255,255,0.6)' -draw 'circle 32,15 32,13'
}
bubble basic_red.png 'rgba(255,100,100,0.55)' 'rgb(200,50,50)'
bubble basic_orange.png 'rgba(255,165,0,0.55)' 'rgb(205,120,0)'
bubble enhanced_yellow.png 'rgba(255,235,80,0.6)' 'rgb(200,170,0)'
bubble enhanced_green.png 'rgba(100,230,100,0.55)' 'rgb(40,160,40)'
bubble enhanced_blue.png 'rgba(100,150,255,0.55)' 'rgb(40,80,210)'
bubble enhanced_indigo.png 'rgba(90,20,150,0.55)' 'rgb(60,0,110)'
bubble enhanced_violet.png 'rgba(238,130,238,0.55)' 'rgb(180,70,180)'

# The rainbow bubble: a ring of every colour around a pale body.
ring=()
angle=0
for colour in '#ff4b4b' '#ffa500' '#ffe14b' '#4bd34b' '#4b8bff' '#5a1aa0' '#e070e0' '#ff4b9b'; do
	ring+=(-stroke "$colour" -draw "arc 5,5 59,59 $angle,$((angle + 46))")
	angle=$((angle + 45))
done
save "$OUT/bubbles/rainbow_bubble.png" \
	-size 64x64 xc:none \
	-fill 'rgba(220,220,255,0.45)' -draw 'circle 32,32 32,5' \
	-fill none -strokewidth 5 "${ring[@]}" \
	-stroke none -fill 'rgba(255,255,255,0.9)' -draw 'ellipse 22,20 7,5 0,360'

# --- The pop burst and the sparkle -------------------------------------------
rays=()
for angle in $(seq 0 30 330); do
	rays+=(-draw "translate 32,32 rotate $angle line 0,-22 0,-30")
done
save "$OUT/effects/bubble_pop.png" \
	-size 64x64 xc:none \
	-fill none -stroke 'rgba(255,255,255,0.9)' -strokewidth 3 -draw 'circle 32,32 32,14' \
	-stroke 'rgba(180,230,255,0.8)' -strokewidth 2 -draw 'circle 32,32 32,20' \
	-stroke 'rgba(255,255,255,0.95)' -strokewidth 3 "${rays[@]}" \
	-stroke none -fill 'rgba(255,255,255,0.9)' \
	-draw 'circle 12,14 12,11' -draw 'circle 52,18 52,15' -draw 'circle 48,50 48,47' -draw 'circle 14,48 14,45'

save "$OUT/particles/sparkle_diamond.png" \
	\( -size 32x32 radial-gradient:'rgba(255,250,200,0.8)-rgba(255,250,200,0)' \) \
	-fill '#fff6b0' -stroke '#ffd700' -strokewidth 1 \
	-draw 'polygon 16,1 19,13 31,16 19,19 16,31 13,19 1,16 13,13' \
	-stroke none -fill white -draw 'polygon 16,8 17,15 24,16 17,17 16,24 15,17 8,16 15,15'

# --- Characters, pets and the bubble gun --------------------------------------
figure() {
	local out=$1 shirt=$2 hair=$3 hairshape=$4
	save "$OUT/characters/$out" \
		-size 64x64 xc:none \
		-fill "$shirt" -draw 'roundrectangle 18,34 46,62 10,10' \
		-fill '#f1c7a0' -draw 'circle 32,22 32,9' \
		-fill "$hair" -draw "$hairshape" \
		-fill '#3b2a20' -draw 'circle 27,22 27,20' -draw 'circle 37,22 37,20'
}
figure male_base.png '#3d6fb6' '#5a3b22' 'path "M 19,20 Q 20,7 32,8 Q 45,7 45,20 Q 38,13 19,20 Z"'
figure female_base.png '#b64f8a' '#8a4a1c' 'path "M 18,30 Q 16,6 32,7 Q 48,6 46,30 L 44,20 Q 36,12 20,20 Z"'

egg() {
	local out=$1 shell=$2 spot=$3
	shift 3
	save "$OUT/pets/$out" \
		-size 64x64 xc:none \
		-fill "$shell" -stroke '#00000055' -strokewidth 2 -draw 'ellipse 32,36 20,26 0,360' \
		-stroke none -fill "$spot" \
		-draw 'circle 25,28 25,24' -draw 'circle 40,40 40,35' -draw 'circle 28,50 28,47' \
		-fill 'rgba(255,255,255,0.7)' -draw 'ellipse 24,20 4,7 0,360' \
		"$@"
}
egg egg_common.png '#f3ecd9' '#b9c98f'
egg egg_legendary.png '#f5c542' '#b0467f' \
	-fill white -stroke '#b0467f' -strokewidth 1 \
	-draw 'polygon 32,2 35,9 42,9 36,13 39,20 32,16 25,20 28,13 22,9 29,9'

save "$OUT/weapons/bubble_gun.png" \
	-size 64x64 xc:none \
	-fill '#36a3d9' -draw 'roundrectangle 6,22 44,36 6,6' \
	-fill '#2b7fb0' -draw 'roundrectangle 12,32 24,54 4,4' \
	-fill '#f2b134' -draw 'rectangle 44,25 52,33' \
	-fill 'rgba(150,210,255,0.55)' -stroke '#5aa9e6' -strokewidth 2 -draw 'circle 56,16 56,8' \
	-stroke none -fill 'rgba(255,255,255,0.9)' -draw 'circle 53,13 53,11'
