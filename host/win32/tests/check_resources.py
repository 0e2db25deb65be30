#!/usr/bin/env python3
"""Reads the built tavlino.exe with independent tools: pefile for the icon group, the manifest
and the version strings; objdump for the subsystem and the libraries it imports by name.

Usage: check_resources.py <tavlino.exe>
Exit 0 when everything is as the program promises, 1 otherwise (each finding printed).
"""
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

import pefile

PLUGINS = ["tavlino_connectivity", "tavlino_file_drop", "tavlino_file_dialogs", "tavlino_secure_store",
           "tavlino_bluetooth_print", "tavlino_printing", "tavlino_screens", "tavlino_open_url",
           "tavlino_window_control"]
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24

findings = []


def check(condition, text):
    if not condition:
        findings.append(text)


def resources(pe, kind):
    """{id: bytes} of the resources of one kind."""
    found = {}
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id != kind:
            continue
        for named in entry.directory.entries:
            for language in named.directory.entries:
                data = language.data.struct
                found[named.id] = pe.get_data(data.OffsetToData, data.Size)
    return found


def check_icon(pe):
    groups = resources(pe, RT_GROUP_ICON)
    check(101 in groups, "no icon group 101")
    if 101 not in groups:
        return
    icons = resources(pe, RT_ICON)
    group = groups[101]
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    check(kind == 1, "icon group 101 is not an icon group")
    sizes = []
    for i in range(count):
        width, height, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        width, height = width or 256, height or 256
        sizes.append(width)
        check(width == height, f"icon {icon_id} is not square")
        check(bits == 32, f"icon of {width} px has {bits} bits")
        image = icons.get(icon_id, b"")
        check(len(image) == size, f"icon of {width} px: {len(image)} bytes stored, {size} announced")
        if image[:4] == b"\x89PNG":
            png_width, png_height = struct.unpack(">II", image[16:24])
            check((png_width, png_height) == (width, height), f"icon of {width} px holds a {png_width} px image")
        else:
            bmp_width, bmp_height, _, bmp_bits = struct.unpack_from("<iiHH", image, 4)
            check(bmp_width == width and bmp_height == 2 * height and bmp_bits == 32,
                  f"icon of {width} px holds a {bmp_width} x {bmp_height // 2} image of {bmp_bits} bits")
    check(sorted(sizes) == [16, 20, 24, 32, 40, 48, 64, 128, 256], f"icon sizes {sorted(sizes)}")


def check_manifest(pe):
    manifests = resources(pe, RT_MANIFEST)
    check(1 in manifests, "no manifest for the process (resource 1)")
    if 1 not in manifests:
        return
    root = ET.fromstring(manifests[1])

    def all_named(name):
        return [e for e in root.iter() if e.tag.split("}")[-1] == name]

    levels = all_named("requestedExecutionLevel")
    check(len(levels) == 1 and levels[0].get("level") == "asInvoker" and levels[0].get("uiAccess") == "false",
          "execution level is not asInvoker without UI access")
    awareness = [e.text for e in all_named("dpiAwareness")]
    check(awareness == ["PerMonitorV2"], f"DPI awareness {awareness}")
    systems = [e.get("Id") for e in all_named("supportedOS")]
    check(systems == [WINDOWS_10], f"supported systems {systems}")


def check_version(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            for table in getattr(block, "StringTable", []):
                for key, value in table.entries.items():
                    strings[key.decode()] = value.decode()
    wanted = {
        "FileVersion": "1.0.0+1", "ProductVersion": "1.0.0+1", "FileDescription": "Tavlino",
        "ProductName": "tavlino", "InternalName": "tavlino", "OriginalFilename": "tavlino.exe",
    }
    for key, value in wanted.items():
        check(strings.get(key) == value, f"version {key} is {strings.get(key)!r}, not {value!r}")
    company = strings.get("CompanyName", "")
    check(re.fullmatch(r"[a-z]+(\.[a-z]+)+", company) is not None, f"company {company!r} is not reverse-domain")
    fixed = pe.VS_FIXEDFILEINFO[0]
    check((fixed.FileVersionMS, fixed.FileVersionLS) == (0x10000, 0x1), "numeric file version is not 1.0.0.1")


def check_headers(path):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True, text=True,
                          check=True).stdout
    check(re.search(r"^Subsystem\s+00000002\s+\(Windows GUI\)", dump, re.M) is not None, "not a GUI program")
    check(re.search(r"^Magic\s+020b\s+\(PE32\+\)", dump, re.M) is not None, "not a 64-bit program")
    imports = {}
    current = None
    for line in dump.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            current = named.group(1).lower()
            imports[current] = []
        elif current and re.match(r"\s+[0-9a-f]+\s+\d+\s+\S+", line):
            imports[current].append(line.split()[-1])
    engine = imports.get("tavlino_engine.dll", [])
    for name in ["tavlino_engine_create", "tavlino_view_controller_create", "tavlino_monitor_dpi",
                 "tavlino_engine_set_next_frame_callback", "tavlino_resync_output_streams"]:
        check(name in engine, f"{name} is not imported from tavlino_engine.dll")
    for plugin in PLUGINS:
        check(f"{plugin}_register" in imports.get(f"{plugin}.dll", []),
              f"{plugin}_register is not imported from {plugin}.dll")
    # The run-times are linked in: nothing beyond the system, the engine and the plug-ins.
    ours = {"tavlino_engine.dll"} | {f"{p}.dll" for p in PLUGINS}
    foreign = [d for d in imports if d not in ours and not re.match(
        r"(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|dwmapi|msvcrt|comdlg32|winspool\.drv|uuid|"
        r"api-ms-win-.*)\.dll$", d)]
    check(not foreign, f"unexpected libraries {foreign}")


def main():
    path = sys.argv[1]
    pe = pefile.PE(path)
    check_icon(pe)
    check_manifest(pe)
    check_version(pe)
    check_headers(path)
    for finding in findings:
        print("FAIL:", finding)
    print("resources and headers:", "ok" if not findings else f"{len(findings)} findings")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
