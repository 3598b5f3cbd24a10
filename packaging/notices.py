#!/usr/bin/env python3
"""Writes the licence notices of a release program, from what its link map says the program holds.

    notices.py windows LINK_MAP OUTPUT        LICENSE.txt of the zip: the MIT licence, then the notices
                                              of the code linked into quorvel.exe
    notices.py linux LINK_MAP OUTPUT_FOLDER   LICENSE (the MIT licence and the notices) and the licence
                                              texts it names, in LICENSES/

Every file and archive member the linker took in must match a rule below, which names the notices its
licence asks for (none: ours, Windows' own import libraries, the system's shared libraries). One that
matches no rule stops the release: write its notice into packaging/notices/ and add a rule.
"""

import os
import re
import shutil
import sys

ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# Notice name: its text, in the order the notices follow the MIT licence.
NOTICES = {
    "qt": "packaging/notices/qt.txt",
    "noto-cjk": "src/app/fonts/OFL.txt",
    "gcc-runtime": "packaging/notices/gcc-runtime.txt",
    "fast_float": "packaging/notices/fast_float.txt",
    "mingw-w64": "packaging/notices/mingw-w64.txt",
    "gdtoa": "packaging/notices/gdtoa.txt",
    "gdtoa-gay": "packaging/notices/gdtoa-gay.txt",
    "sun": "packaging/notices/sun.txt",
    "winpthreads": "packaging/notices/winpthreads.txt",
}
# Licence texts a notice asks to be shipped whole: (the notice, the file in LICENSES/, its source).
TEXTS = [
    ("qt", "LGPL-3.0.txt", "/usr/share/common-licenses/LGPL-3"),
    ("qt", "GPL-3.0.txt", "/usr/share/common-licenses/GPL-3"),
]

# The gdtoa sources of the mingw-w64 runtime (mingw-w64-crt/gdtoa/), as libmingwex.a's members name them.
GDTOA = ("arithchk|dmisc|dtoa|g__fmt|g_dfmt|g_ffmt|g_xfmt|gdtoa|gethex|gmisc|hd_init|hexnan|misc|smisc|strtodg"
         "|strtof|strtopx|strtorx|sum|ulp")
WINDOWS_SYSTEM = ("advapi32|comctl32|comdlg32|gdi32|imm32|kernel32|ole32|oleacc|oleaut32|shell32|shlwapi|user32"
                  "|ntdll|uuid|uxtheme|winspool|ws2_32|bcrypt")

# (pattern over "archive(member)" or a file's name, the notices it needs); the first that matches counts.
# None: a licence whose notice is not written yet.
RULES = {
    "windows": [
        (r"main\.cpp\.obj|quorvel\.rc\.res|dll stuff|libquorvel_\w+\.a\(.*\)", []),
        (rf"lib({WINDOWS_SYSTEM})\.a\(.*\)", []),
        (r"libmingwex\.a\(lib64_libmingwex_a-(qnan|strtodnrp)\.o\)", ["gdtoa", "gdtoa-gay"]),
        (rf"libmingwex\.a\(lib64_libmingwex_a-({GDTOA})\.o\)", ["gdtoa"]),
        # printf's formatting: Keith Marshall's, free of any condition, with gdtoa's code in it.
        (r"libmingwex\.a\(lib64_libmingwex_a-mingw_pformatw?\.o\)", ["gdtoa", "mingw-w64"]),
        (r"libmingwex\.a\(lib64_libmingwex_a-(s_erf|sf_erf|e_fmodf?|e_powf?|e_remainderf?)\.o\)",
         ["sun", "mingw-w64"]),
        (r"libmingwex\.a\(lib64_libmingwex_a-(getopt|strtok_r|basename|dirname)\.o\)", None),
        (r"lib(mingwex|mingw32|moldname|msvcrt)\.a\(.*\)|crt2u?\.o", ["mingw-w64"]),
        (r"lib(w?in)?pthread\.a\(libwinpthread_la-dll_math\.o\)", None),
        (r"lib(win)?pthread\.a\(.*\)", ["winpthreads"]),
        # std::from_chars for floating point: fast_float (MIT or Apache-2.0), whose MIT licence asks for
        # its notice in every copy, machine code included.
        (r"libstdc\+\+\.a\(floating_from_chars\.o\)", ["fast_float", "gcc-runtime"]),
        # std::to_chars for floating point: Ryu (Apache-2.0 or BSL-1.0). Under the Boost licence, copies
        # solely in the form of machine code need no notice, so the GCC runtime's covers it.
        (r"libstdc\+\+\.a\(floating_to_chars\.o\)", ["gcc-runtime"]),
        # The rest of libstdc++ and libsupc++ is GCC's own (GPL-3.0 with the runtime exception; the
        # demangler cp-demangle.o with libiberty's unlimited link permission, hash_bytes.o after the
        # public-domain MurmurHash), and so are libgcc, libgcc_eh, crtbegin.o, crtend.o and libssp (the
        # stack protector's guard and check).
        (r"lib(gcc|gcc_eh|stdc\+\+|supc\+\+|ssp|ssp_nonshared)\.a\(.*\)|crtbegin\.o|crtend\.o", ["gcc-runtime"]),
    ],
    "linux": [
        (r"main\.cpp\.o|mocs_compilation\.cpp\.o|IconPictures\.cpp\.o", []),
        # The captions' font, a resource of the Qt program's library.
        (r"libquorvel_app\.a\(qrc_captions\.cpp\.o\)", ["noto-cjk"]),
        (r"libquorvel_\w+\.a\(.*\)", []),
        (r"libQt6\w+\.so(\.[\d.]+)?", ["qt"]),
        # The system's own libraries, shared and not shipped, and glibc's start files, whose licence
        # lets them be linked into any program without conditions.
        (r"(ld-linux-x86-64|libc|libm|libmvec|libgcc_s|libstdc\+\+|libGLX|libOpenGL|libGL|libEGL)\.so(\.[\d.]+)?", []),
        (r"Scrt1\.o|crt1\.o|crti\.o|crtn\.o|libc_nonshared\.a\(.*\)", []),
        (r"crtbeginS?\.o|crtendS?\.o|libgcc(_eh)?\.a\(.*\)", ["gcc-runtime"]),
    ],
}


