#!/usr/bin/python3
# Reads corvantis.exe's resources back with python3-pefile: the version information (the name
# Windows shows for the program, one version in numbers and strings), the icon group under the id
# the kit loads (every image the committed .ico holds, byte for byte, at each size Windows asks for
# at 100 to 250 %), and the application manifest (asInvoker, Windows 7 to 11, per-monitor DPI).
# Usage: resources_check.py EXE ICO ICON_ID_HEADER VERSION
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

MANIFEST_ID = 1  # CREATEPROCESS_MANIFEST_RESOURCE_ID
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
NAMESPACES = {"v3": "urn:schemas-microsoft-com:asm.v3",
              "compat": "urn:schemas-microsoft-com:compatibility.v1",
              "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
              "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
# Small icons at 100, 125, 150 and 200 %, large ones at 100, 125, 150 and 200 %, and Explorer's.
ICON_SIZES = [16, 20, 24, 32, 40, 48, 64, 256]


class CheckFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailure(message)


def resource(pe, type_id, name_id):
    """The bytes of a resource of the given type and id (any language)."""
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != type_id:
            continue
        for entry in kind.directory.entries:
            if entry.id == name_id:
                data = entry.directory.entries[0].data.struct
                return pe.get_data(data.OffsetToData, data.Size)
    raise CheckFailure(f"no resource of type {type_id} with id {name_id}")


def check_version(pe, version):
    """The project's version, 0.01, is 0.1.0.0 in the fixed and the string versions alike."""
    strings = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        for table in getattr(info, "StringTable", []):
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    major, minor = (int(part) for part in version.split("."))
    quad = f"{major}.{minor}.0.0"
    expected = {"ProductName": "Corvantis", "FileDescription": "Corvantis", "ProductVersion": quad,
                "FileVersion": quad, "OriginalFilename": "corvantis.exe"}
    for key, value in expected.items():
        check(strings.get(key) == value, f"{key} is {strings.get(key)!r}, not {value!r}")
    check("The Corvantis authors" in strings.get("LegalCopyright", ""),
          "LegalCopyright names no authors")
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = [(fixed.FileVersionMS, fixed.FileVersionLS), (fixed.ProductVersionMS,
                                                           fixed.ProductVersionLS)]
    check(numbers == [((major << 16) | minor, 0)] * 2, f"the fixed versions are not {quad}")
    print(f"resources_check: version strings {strings}")


def ico_images(path):
    """(width, image bytes) for each image of an .ico file; a stored 0 means 256."""
    with open(path, "rb") as f:
        data = f.read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    check(kind == 1, f"{path} is not an icon file")
    images = []
    for i in range(count):
        width, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append((width or 256, data[offset:offset + size]))
    return images


def check_icon(pe, ico, icon_id):
    """The group under icon_id lists one image per size of the .ico, each stored unchanged."""
    group = resource(pe, pefile.RESOURCE_TYPE["RT_GROUP_ICON"], icon_id)
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    check(kind == 1, "the icon group is not an icon group")
    stored = {}
    for i in range(count):
        width, _, _, _, _, _, _, image_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        stored[width or 256] = resource(pe, pefile.RESOURCE_TYPE["RT_ICON"], image_id)
    expected = dict(ico_images(ico))
    check(sorted(expected) == ICON_SIZES, f"{ico} holds sizes {sorted(expected)}, not {ICON_SIZES}")
    check(sorted(stored) == sorted(expected),
          f"the icon group holds sizes {sorted(stored)}, not {sorted(expected)}")
    for size, image in expected.items():
        check(stored[size] == image, f"the {size}-pixel icon differs from the committed .ico's")
    print(f"resources_check: icon group {icon_id} holds the .ico's images at {sorted(stored)}")


def check_manifest(pe):
    manifest = ElementTree.fromstring(resource(pe, pefile.RESOURCE_TYPE["RT_MANIFEST"],
                                               MANIFEST_ID))
    level_tag = f"{{{NAMESPACES['v3']}}}requestedExecutionLevel"
    levels = [e.get("level") for e in manifest.iter(level_tag)]
    check(levels == ["asInvoker"], f"requested execution levels {levels}, not asInvoker")
    ids = {e.get("Id").lower() for e in manifest.iter(f"{{{NAMESPACES['compat']}}}supportedOS")}
    missing = [name for guid, name in SUPPORTED_OS.items() if guid not in ids]
    check(not missing, f"the manifest does not declare {missing}")
    # Windows stretches, with a filter, the window of a program that does not declare it.
    aware = [e.text for e in manifest.iter(f"{{{NAMESPACES['ws2005']}}}dpiAware")]
    awareness = [e.text for e in manifest.iter(f"{{{NAMESPACES['ws2016']}}}dpiAwareness")]
    check(aware == ["true/pm"], f"dpiAware is {aware}, not true/pm")
    check(awareness == ["PerMonitorV2"], f"dpiAwareness is {awareness}, not PerMonitorV2")
    print(f"resources_check: manifest asInvoker, per-monitor v2 DPI aware, supports "
          f"{', '.join(SUPPORTED_OS.values())}")


def main():
    exe, ico, header, version = sys.argv[1:5]
    with open(header, encoding="utf-8") as f:
        found = re.search(r"^#define KIT_WINDOW_ICON_ID (\d+)$", f.read(), re.MULTILINE)
    try:
        check(found is not None, f"no KIT_WINDOW_ICON_ID in {header}")
        pe = pefile.PE(exe)
        check_version(pe, version)
        check_icon(pe, ico, int(found.group(1)))
        check_manifest(pe)
    except CheckFailure as failure:
        print(f"resources_check: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
