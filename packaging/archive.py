#!/usr/bin/env python3
"""Writes a release archive whose bytes depend only on the files' names, contents and executable bits.

    archive.py tar.gz OUTPUT FOLDER   a gzip-compressed tar with FOLDER's name as its top folder
    archive.py zip    OUTPUT FOLDER   a zip of FOLDER's contents, without a top folder

Entries are sorted by name; every entry carries the time SOURCE_DATE_EPOCH (seconds since 1970, from
the environment), owner and group 0 with no names, and mode 0755 (folders and executables) or 0644.
"""

import gzip
import os
import sys
import tarfile
import time
import zipfile


def entries(folder):
    """(relative path, full path, is a folder) of everything below folder, sorted by path."""
    found = []
    for parent, folders, files in os.walk(folder):
        for name in folders + files:
            full = os.path.join(parent, name)
            if os.path.islink(full):
                raise SystemExit(f"error: symbolic link in a release: {full}")
            found.append((os.path.relpath(full, folder).replace(os.sep, "/"), full, name in folders))
    return sorted(found)


def mode_of(full, is_folder):
    return 0o755 if is_folder or os.stat(full).st_mode & 0o111 else 0o644


def write_tar(output, folder, epoch):
    top = os.path.basename(os.path.normpath(folder))
    with open(output, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=epoch,
                                                  compresslevel=9) as packed, \
            tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for rel, full, is_folder in [(".", folder, True)] + entries(folder):
            info = tarfile.TarInfo(top if rel == "." else f"{top}/{rel}")
            info.mtime, info.uid, info.gid, info.uname, info.gname = epoch, 0, 0, "", ""
            info.mode = mode_of(full, is_folder)
            if is_folder:
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                info.size = os.path.getsize(full)
                with open(full, "rb") as f:
                    tar.addfile(info, f)


def write_zip(output, folder, epoch):
    # A zip's times are local times from 1980 on, without a zone: the epoch's UTC date and time.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(output, "w") as archive:
        for rel, full, is_folder in entries(folder):
            if is_folder:
                raise SystemExit(f"error: the zip holds files only: {full}")
            info = zipfile.ZipInfo(rel, date_time=stamp)
            info.create_system = 3  # Unix, so that the modes below are read
            info.external_attr = (0o100000 | mode_of(full, False)) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(full, "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("tar.gz", "zip"):
        print(f"usage: {sys.argv[0]} tar.gz|zip OUTPUT FOLDER", file=sys.stderr)
        return 2
    kind, output, folder = sys.argv[1:]
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    (write_tar if kind == "tar.gz" else write_zip)(output, folder, epoch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
