#!/usr/bin/env python3
"""Checks what scripts/package.sh wrote into a folder: the two archives' names and entries, the one
version everywhere it shows, the Windows program's version resource and imports, the AppStream file.

    tests/release/check_archives.py [--build PACKAGE_BUILD_DIR] DIST_DIR SOURCE_DATE_EPOCH BUILD_PATH...

BUILD_PATH: folders whose names must not appear in the programs (the tree, the build folder).
PACKAGE_BUILD_DIR: scripts/package.sh's build folder, whose link maps tell which notices each archive
must hold.
Prints one line per fault; the exit status is 1 if there was one.
"""

import os
import re
import subprocess
import sys
import tarfile
import tempfile
import time
import xml.etree.ElementTree as ET
import zipfile

ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "packaging"))
import notices  # noqa: E402

faults = []
link_maps = {}  # "windows", "linux": the program's link map


def check_notices(kind, name, text):
    """The licence file holds the MIT licence and every notice the program's link map asks for."""
    if kind not in link_maps:
        return []
    text = text.replace("\r\n", "\n").lstrip("\ufeff")
    if not text.startswith(notices.read("LICENSE")):
        fault(f"{name} does not start with the program's licence")
    try:
        wanted = notices.required(kind, link_maps[kind])
    except SystemExit as error:
        fault(f"{name}: {error}")
        return []
    for notice in wanted:
        if notices.read(notices.NOTICES[notice]) not in text:
            fault(f"{name} lacks the notice {notice} ({notices.NOTICES[notice]}), which the link map asks for")
    return wanted


def fault(message):
    faults.append(message)
    print(f"FAIL {message}", flush=True)


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        text = f.read()
    version = re.search(r"^project\(Quorvel VERSION (\d+\.\d+\.\d+)\b", text, re.M).group(1)
    app_id = re.search(r"^set\(QUORVEL_APP_ID (\S+)\)", text, re.M).group(1)
    return version, app_id


def changelog_release():
    """The first released version in the changelog and its date."""
    with open(os.path.join(ROOT, "CHANGELOG.md")) as f:
        m = re.search(r"^## \[(\d[^\]]*)\] - (\d{4}-\d\d-\d\d)$", f.read(), re.M)
    return (m.group(1), m.group(2)) if m else (None, None)


def version_string(exe, key):
    """A value of the version resource's string table: UTF-16 key, NUL, padding, UTF-16 value."""
    needle = key.encode("utf-16-le") + b"\0\0"
    at = exe.find(needle)
    if at < 0:
        return None
    at += len(needle)
    while exe[at:at + 2] == b"\0\0":
        at += 2
    end = at
    while exe[end:end + 2] != b"\0\0":
        end += 2
    return exe[at:end].decode("utf-16-le")


def check_no_paths(name, data, paths):
    for path in paths:
        if path.encode() in data:
            fault(f"{name} holds the build path {path}")


