# Sourced by the Ardour runs. prepare_ardour_home WORK BUNDLE gives Ardour a home of its own
# under WORK (so no earlier scan or setting of this machine's Ardour counts), with a copy of
# BUNDLE on VST3_PATH, this folder's Lua DSP scripts and export formats in its configuration, and
# the bundle scanned. The scanner's output lands in WORK/scan.log; returns non-zero when the
# scanner rejects the bundle.
prepare_ardour_home() {
  local work=$1 bundle=$2 here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  export HOME=$work/home
  export VST3_PATH=$work/plugins
  mkdir -p "$HOME/.config/ardour7" "$VST3_PATH"
  cp -r "$here/scripts" "$here/export" "$HOME/.config/ardour7/"
  cp -r "$bundle" "$VST3_PATH/Ferrolith.vst3"
  # Ardour trusts its scan index only when it is newer than the module in whole seconds.
  touch -d "@$(( $(date +%s) - 2 ))" "$VST3_PATH/Ferrolith.vst3/Contents/x86_64-linux/Ferrolith.so"
  LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$VST3_PATH/Ferrolith.vst3" >"$work/scan.log" 2>&1
}
