# The X side of the Wine window tests, on the end-to-end suite's harness (tests/e2e, which
# wine_lib.sh puts on PYTHONPATH): "lattice WINDOW [SCALE]" waits until the window's client area
# shows exactly the white 16-pixel lattice on black, each pixel a SCALE x SCALE block (1 unless
# given), with no grey anywhere; "close WINDOW" asks the window to close the way a window manager
# does (WM_DELETE_WINDOW).
import os
import sys

import harness as h
import xharness as x

WAIT_SECONDS = 20
# Pictures of a client area that is not the lattice, under the working directory (ctest's
# build-win*/tests/).
ARTIFACTS = "wine-artifacts"


def client_offset(width, height, scale):
    # A window Wine frames itself has equal borders left, right and below, the caption on top.
    border = (width - h.WIDTH * scale) // 2
    return border, height - h.HEIGHT * scale - border


def check_lattice(d, window, scale):
    width, height = h.WIDTH * scale, h.HEIGHT * scale

    def holds_client_area():
        geometry = window.get_geometry()
        return geometry.width >= width and geometry.height >= height

    h.wait_until(holds_client_area, f"a window holding a {width}x{height} client area",
                 WAIT_SECONDS)

    def client_area():
        geometry = window.get_geometry()
        left, top = client_offset(geometry.width, geometry.height, scale)
        return x.capture(d, window, left, top, width, height)

    h.await_lattice(client_area, os.path.abspath(ARTIFACTS), f"wine-lattice-{scale}x", width,
                    height, scale, seconds=WAIT_SECONDS)
    geometry = window.get_geometry()
    offset = client_offset(geometry.width, geometry.height, scale)
    print(f"lattice exact in {scale}x{scale} blocks at client offset {offset}"
          f" in a {geometry.width}x{geometry.height} window")


def main():
    command, window_id = sys.argv[1], int(sys.argv[2], 0)
    d = x.connect(os.environ["DISPLAY"])
    window = d.create_resource_object("window", window_id)
    try:
        if command == "lattice":
            check_lattice(d, window, int(sys.argv[3]) if len(sys.argv) > 3 else 1)
        elif command == "close":
            x.send_close_request(d, window)
        else:
            print(f"unknown command {command}", file=sys.stderr)
            return 2
    except h.CaseFailure as failure:
        print(failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