def check_windows(path, version, epoch, paths):
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        names = [i.filename for i in infos]
        if sorted(names) != ["CHANGELOG.txt", "LICENSE.txt", "README.txt", "quorvel.exe"]:
            fault(f"{os.path.basename(path)} holds {names}, want CHANGELOG.txt, LICENSE.txt, README.txt and "
                  "quorvel.exe")
        dlls = [n for n in names if n.lower().endswith(".dll")]
        if dlls:
            fault(f"{os.path.basename(path)} holds DLLs: {dlls}")
        if names != sorted(names):
            fault(f"{os.path.basename(path)}: entries not sorted: {names}")
        stamp = time.gmtime(max(epoch, 315532800))[:6]
        stamp = stamp[:5] + (stamp[5] // 2 * 2,)  # a zip keeps its times to two seconds
        for info in infos:
            if info.date_time != stamp:
                fault(f"{info.filename} dated {info.date_time}, want the commit's {stamp}")
        licence = archive.read("LICENSE.txt") if "LICENSE.txt" in names else b""
        for notice in (b"MIT License", b"GCC Runtime Library Exception", b"Zope Public License", b"winpthreads",
                       b"Lucent Technologies"):
            if notice not in licence:
                fault(f"LICENSE.txt has no {notice.decode()!r}: the program's and its runtime's licences")
        check_notices("windows", "LICENSE.txt", licence.decode("utf-8", "replace"))
        check_linked_notices("windows", "LICENSE.txt", licence.decode("utf-8", "replace"))
        if "CHANGELOG.txt" in names:
            check_changelog("CHANGELOG.txt", archive.read("CHANGELOG.txt"), version)
        for name in ("README.txt", "LICENSE.txt", "CHANGELOG.txt"):
            if name in names:
                text = archive.read(name)
                if text.count(b"\n") != text.count(b"\r\n") or not text.endswith(b"\r\n"):
                    fault(f"{name} does not end every line in CR LF")
                if not text.startswith(b"\xef\xbb\xbf") or text.startswith(b"\xef\xbb\xbf" * 2):
                    fault(f"{name} does not start with one UTF-8 byte order mark")
                try:
                    text.decode("utf-8")
                except UnicodeDecodeError as error:
                    fault(f"{name} is not UTF-8: {error}")
        if "quorvel.exe" not in names:
            return
        exe = archive.read("quorvel.exe")
    check_no_paths("quorvel.exe", exe, paths)
    wanted = {"FileVersion": version, "ProductVersion": version, "CompanyName": "Quorvel contributors",
              "ProductName": "Quorvel", "OriginalFilename": "quorvel.exe"}
    for key, want in wanted.items():
        got = version_string(exe, key)
        if got != want:
            fault(f"quorvel.exe's version resource: {key} is {got!r}, want {want!r}")
    copyright_ = version_string(exe, "LegalCopyright") or ""
    if not re.fullmatch(r"Copyright \(c\) \d{4}(-\d{4})? Quorvel contributors", copyright_):
        fault(f"quorvel.exe's version resource: LegalCopyright is {copyright_!r}")
    # The fixed part: FILEVERSION and PRODUCTVERSION as four 16-bit numbers after the signature.
    fixed = exe.find(b"\xbd\x04\xef\xfe")
    major, minor, patch = (int(n) for n in version.split("."))
    want = bytes.fromhex("00000100") + bytes([minor, 0, major, 0, 0, 0, patch, 0]) * 2
    if fixed < 0 or exe[fixed + 4:fixed + 24] != want:
        fault(f"quorvel.exe's fixed version numbers are not {version}.0")

    # Only the system's own libraries: no C++ runtime, no toolkit to be shipped beside it.
    exe_path = os.path.join(os.path.dirname(path), ".quorvel.exe.check")
    with open(exe_path, "wb") as f:
        f.write(exe)
    try:
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe_path], capture_output=True, text=True,
                              check=True).stdout
    finally:
        os.remove(exe_path)
    # Loaded anywhere in the 64-bit address space, its data never run as code.
    for flag in ("HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT"):
        if not re.search(rf"^\s+{flag}$", dump, re.M):
            fault(f"quorvel.exe is not marked {flag}")
    relocations = re.search(r"^Entry 5 [0-9a-f]+ ([0-9a-f]+) Base Relocation Directory", dump, re.M)
    if not relocations or int(relocations.group(1), 16) == 0:
        fault("quorvel.exe has no relocations: the system cannot move it to a random address")
    imports = re.findall(r"DLL Name: (\S+)", dump)
    system = {"advapi32.dll", "comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "user32.dll",
              "shell32.dll", "ole32.dll", "oleaut32.dll", "uxtheme.dll", "oleacc.dll", "shlwapi.dll",
              "imm32.dll", "ws2_32.dll", "bcrypt.dll", "ucrtbase.dll", "ntdll.dll"}
    foreign = [n for n in imports if n.lower() not in system and not n.lower().startswith("api-ms-win-")]
    if not imports or foreign:
        fault(f"quorvel.exe imports libraries that are not Windows' own: {foreign or 'none found'}")
    check_windows_stack_protector(exe)


def check_screenshot(path):
    """A 16:9 picture of at least 624x351, the least software centres show well."""
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        fault(f"{path} is not a PNG picture")
        return
    width, height = int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")
    if width < 624 or height < 351 or width * 9 != height * 16:
        fault(f"the screenshot is {width}x{height}, want 16:9 and at least 624x351")