def linked(link_map):
    """What the linker took in: the archive members it included and the files it loaded, by name."""
    with open(link_map, encoding="utf-8", errors="replace") as f:
        text = f.read()
    found = set()
    members = text.split("Archive member included to satisfy reference by file (symbol)", 1)
    if len(members) == 2:
        section = re.split(r"^(As-needed library included|Discarded input sections|Allocating common symbols|"
                           r"Memory Configuration|Merging program properties)", members[1], maxsplit=1, flags=re.M)[0]
        for line in section.splitlines():
            m = re.match(r"^(\S.*?\.a)\(([^()]+)\)$", line)
            if m:
                found.add(f"{os.path.basename(m.group(1))}({m.group(2)})")
    for m in re.finditer(r"^LOAD (.+)$", text, re.M):
        name = os.path.basename(m.group(1).strip())
        if not name.endswith(".a"):  # an archive counts by the members taken from it
            found.add(name)
    return found


def required(kind, link_map):
    """The notices the program needs, in NOTICES' order; exits naming what no rule covers."""
    wanted, unknown = set(), []
    for item in sorted(linked(link_map)):
        for pattern, notices in RULES[kind]:
            if re.fullmatch(pattern, item):
                if notices is None:
                    unknown.append(f"{item} (its licence's notice is not written yet)")
                wanted.update(notices or [])
                break
        else:
            unknown.append(item)
    if unknown:
        sys.exit("error: the program holds code no notice rule covers:\n  " + "\n  ".join(unknown))
    return [name for name in NOTICES if name in wanted]


def read(relative):
    with open(os.path.join(ROOT, relative), encoding="utf-8") as f:
        return f.read().rstrip("\n") + "\n"


def licence_text(kind, notices):
    """The MIT licence, then each notice, as the archive's licence file holds them."""
    holder = "quorvel.exe" if kind == "windows" else "The program"
    parts = [read("LICENSE"), "\nThird-party notices\n===================\n\n",
             f"{holder} contains or uses the following, under the terms given with each.\n"]
    parts += ["\n" + "-" * 78 + "\n\n" + read(NOTICES[name]) for name in notices]
    return "".join(parts)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in RULES:
        print(__doc__, file=sys.stderr)
        return 2
    kind, link_map, output = sys.argv[1:]
    notices = required(kind, link_map)
    if kind == "windows":
        with open(output, "w", encoding="utf-8") as f:
            f.write(licence_text(kind, notices))
        return 0
    with open(os.path.join(output, "LICENSE"), "w", encoding="utf-8") as f:
        f.write(licence_text(kind, notices))
    for notice, name, source in TEXTS:
        if notice in notices:
            os.makedirs(os.path.join(output, "LICENSES"), exist_ok=True)
            shutil.copyfile(source, os.path.join(output, "LICENSES", name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
