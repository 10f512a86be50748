# The colours of the program's screens as a person sees them, for the tests that
# sample them in several xterms. Sourced after lib.sh.

# Cells of the 80x25 picture: what | column | row | background | text colour (PC
# numbers; - where the cell is blank).
menu_cells=(
  "chosen item|3|1|2|0"
  "other item|13|1|7|0"
  "blocks after the items|60|1|7|-"
  "shade|40|12|7|1"
  "status text|2|25|7|4"
  "status key name|34|25|7|1"
)
dialog_cells=(
  "blue screen|5|5|1|-"
  "box|30|13|7|-"
  "shadow|59|16|0|-"
  "prompt|22|10|7|14"
)
about_cells=(
  "magenta screen|5|5|5|-"
  "rule|20|11|7|4"
  "label|15|12|7|4"
  "title|36|12|7|1"
)

# Where the 80x25 picture stands in the window.
OX=0 OY=0

# A cell's colours as "bg fg", fg empty for a cell of one colour.
colours_of() { cell_colours $(($1 + OX)) $(($2 + OY)) | awk '{ sub(/:.*/, "", $1); sub(/:.*/, "", $2); print $1, $2 }'; }

# True when every cell of the table shows its VGA colours in the last
# screenshot; the cells asked of one sampling process.
cells_are_vga() {
  local cell what column row bg fg queries=() seen text i=0
  for cell in "$@"; do
    IFS='|' read -r what column row bg fg <<<"$cell"
    queries+=("cell $((column + OX)) $((row + OY))")
  done
  local -a lines
  mapfile -t lines < <(printf '%s\n' "${queries[@]}" | pixels)
  for cell in "$@"; do
    IFS='|' read -r what column row bg fg <<<"$cell"
    read -r -a seen <<<"${lines[i]:-}"
    i=$((i + 1))
    is_vga "${seen[0]%%:*}" "$bg" || return 1
    text=${seen[1]:-none}
    if [ "$fg" != - ]; then is_vga "${text%%:*}" "$fg" || return 1; fi
  done
}

# Polls until the table's cells show VGA colours (the stock xterm learns of its
# 256 colours only from the program's question); on failure names each cell.
expect_vga() {  # name screen cells...
  local name=$1 screen=$2 deadline=$((SECONDS + 10)) cell what column row bg fg
  shift 2
  until shot && cells_are_vga "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      for cell in "$@"; do
        IFS='|' read -r what column row bg fg <<<"$cell"
        echo "  $screen, $what at $column,$row of the picture: $(colours_of "$column" "$row")" \
          "(VGA: ${VGA[$bg]}$([ "$fg" = - ] || echo " ${VGA[$fg]}"))" >&2
      done
      fail "$name: the $screen is not in the VGA colours"
    fi
    sleep 0.1
  done
  pass "$name: the $screen in the VGA colours"
}

# The menu, the dialog with its prompt, and the about box, in an xterm started
# with -tn given (empty: its stock TERM) at the size given.
check_screens() {  # name tn COLSxROWS
  local name=$1 bg fg ratio
  XTERM_TN=$2 start_xterm "$3"
  OX=$(((COLS - 80) / 2)) OY=$(((ROWS - 25) / 2))
  wait_text '< Enter >'
  expect_vga "$name" menu "${menu_cells[@]}"

  open_dialog
  expect_vga "$name" dialog "${dialog_cells[@]}"
  read -r bg fg <<<"$(colours_of 22 10)"
  [ -n "$fg" ] || fail "$name: no text in the prompt's cell"
  ratio=$(contrast "$fg" "$bg")
  at_least "$ratio" 2 || fail "$name: the yellow prompt, $fg on $bg, has a contrast of $ratio:1, below 2:1"
  pass "$name: the yellow prompt, $fg on $bg, has a contrast of $ratio:1"

  close_dialog
  open_about
  expect_vga "$name" "about box" "${about_cells[@]}"
}
