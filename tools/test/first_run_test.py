#!/usr/bin/env python3
"""The first commands on a fresh machine, as a newcomer meets them.

- `./run.sh` without a display installs what is missing before it refuses,
  and the command its refusal names exists once the install is done. The
  installer is watched, not run: `dpkg-query`, `apt-get` and `sudo` are
  stubs on the PATH that report packages missing and note their calls.
- Every program the README's commands call comes with what
  `tools/install-deps.sh` installs (a package it names, or one those pull in).

Runs on a machine where everything is installed (CI): the stubs make the
installer observable without installing anything."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Shell builtins: no program to install.
BUILTINS = {"cd", "export", "source", ".", "set", "unset", "exit", "read", "wait", "trap", "exec", "echo", "printf",
            "test", "[", "true", "false"}
# Programs that run another program given on their command line.
WRAPPERS = {"xvfb-run": 1, "taskset": 2, "env": 0, "sudo": 0, "nice": 0, "time": 0}


def write_stub(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/bash\n" + body)
    os.chmod(path, 0o755)


def stub_installer(folder, log, missing):
    """dpkg-query reports the packages in `missing` ("*": every package) as
    not installed; apt-get and sudo note their calls in `log` and on
    standard error, where they fall among the script's own messages."""
    write_stub(folder, "dpkg-query", f"""
pkg="${{@: -1}}"
case " {missing} " in
  *" * "*|*" $pkg "*) echo -n 'unknown ok not-installed' ;;
  *) echo -n 'install ok installed' ;;
esac
""")
    write_stub(folder, "apt-get", f"""
echo "apt-get $*" >> {log}
echo "stub: apt-get $*" >&2
""")
    write_stub(folder, "sudo", f"""
echo "sudo $*" >> {log}
exec "$@"
""")


def run_stubbed(script, missing, extra_env=None, args=()):
    """Runs a script of the tree with the stubbed installer; returns its exit
    status, its merged output and the installer's calls."""
    tmp = tempfile.mkdtemp(prefix="first-run-")
    try:
        stubs = os.path.join(tmp, "bin")
        os.makedirs(stubs)
        log = os.path.join(tmp, "calls.txt")
        open(log, "w").close()
        stub_installer(stubs, log, missing)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["PATH"] = stubs + os.pathsep + env.get("PATH", "/usr/bin:/bin")
        env.update(extra_env or {})
        proc = subprocess.run([os.path.join(ROOT, script), *args], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, timeout=120)
        with open(log) as f:
            calls = [line.rstrip("\n") for line in f]
        return proc.returncode, proc.stdout, calls
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def installed_packages():
    """What tools/install-deps.sh asks apt-get to install on a machine where
    nothing is installed yet."""
    status, out, calls = run_stubbed("tools/install-deps.sh", "*")
    if status != 0:
        raise AssertionError("install-deps.sh failed under the stubs:\n" + out)
    installs = [c for c in calls if c.startswith("apt-get ") and " install " in c]
    if len(installs) != 1:
        raise AssertionError("install-deps.sh made no single install call: %r" % calls)
    return {w for w in installs[0].split()[2:] if not w.startswith("-") and w != "install"}


def dpkg_database():
    """Every installed package with its dependencies (alternatives all
    taken) and whether it is essential."""
    out = subprocess.run(["dpkg-query", "-W", "-f=${Package}\t${Essential}\t${Pre-Depends}, ${Depends}\n"],
                         stdout=subprocess.PIPE, text=True, check=True).stdout
    deps, essential = {}, set()
    for line in out.splitlines():
        name, ess, rest = (line.split("\t") + ["", ""])[:3]
        names = set()
        for alt in re.split(r"[,|]", rest):
            alt = alt.strip()
            if alt:
                names.add(re.split(r"[\s:(]", alt, 1)[0])
        deps[name] = names
        if ess == "yes":
            essential.add(name)
    return deps, essential


def closure(roots, deps):
    seen, todo = set(), list(roots)
    while todo:
        p = todo.pop()
        if p in seen:
            continue
        seen.add(p)
        todo.extend(deps.get(p, ()))
    return seen


def package_of(program):
    """The installed package that holds the program (by its path, or the path
    it links to), looked up where Debian's packages put programs."""
    path = shutil.which(program, path="/usr/sbin:/usr/bin:/sbin:/bin")
    if path is None:
        return None
    for candidate in (path, os.path.realpath(path), "/usr" + path if path.startswith("/bin/") else path):
        proc = subprocess.run(["dpkg", "-S", candidate], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True)
        if proc.returncode == 0:
            return proc.stdout.split(":", 1)[0].split(",")[0].strip()
    return None


