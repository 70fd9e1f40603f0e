#!/usr/bin/env bash
# Runs a heat of 25 drivers in the program itself and prints its report on a PDF printer:
# a copy of the Release program folder (build/release/bin, made by ./run.sh) runs under Xvfb with
# a RobiLap decoder on a pseudo-terminal (scripts/robilap_feed.py) and a CUPS daemon of its own
# with a cups-pdf printer "PDF" (cups-pdf also leaves its copy in ~/PDF). Two manual laps per
# driver go into table laps before the finish (the lap-correction strip that adds them is hidden
# in this version). The script presses Finish heat and OK in the print wizard, checks with
# pdftotext that every lap time of the report's lap grids is on the pages the program sent to the
# printer, with header and footer on each and every lap-grid page starting with the grid's header,
# and renders the lap-grid page to docs/report-heat-printed.png. Installs CUPS, cups-pdf and xdotool when missing.
# usage: scripts/print-heat-sample.sh [heat seconds] [manual laps per driver]
# (more manual laps make lap grids that run over several pages)
set -euo pipefail
cd "$(dirname "$0")/.."

heat_seconds=${1:-45}
manual_laps=${2:-2}
[ -x build/release/bin/quendra ] || { echo "build/release/bin/quendra is missing: run ./run.sh first" >&2; exit 1; }

missing=()
for p in cups printer-driver-cups-pdf xdotool xvfb poppler-utils sqlite3; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d /tmp/quendra-print.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

# A CUPS daemon of our own (reached only through CUPS_SERVER) with a cups-pdf printer "PDF"; it
# keeps each job's data, the PDF file the program sent to the printer.
mkdir -p "$work/cups/spool" "$work/cups/cache" "$work/cups/log"
cat > "$work/cups/cupsd.conf" <<EOF
Listen $work/cups/cups.sock
LogLevel warn
PreserveJobFiles Yes
<Location />
  Order allow,deny
  Allow all
</Location>
EOF
cat > "$work/cups/cups-files.conf" <<EOF
ServerRoot $work/cups
RequestRoot $work/cups/spool
CacheDir $work/cups/cache
StateDir $work/cups/cache
ErrorLog $work/cups/log/error_log
AccessLog $work/cups/log/access_log
PageLog $work/cups/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice Yes
EOF
export CUPS_SERVER="$work/cups/cups.sock"
/usr/sbin/cupsd -f -c "$work/cups/cupsd.conf" -s "$work/cups/cups-files.conf" &
pids+=($!)
for _ in $(seq 50); do lpstat -r >/dev/null 2>&1 && break; sleep 0.2; done
lpadmin -p PDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null

# The program folder: a copy of the Release one with a short heat, the PDF printer enabled and
# the RobiLap decoder on the pseudo-terminal.
folder="$work/program"
cp -a build/release/bin "$folder"
rm -f "$folder/Database/KVX_DB.db-wal" "$folder/Database/KVX_DB.db-shm"
python3 - "$folder" "$heat_seconds" <<'EOF'
import re, sys
folder, seconds = sys.argv[1], sys.argv[2]
def edit(path, section, key, value):
    text = open(path, "rb").read().decode("cp1252")
    lines = text.split("\r\n")
    out, inside, done = [], False, False
    for line in lines:
        if line.startswith("["):
            if inside and not done:
                out.append(f"{key}={value}"); done = True
            inside = line.strip().lower() == f"[{section.lower()}]"
        elif inside and line.split("=", 1)[0].strip().lower() == key.lower():
            line = f"{key}={value}"; done = True
        out.append(line)
    if not done:
        if not inside:
            out += [f"[{section}]"]
        out.append(f"{key}={value}")
    open(path, "wb").write("\r\n".join(out).encode("cp1252"))
race = folder + "/Config/Race/RaceConfig.ini"
edit(race, "General", "RaceTime", seconds)
edit(race, "Race", "AutoStart", "1")
edit(race, "Race", "HidePrintDialog", "0")
edit(race, "ReportData", "HostName", "RC Club Nord & Süd")
decoders = folder + "/Config/Decoder/Decoder.ini"
text = open(decoders, "rb").read().decode("cp1252")
text = re.sub(r"Active=1", "Active=0", text)
open(decoders, "wb").write(text.encode("cp1252"))
edit(decoders, "RobiLap", "Active", "1")
edit(decoders, "RobiLap", "ComPort", folder + "/ttyRobiLap")
printers = folder + "/Config/Printer/Printers.ini"
import os
os.makedirs(os.path.dirname(printers), exist_ok=True)
open(printers, "wb").write(b"[1]\r\nPrinterName=PDF\r\nEnabled=1\r\nCopies=1\r\n")
EOF