def check_hardened_elf(program):
    """Built as Debian hardens its packages: PIE, full RELRO, stack protector, fortified C library calls,
    control-flow protection."""
    with tempfile.NamedTemporaryFile(prefix="quorvel.", delete=False) as f:
        f.write(program)
        path = f.name
    try:
        def tool(*args):
            return subprocess.run(list(args) + [path], capture_output=True, text=True, check=True).stdout
        header, dynamic, segments = tool("readelf", "-h"), tool("readelf", "-d"), tool("readelf", "-lW")
        symbols, code = tool("readelf", "--dyn-syms", "-W"), tool("objdump", "-d", "--no-show-raw-insn")
    finally:
        os.remove(path)
    checks = {
        "a position-independent executable (PIE)": "Position-Independent Executable" in header
        and re.search(r"FLAGS_1\).*\bPIE\b", dynamic),
        "relocations read-only after start (RELRO)": re.search(r"^\s+GNU_RELRO\s", segments, re.M),
        "bound at start (BIND_NOW, full RELRO)": re.search(r"\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b", dynamic),
        "the stack protector (__stack_chk_fail)": "__stack_chk_fail" in symbols,
        "fortified C library calls (__*_chk)": re.search(r"\b__\w+_chk\b", symbols.replace("__stack_chk_fail", "")),
        "control-flow protection (endbr64)": code.count("endbr64") > 100,
    }
    for what, present in checks.items():
        if not present:
            fault(f"the Linux program is not built with {what}")


def check_windows_stack_protector(exe):
    """quorvel.exe is built with -fstack-protector-strong: the link map shows the check linked in from the
    program's own StackGuard (not GCC's libssp, whose guard setup loads a cryptographic provider at every
    start), and the stripped program calls it from its protected functions."""
    if "windows" not in link_maps:
        return
    with open(link_maps["windows"], encoding="utf-8", errors="replace") as f:
        text = f.read()
    # The symbol's line follows its section's, which names the object it comes from.
    check = re.search(r"^.*\(StackGuard\.cpp\.obj\)\n\s+0x0*([0-9a-f]+)\s+__stack_chk_fail$", text, re.M)
    if not check:
        fault("quorvel.exe is not built with the stack protector: its link map has no __stack_chk_fail of "
              "its own StackGuard")
        return
    if re.search(r"^\S*libssp\.a\(", text, re.M) or b"CryptAcquireContext" in exe:
        fault("quorvel.exe links GCC's libssp, whose guard setup loads a cryptographic provider at start")
    with tempfile.NamedTemporaryFile(prefix="quorvel.", suffix=".exe", delete=False) as f:
        f.write(exe)
        exe_path = f.name
    try:
        code = subprocess.run(["x86_64-w64-mingw32-objdump", "-d", "--no-show-raw-insn", exe_path],
                              capture_output=True, text=True, check=True).stdout
    finally:
        os.remove(exe_path)
    calls = len(re.findall(rf"\scall\s+0x{check.group(1)}$", code, re.M))
    if calls < 20:
        fault(f"quorvel.exe calls the stack protector's check {calls} times, want the protected functions' "
              "20 or more")


# Linked pieces whose licences ask for a notice in a binary copy, with a phrase of that notice; told from
# the link map, apart from notices.py's rules, so that a rule that maps a piece to the wrong notice fails.
LINKED_NOTICES = {
    "windows": [
        (r"libstdc\+\+\.a\(floating_from_chars\.o\)", "Copyright (c) 2021 The fast_float authors", "fast_float"),
        (r"libmingwex\.a\(lib64_libmingwex_a-(gdtoa|strtodg|dmisc|gmisc|misc|smisc|mingw_pformatw?)\.o\)",
         "Lucent Technologies", "gdtoa"),
        (r"libmingwex\.a\(lib64_libmingwex_a-(s_erf|sf_erf|e_fmodf?|e_powf?|e_remainderf?)\.o\)",
         "Sun Microsystems", "the Sun mathematics"),
        (r"lib(win)?pthread\.a\(.*\)", "winpthreads, the mingw-w64 threads library", "winpthreads"),
        (r"lib(mingwex|mingw32|msvcrt)\.a\(.*\)|crt2u?\.o", "Zope Public License", "the mingw-w64 runtime"),
        (r"lib(gcc|gcc_eh|stdc\+\+|supc\+\+|ssp)\.a\(.*\)", "GCC Runtime Library Exception", "the GCC runtime"),
    ],
    "linux": [
        (r"libquorvel_app\.a\(qrc_captions\.cpp\.o\)", "SIL Open Font License", "the captions' font"),
        (r"libQt6\w+\.so(\.[\d.]+)?", "GNU Lesser General Public License version 3", "Qt"),
        (r"crtbeginS?\.o|libgcc(_eh)?\.a\(.*\)", "GCC Runtime Library Exception", "the GCC runtime"),
    ],
}


