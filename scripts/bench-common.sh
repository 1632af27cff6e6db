# Sourced by the bench scripts.

# Starts an Xvfb of its own on a free display with a screen of that size (e.g. 1280x1024): sets $display and
# $xvfb (its process, for the caller's clean-up).
start_xvfb() {
  display=
  for ((n = 90; n < 190; ++n)); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
  done
  [ -n "$display" ] || { echo "no free display number" >&2; exit 1; }
  Xvfb "$display" -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for ((i = 0; i < 100; ++i)); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.05
  done
}

# The median of the numbers read, one a line ("-" for none).
median() { sort -g | awk '{v[NR]=$1} END {if (NR == 0) print "-"; else if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