def readme_commands(text):
    """The command lines of the README: its indented code lines (a comment
    after '#' dropped)."""
    commands = []
    in_fence = False
    for line in text.replace("\\\n", " ").splitlines():
        if line.startswith("```"):
            in_fence = not in_fence
            continue
        if in_fence or line.startswith("    "):
            cmd = line.split(" #", 1)[0].strip()
            if cmd and not cmd.startswith(("#", "|")):
                commands.append(cmd)
    return commands


def programs_of(command):
    """The outside programs a command line calls (not the tree's own
    scripts and programs): the first word after variable assignments, and
    the program each wrapper runs."""
    words = command.replace("&&", " ; ").replace("|", " ; ").split()
    programs, expect = [], True
    i = 0
    while i < len(words):
        w = words[i]
        if w == ";":
            expect = True
        elif expect and re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", w):
            pass
        elif expect:
            if not (w.startswith(("./", "~", "$")) or "/" in w or w in BUILTINS):
                programs.append(w)
            expect = False
            if w in WRAPPERS:
                skip = WRAPPERS[w]
                i += 1
                # the wrapper's own options, then `skip` more arguments
                while i < len(words) and words[i].startswith("-"):
                    i += 1
                i += max(skip - 1, 0)
                expect = True
                continue
        i += 1
    return programs


class FirstRunTest(unittest.TestCase):
    def test_run_sh_without_a_display_installs_before_it_refuses(self):
        status, out, calls = run_stubbed("run.sh", "xvfb")
        self.assertEqual(2, status, out)
        self.assertTrue(any(c.startswith("apt-get") and " install " in c and c.split()[-1] == "xvfb" for c in calls),
                        "no install of the missing package was tried: %r\n%s" % (calls, out))
        lines = out.splitlines()
        refusal = next((i for i, l in enumerate(lines) if "needs an X display" in l), None)
        self.assertIsNotNone(refusal, out)
        install = next((i for i, l in enumerate(lines) if l.startswith("stub: apt-get") and " install " in l), None)
        self.assertIsNotNone(install, out)
        self.assertLess(install, refusal, "the refusal came before the install:\n" + out)
        # The commands the refusal names exist once the install is done.
        named = re.findall(r"`([^`]+)`", lines[refusal])
        self.assertTrue(named, lines[refusal])
        installed = closure(installed_packages(), dpkg_database()[0])
        for command in named:
            for program in programs_of(command):
                package = package_of(program)
                self.assertIsNotNone(package, "%s (named by the refusal) is on no package" % program)
                self.assertIn(package, installed, "%s comes with %s, which the install leaves out" % (
                    program, package))

    def test_run_sh_with_nothing_missing_installs_nothing_before_it_refuses(self):
        status, out, calls = run_stubbed("run.sh", "")
        self.assertEqual(2, status, out)
        self.assertEqual([], calls)
        self.assertIn("xvfb-run -a ./run.sh", out)

    def test_every_program_of_the_readmes_commands_comes_with_the_install(self):
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            commands = readme_commands(f.read())
        self.assertTrue(commands, "the README shows no command")
        deps, essential = dpkg_database()
        installed = closure(installed_packages() | essential, deps)
        for command in commands:
            for program in programs_of(command):
                with self.subTest(command=command, program=program):
                    package = package_of(program)
                    self.assertIsNotNone(package, "%s is on no installed package" % program)
                    self.assertIn(package, installed, "%s comes with %s, which tools/install-deps.sh leaves out" % (
                        program, package))

    def test_the_command_reader_finds_the_programs_behind_wrappers(self):
        cases = [
            ("./run.sh", []),
            ("xvfb-run -a ./run.sh", ["xvfb-run"]),
            ("CCACHE_DISABLE=1 taskset -c 9,10 xvfb-run -a ./run.sh", ["taskset", "xvfb-run"]),
            ("cd build && ctest -L zur", ["ctest"]),
            ("python3 tools/check-layers.py", ["python3"]),
        ]
        for command, expected in cases:
            self.assertEqual(expected, programs_of(command), command)


if __name__ == "__main__":
    unittest.main(verbosity=2)