def check_linked_notices(kind, name, text):
    if kind not in link_maps:
        return
    text = text.replace("\r\n", "\n")
    pieces = notices.linked(link_maps[kind])
    for pattern, phrase, what in LINKED_NOTICES[kind]:
        found = sorted(piece for piece in pieces if re.fullmatch(pattern, piece))
        if found and phrase not in text:
            fault(f"{name} lacks the notice of {what} ({phrase!r}), which {found[0]} brings into the program")


def elf_features(path):
    """{file or archive member: its x86 features (IBT, SHSTK) from the GNU property note}."""
    notes = subprocess.run(["readelf", "-nW", path], capture_output=True, text=True, check=True).stdout
    features, current = {}, os.path.basename(path)
    for line in notes.splitlines():
        m = re.match(r"^File: (.+)$", line)
        if m:
            current = re.sub(r"^.*/", "", m.group(1))
            features.setdefault(current, set())
        m = re.search(r"x86 feature: (.+)$", line)
        if m:
            features.setdefault(current, set()).update(f.strip() for f in m.group(1).split(","))
        features.setdefault(current, set())
    return features


def check_linux_cet(program):
    """-fcf-protection marks each of the program's own objects for IBT and the shadow stack; the linker
    keeps the marks only where every object it links has them, and Debian 12's start files (glibc's
    Scrt1.o, crti.o, crtn.o) have none, so the program carries none. The README says so: this fails when
    one of our objects lacks them, or when the program's marks no longer follow from its inputs'."""
    if "linux" not in link_maps:
        return
    with tempfile.NamedTemporaryFile(prefix="quorvel.", delete=False) as f:
        f.write(program)
        path = f.name
    try:
        marked = {"IBT", "SHSTK"} <= elf_features(path).get(os.path.basename(path), set())
    finally:
        os.remove(path)
    build = os.path.dirname(os.path.dirname(os.path.dirname(link_maps["linux"])))
    with open(link_maps["linux"], encoding="utf-8", errors="replace") as f:
        loads = [line[5:].strip() for line in f if line.startswith("LOAD ")]
    pieces = notices.linked(link_maps["linux"])
    inputs = {}  # "file" or "archive(member)" of everything linked statically: its features
    for load in dict.fromkeys(loads):
        full = load if os.path.isabs(load) else os.path.join(build, load)
        if load.endswith(".o"):
            inputs[os.path.basename(load)] = elf_features(full).get(os.path.basename(load), set())
        elif load.endswith(".a"):
            archive = os.path.basename(load)
            for member, features in elf_features(full).items():
                m = re.fullmatch(r".*\((.+)\)", member)
                if m and f"{archive}({m.group(1)})" in pieces:
                    inputs[f"{archive}({m.group(1)})"] = features
    ours = [name for name in inputs if re.fullmatch(r"libquorvel_\w+\.a\(.*\)|[^/(]+\.cpp\.o", name)]
    unmarked = sorted(name for name, features in inputs.items() if not {"IBT", "SHSTK"} <= features)
    if len(ours) < 10:
        fault(f"the Linux program's link map names {len(ours)} objects of its own")
    for name in ours:
        if name in unmarked:
            fault(f"{name} is not marked for IBT and SHSTK: not built with -fcf-protection")
    if not unmarked and not marked:
        fault("the Linux program carries no IBT/SHSTK mark although everything it links has them")
    elif unmarked and marked:
        fault(f"the Linux program claims IBT/SHSTK, which {', '.join(unmarked)} lack (forced with -z ibt?)")
    elif marked:
        fault("the Linux program now carries the IBT/SHSTK marks: the README's hardening line says it has none")


