#!/bin/sh
# Starts the desktop program when it is built and a display is there; until then, and
# without a display, sets up the data home through the CLI and says where the books live.
set -eu
BUILD="${1:-build}"
BIN="$BUILD/bin"
if [ -x "$BIN/quorvane" ]; then
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "没有图形显示（DISPLAY 未设置）：请在桌面会话中运行，或先启动 Xvfb :99 & 再执行 DISPLAY=:99 make run。"
        exit 1
    fi
    exec "$BIN/quorvane"
fi
"$BIN/quorvane-cli" init >/dev/null
echo "数据目录：$("$BIN/quorvane-cli" init)"
echo "帐套："
"$BIN/quorvane-cli" sets
