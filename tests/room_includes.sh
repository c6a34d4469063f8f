#!/bin/sh
# Each case includes one header in a room, compiled with the include directories that room is
# built with, and says whether the header is found there. A room finds its own headers and its
# lower rooms'; a higher room's header, or one of a room beside it that it does not use, is
# not found, so that the build stops at the include.
#
#   room_includes.sh COMPILER SOURCE_DIR ROOM_DIRECTORIES
#
# ROOM_DIRECTORIES holds a line for each room: its target, then its include directories
# separated by colons.
set -u
compiler=$1
source_dir=$2
room_directories=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The include is compiled from here, so the directory of the including file holds nothing.
cd "$scratch" || exit 1

failures=0
# A path that climbs out of the including file's directory reaches past any include root: no
# include in a room may take one.
if grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*\.\./' --include='*.h' --include='*.cpp' \
  "$source_dir/src" "$source_dir/testing" "$source_dir/tools/lib" >climbing; then
  echo "includes that climb out of their room with ..:"
  cat climbing
  failures=$((failures + 1))
fi
while read -r room header expected; do
  case $room in '' | '#'*) continue ;; esac
  # A header that was renamed would be "not found" everywhere, and prove nothing.
  if [ -z "$(find "$source_dir/src" "$source_dir/testing" "$source_dir/tools/lib" -path "*/$header" | head -n 1)" ]; then
    echo "$room: $header is in no room: the case names a header that is gone"
    failures=$((failures + 1))
    continue
  fi
  dirs=$(sed -n "s/^$room //p" "$room_directories")
  if [ -z "$dirs" ]; then
    echo "$room: no such room"
    failures=$((failures + 1))
    continue
  fi
  flags=$(printf '%s' "$dirs" | tr ':' '\n' | sed 's/^/-I/' | tr '\n' ' ')
  # shellcheck disable=SC2086
  printf '#include "%s"\n' "$header" | "$compiler" -E -x c++ $flags - >/dev/null 2>out
  status=$?
  # (As gcc says it and as clang does.)
  if grep -q -e "$header: No such file or directory" -e "'$header' file not found" out; then
    found=refused
  else
    found=found
  fi
  if [ "$found" = found ] && [ $status -ne 0 ]; then
    echo "$room: $header is found but does not preprocess:"
    cat out
    failures=$((failures + 1))
  elif [ "$found" != "$expected" ]; then
    echo "$room: $header is $found, should be $expected"
    failures=$((failures + 1))
  fi
done <<'EOF'
# room                       header                              expected
picpress_platform_pc         platform/pc/host.h                  found
picpress_platform_pc         render/page_raster.h                refused
picpress_platform_pc         platform/linux/files.h              refused
picpress_platform_linux      platform/linux/files.h              found
picpress_platform_linux      platform/pc/pc.h                    found
picpress_platform_linux      platform/batch/batch_host.h         refused
picpress_platform_linux      platform/terminal/terminal_host.h   refused
picpress_platform_linux      control/run.h                       refused
picpress_platform_batch      platform/linux/files.h              found
picpress_platform_batch      control/print_command.h             refused
picpress_platform_batch      control/command_line.h              refused
picpress_platform_batch      platform/terminal/terminal_host.h   refused
picpress_platform_terminal   platform/pc/host.h                  found
picpress_platform_terminal   platform/batch/batch_host.h         refused
picpress_platform_terminal   screen/plot_size.h                  refused
picpress_render              render/page_raster.h                found
picpress_render              platform/pc/pc.h                    found
picpress_render              control/run.h                       refused
picpress_render              printer/print_pass.h                refused
picpress_render              screen/plot_size.h                  refused
picpress_render              platform/linux/files.h              refused
picpress_screen              screen/plot_size.h                  found
picpress_screen              render/page_raster.h                refused
picpress_screen              control/run.h                       refused
picpress_printer             printer/print_pass.h                found
picpress_printer             render/page_raster.h                found
picpress_printer             screen/plot_size.h                  refused
picpress_printer             control/run.h                       refused
picpress_control             control/run.h                       found
picpress_control             printer/print_pass.h                found
picpress_control             screen/plot_size.h                  found
picpress_control             picture/picture.h                   refused
picpress_control             platform/linux/files.h              refused
picpress_control             platform/terminal/terminal_host.h   refused
picpress_control             testing/scripted_host.h             refused
picpress_picture             control/convert_command.h           found
picpress_picture             platform/linux/files.h              found
picpress_picture             testing/scripted_host.h             refused
picpress_testing             testing/scripted_host.h             found
picpress_testing             control/run.h                       refused
picpress_testing             picture/picture.h                   refused
picpress_tools_core          render/pic_reader.h                 found
picpress_tools_core          control/command_line.h              refused
picpress_tools_core          platform/linux/files.h              refused
EOF
exit $((failures != 0))
