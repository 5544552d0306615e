# Sourced by the Windows tests: starts openbox and the Windows test host under Wine, and waits
# until its window shows and it is ready. Sets window, host_pid and openbox_pid.
#   start_wine_testhost <wine> <build-windows> <log>
start_wine_testhost() {
  local wine="$1" build="$2" log="$3"
  openbox > /dev/null 2>&1 &
  openbox_pid=$!
  sleep 1
  "$wine" "$build/truko-testhost.exe" > "$log" 2>&1 &
  host_pid=$!
  window=""
  for i in $(seq 1 60); do
    window="$(xdotool search --onlyvisible --name 'TRUKO test host' 2>/dev/null | head -n 1)"
    [ -n "$window" ] && grep -q READY "$log" && break
    sleep 0.5
  done
}