python3 scripts/robilap_feed.py "$folder/ttyRobiLap" 25 9000 1001 > "$work/feed.log" 2>&1 &
pids+=($!)
sleep 1
Xvfb :87 -screen 0 1400x900x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=:87
sleep 1
"$folder/quendra" > "$work/program.log" 2>&1 &
program=$!
pids+=($program)

echo "heat of $heat_seconds s running ..."
for _ in $(seq 120); do grep -q "heat started" "$work/feed.log" && break; sleep 0.5; done
sleep $((heat_seconds + 12)) # the heat, and one more lap for every driver to be finished

# Manual laps (two by default) for every driver, as the correction strip's "+" writes them.
sqlite3 "$folder/Database/KVX_DB.db" <<EOF
PRAGMA busy_timeout=5000;
WITH RECURSIVE extra(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM extra WHERE n < $manual_laps)
INSERT INTO laps (group_id, pilot_id, h_nr, lap_nr, seq_nr, tx_nr, valid_lap, l_time, manual_lap)
  SELECT group_id, pilot_id, h_nr, 90 + n, 90 + n, tx_nr, 1, 600000 + n * 60000 + CAST(tx_nr AS INTEGER), 1
  FROM (SELECT DISTINCT group_id, pilot_id, h_nr, tx_nr FROM laps WHERE valid_lap = 1), extra;
EOF

# Finish heat, then OK in the print wizard (the window sits at its configured place on the
# 1400 x 900 screen, which has no window manager).
xdotool mousemove 752 75 click 1
sleep 8
xdotool mousemove 322 387 click 1
job=""
for _ in $(seq 60); do
    job=$(ls "$work"/cups/spool/d*-001 2>/dev/null | tail -1 || true)
    [ -n "$job" ] && pdfinfo "$job" >/dev/null 2>&1 && break
    sleep 0.5
done
[ -n "$job" ] || { echo "nothing reached the printer" >&2; exit 1; }
cp "$job" "$work/printed.pdf"
report=$(ls "$folder"/Reports/*.html | head -1)

# Every lap time of the report's lap grids must be on the printed pages, and every page carries
# the header and its footer.
python3 - "$report" "$work/printed.pdf" <<'EOF'
import re, subprocess, sys
html = open(sys.argv[1], "rb").read().decode("cp1252")
cells = re.findall(r'width="56" align="right">(?:<b>)?(\(?[0-9:]+\.[0-9]{3}\)?)&nbsp;', html)
text = subprocess.run(["pdftotext", "-layout", sys.argv[2], "-"], capture_output=True, text=True).stdout
text = text.replace("\xa0", " ")
pages = [p for p in text.split("\f") if p.strip()]
missing = [c for c in cells if c not in text]
print(f"{len(pages)} pages; {len(cells)} lap times in the grids ({sum(c.startswith('(') for c in cells)} manual), "
      f"{len(missing)} missing on paper")
bad = [i for i, p in enumerate(pages, 1) if "Powered by Trexlin" not in p or f"Page {i}" not in p]
print("pages without header or footer:", bad or "none")
# A page with lap-grid rows shows the grid's header above them, and no page ends with a header.
row = re.compile(r"^\s*\d+\s+\(?\d[\d:]*\.\d{3}\)?\s")
headless, orphaned = [], []
for i, p in enumerate(pages, 1):
    lines = p.split("\n")
    heads = [n for n, l in enumerate(lines) if "# Nr." in l]
    rows = [n for n, l in enumerate(lines) if "# Nr." not in l and row.match(l)]
    if rows and (not heads or heads[0] > rows[0]):
        headless.append(i)
    if heads and (not rows or rows[-1] < heads[-1]):
        orphaned.append(i)
print("grid pages that do not start with the grid header:", headless or "none")
print("pages that end with a grid header:", orphaned or "none")
sys.exit(1 if missing or bad or headless or orphaned or not cells else 0)
EOF
# The page with the lap grids: the second one (every page is rendered into the run's folder).
pdftoppm -png -r 80 "$work/printed.pdf" "$work/page"
cp "$work"/page-*2.png docs/report-heat-printed.png
echo "docs/report-heat-printed.png written (the run is kept in $work)"