def check_changelog(name, data, version):
    """The archive's changelog is the tree's CHANGELOG.md (for Windows marked UTF-8, with CR LF line ends),
    and it has an entry for the archive's version."""
    with open(os.path.join(ROOT, "CHANGELOG.md"), "rb") as f:
        tree = f.read()
    text = data.removeprefix(b"\xef\xbb\xbf").replace(b"\r\n", b"\n") if name.endswith(".txt") else data
    if text != tree:
        fault(f"{name} is not the tree's CHANGELOG.md")
    if not re.search(rf"^## \[{re.escape(version)}\] - \d{{4}}-\d\d-\d\d$", text.decode("utf-8", "replace"), re.M):
        fault(f"{name} has no entry for {version}")


def check_tree_urls(component):
    """Every address into the project's repository that the AppStream file gives (the screenshot, the
    release's changelog) names a file of this tree on the main branch: no tag that may not exist."""
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        homepage = re.search(r'HOMEPAGE_URL "([^"]+)"', f.read()).group(1)
    urls = [e.text.strip() for e in component.iter() if e.text and e.text.strip().startswith(homepage + "/")]
    urls += [e.text.strip() for e in component.iter("image") if e.text]
    if not any(url.endswith("/screenshot.png") for url in urls):
        fault("the AppStream file gives no screenshot in the project's repository")
    for url in sorted(set(urls)):
        m = re.fullmatch(re.escape(homepage) + r"/(raw|blob)/([^/]+)/(.+)", url)
        if not m:
            if not re.fullmatch(re.escape(homepage) + r"(/issues)?", url):
                fault(f"the AppStream file names {url}, not a file on the project's main branch")
            continue
        ref, relative = m.group(2), m.group(3)
        if ref != "main":
            fault(f"the AppStream file names {url}: {ref} is not the main branch, which exists")
        if not os.path.isfile(os.path.join(ROOT, relative)):
            fault(f"the AppStream file names {url}, but the tree has no {relative}")
        elif os.path.isdir(os.path.join(ROOT, ".git")) or os.path.isfile(os.path.join(ROOT, ".git")):
            tracked = subprocess.run(["git", "-C", ROOT, "ls-files", "--error-unmatch", relative],
                                     capture_output=True).returncode == 0
            if not tracked:
                fault(f"the AppStream file names {url}, but {relative} is not committed")


