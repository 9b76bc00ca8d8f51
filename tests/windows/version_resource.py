#!/usr/bin/python3
"""Reads the version resource back from built program files, as Explorer's
Properties and Task Manager read it, and checks every field.

    version_resource.py COMPANY COPYRIGHT EXE=VERSION [EXE=VERSION ...]
"""
import sys

import pefile


def binary(version):
    parts = [int(p) for p in version.split(".")]
    parts += [0] * (4 - len(parts))
    return (parts[0] << 16 | parts[1], parts[2] << 16 | parts[3])


def check(path, version, company, copyright):
    faults = []
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    if not hasattr(pe, "VS_FIXEDFILEINFO"):
        return [f"{path}: no version resource"]
    fixed = pe.VS_FIXEDFILEINFO[0]
    ms, ls = binary(version)
    for name, got, want in (
        ("FileVersion", (fixed.FileVersionMS, fixed.FileVersionLS), (ms, ls)),
        ("ProductVersion", (fixed.ProductVersionMS, fixed.ProductVersionLS), (ms, ls)),
        ("FileFlags", fixed.FileFlags, 0),
        ("FileOS", fixed.FileOS, 0x40004),  # VOS_NT_WINDOWS32
        ("FileType", fixed.FileType, 1),  # VFT_APP
    ):
        if got != want:
            faults.append(f"{path}: fixed {name} {got!r}, expected {want!r}")

    tables, translations = {}, []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables[table.LangID.decode()] = {
                    k.decode(): v.decode("utf-8") for k, v in table.entries.items()
                }
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                translations += list(var.entry.values())
    # Language neutral, Unicode (code page 1200).
    if list(tables) != ["000004b0"]:
        faults.append(f"{path}: string tables {list(tables)}, expected only 000004b0")
    if translations != ["0x0000 0x04b0"]:
        faults.append(f"{path}: translations {translations}, expected 0x0000 0x04b0")
    expected = {
        "CompanyName": company,
        "FileDescription": "Kestro Tray",
        "FileVersion": version,
        "InternalName": "KestroTray",
        "LegalCopyright": copyright,
        "OriginalFilename": "KestroTray.exe",
        "ProductName": "Kestro Tray",
        "ProductVersion": version,
    }
    strings = next(iter(tables.values()), {})
    if strings != expected:
        faults.append(f"{path}: strings {strings}, expected {expected}")
    else:
        print(f"{path}: {version}.0, " + "; ".join(f"{k}: {v}" for k, v in strings.items()))
    return faults


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    company, copyright = argv[1], argv[2]
    faults = []
    for pair in argv[3:]:
        path, _, version = pair.rpartition("=")
        faults += check(path, version, company, copyright)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