def check_linux(path, version, app_id, epoch, paths):
    top = f"quorvel-{version}-linux-x86_64"
    with tarfile.open(path) as archive:
        members = archive.getmembers()
        names = [m.name for m in members]
        if names != sorted(names):
            fault(f"{os.path.basename(path)}: entries not sorted")
        for m in members:
            if (m.uid, m.gid, m.uname, m.gname) != (0, 0, "", ""):
                fault(f"{m.name}: owner {m.uid}:{m.gid} ({m.uname}:{m.gname}), want 0:0 without names")
            if m.mtime != epoch:
                fault(f"{m.name}: time {m.mtime}, want the commit's {epoch}")
            if not (m.isdir() or m.isfile()) or m.name.split("/")[0] != top:
                fault(f"{m.name}: not a file or folder under {top}/")
            want = 0o755 if m.isdir() or m.name.endswith(("/quorvel", "/install.sh")) else 0o644
            if m.mode != want:
                fault(f"{m.name}: mode {m.mode:o}, want {want:o}")
        files = {m.name[len(top) + 1:]: archive.extractfile(m).read() for m in members if m.isfile()}
    icons = {f"icons/hicolor/{n}x{n}/apps/quorvel.png" for n in (16, 24, 32, 48, 64, 256)}
    texts = {"LICENSES/LGPL-3.0.txt", "LICENSES/GPL-3.0.txt"}
    expected = {"quorvel", "README", "LICENSE", "CHANGELOG", "install.sh", f"{app_id}.desktop",
                f"{app_id}.metainfo.xml"}
    expected |= icons | texts
    if set(files) != expected:
        fault(f"{os.path.basename(path)}: files {sorted(set(files) ^ expected)} missing or unexpected")
    if not files.get("quorvel", b"").startswith(b"\x7fELF"):
        fault("the Linux program is not an ELF executable")
    check_no_paths("the Linux program", files.get("quorvel", b""), paths)
    if files.get("quorvel", b"").startswith(b"\x7fELF"):
        check_hardened_elf(files["quorvel"])
        check_linux_cet(files["quorvel"])

    if "CHANGELOG" in files:
        check_changelog("CHANGELOG", files["CHANGELOG"], version)
    licence = files.get("LICENSE", b"").decode("utf-8", "replace")
    for notice in ("MIT License", "GNU Lesser General Public License version 3", "SIL Open Font License"):
        if notice not in licence:
            fault(f"LICENSE has no {notice!r}: the program's, Qt's and the captions' font's licences")
    wanted = check_notices("linux", "LICENSE", licence)
    check_linked_notices("linux", "LICENSE", licence)
    for notice, name, source in notices.TEXTS:
        with open(source, "rb") as f:
            if notice in wanted and files.get(f"LICENSES/{name}") != f.read():
                fault(f"LICENSES/{name} is not {source}, the text the notice {notice} names")

    desktop = files.get(f"{app_id}.desktop", b"").decode()
    for line in ("Exec=quorvel", "Icon=quorvel", "Type=Application", "StartupWMClass=quorvel"):
        if line not in desktop.splitlines():
            fault(f"the desktop entry has no line {line}")

    try:
        component = ET.fromstring(files.get(f"{app_id}.metainfo.xml", b""))
    except ET.ParseError as error:
        fault(f"the AppStream file does not read: {error}")
        return
    release = component.find("releases/release")
    changelog_version, changelog_date = changelog_release()
    checks = {
        "id": (component.findtext("id"), app_id),
        "launchable": (component.findtext("launchable"), f"{app_id}.desktop"),
        "release version": (release.get("version") if release is not None else None, version),
        "release date": (release.get("date") if release is not None else None, changelog_date),
        "project licence": (component.findtext("project_license"), "MIT"),
    }
    for what, (got, want) in checks.items():
        if got != want:
            fault(f"AppStream {what}: {got!r}, want {want!r}")
    if changelog_version != version:
        fault(f"the changelog's latest release is {changelog_version}, the project's version {version}")
    if component.find("content_rating") is None:
        fault("the AppStream file has no content rating")
    image = component.findtext("screenshots/screenshot/image") or ""
    if not image.endswith("/docs/screenshot.png"):
        fault(f"the AppStream screenshot is {image!r}")
    else:
        check_screenshot(os.path.join(ROOT, "docs", "screenshot.png"))
    check_tree_urls(component)
    caption = component.findtext("screenshots/screenshot/caption") or ""
    if not caption or len(caption) > 50:
        fault(f"the AppStream screenshot's caption has {len(caption)} characters, want 1 to 50")
    if not component.findtext("developer/name"):
        fault("the AppStream file names no <developer>")
    described = release.find("description") if release is not None else None
    if described is None or not "".join(described.itertext()).strip():
        fault("the AppStream release has no description")

    install = files.get("install.sh", b"").decode()
    for package in ("libqt6widgets6", "qt6-qtbase-gui"):
        if package not in install:
            fault(f"install.sh does not name the package {package}")
    if "@VERSION@" in install or "@VERSION@" in files.get("README", b"").decode():
        fault("a version placeholder was left in install.sh or README")


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    if sys.argv[1] == "--build":
        build = sys.argv[2]
        link_maps.update(windows=os.path.join(build, "windows", "src", "win32", "quorvel.map"),
                         linux=os.path.join(build, "linux", "src", "app", "quorvel.map"))
        del sys.argv[1:3]
    dist, epoch, paths = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    version, app_id = project_version()
    zip_name = f"quorvel-{version}-windows-x64.zip"
    tar_name = f"quorvel-{version}-linux-x86_64.tar.gz"
    found = sorted(os.listdir(dist))
    if found != sorted([zip_name, tar_name, "SHA256SUMS"]):
        fault(f"{dist} holds {found}, want {zip_name}, {tar_name} and SHA256SUMS")
        return 1
    check_windows(os.path.join(dist, zip_name), version, epoch, paths)
    check_linux(os.path.join(dist, tar_name), version, app_id, epoch, paths)
    with open(os.path.join(dist, "SHA256SUMS")) as f:
        listed = [line.split()[-1] for line in f]
    if listed != [zip_name, tar_name]:
        fault(f"SHA256SUMS lists {listed}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
