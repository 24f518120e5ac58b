"""An installation into a staging folder, as a desktop application: the program, its private
libraries in a folder of their own, the desktop entry, the AppStream metainfo and the icons; both
files pass their validators, and the installed program starts."""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from melliwax_e2e import Program, start_private_display, wait_until

BINARY = None
APPLICATION_ID = "com.quintarc.melliwax"
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def cache_value(build_dir, name):
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as cache:
        match = re.search(r"^" + re.escape(name) + r":[A-Z]+=(.*)$", cache.read(), re.M)
    return match.group(1) if match else ""


def window_icon_sizes(window_id):
    """The sizes of the icons the window carries (_NET_WM_ICON), e.g. ["48 x 48"]."""
    reply = subprocess.run(["xprop", "-id", window_id, "_NET_WM_ICON"], capture_output=True, text=True).stdout
    return re.findall(r"Icon \((\d+ x \d+)\)", reply)


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.build_dir = os.path.dirname(os.path.abspath(BINARY))
        cls.stage = tempfile.mkdtemp(prefix="melliwax-install-")
        subprocess.run(["cmake", "--install", cls.build_dir, "--prefix", cls.stage], check=True,
                       stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.stage, ignore_errors=True)

    def staged(self, *parts):
        return os.path.join(self.stage, *parts)

    def test_the_libraries_are_private_to_the_program(self):
        self.assertTrue(os.access(self.staged("bin", "melliwax"), os.X_OK))
        libraries = glob.glob(self.staged("**", "*.so*"), recursive=True)
        self.assertGreater(len(libraries), 1)
        for library in libraries:
            self.assertEqual(os.path.basename(os.path.dirname(library)), "melliwax",
                             library + " lies in the program's own library folder")
        runpath = subprocess.run(["readelf", "-d", self.staged("bin", "melliwax")], capture_output=True,
                                 text=True, check=True).stdout
        self.assertIn("$ORIGIN/../", runpath)
        missing = subprocess.run(["ldd", self.staged("bin", "melliwax")], capture_output=True, text=True).stdout
        self.assertNotIn("not found", missing)

    def test_the_desktop_entry_and_the_metainfo_pass_their_validators(self):
        entry = self.staged("share", "applications", APPLICATION_ID + ".desktop")
        metainfo = self.staged("share", "metainfo", APPLICATION_ID + ".metainfo.xml")
        for command in (["desktop-file-validate", entry], ["appstreamcli", "validate", "--no-net", metainfo]):
            result = subprocess.run(command, capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(entry, encoding="utf-8") as file:
            text = file.read()
        self.assertIn("Exec=melliwax\n", text)
        self.assertIn("Icon=" + APPLICATION_ID + "\n", text)
        with open(metainfo, encoding="utf-8") as file:
            self.assertIn("<release version=", file.read())

        # A build that publishes its pages names the homepage and the screenshots.
        with tempfile.TemporaryDirectory() as scratch:
            published = os.path.join(scratch, "published.metainfo.xml")
            subprocess.run(["cmake", "-DOUTPUT=" + published, "-DMELLIWAX_APPLICATION_ID=" + APPLICATION_ID,
                            "-DPROJECT_VERSION=" + cache_value(self.build_dir, "CMAKE_PROJECT_VERSION"),
                            "-DMELLIWAX_WEBSITE_URL=https://www.example.org",
                            "-DMELLIWAX_STATIC_URL=https://static.example.org",
                            "-P", os.path.join(SOURCE_DIR, "data", "metainfo.cmake")], check=True)
            result = subprocess.run(["appstreamcli", "validate", "--no-net", published], capture_output=True,
                                    text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            with open(published, encoding="utf-8") as file:
                text = file.read()
            self.assertEqual(text.count("<screenshot"), 3 + 1)
            self.assertIn("https://static.example.org/apps/melliwax/screenshots/timer_page_light_en.png", text)

    def test_the_icon_comes_in_the_hicolor_sizes(self):
        for size in (16, 24, 32, 48, 64, 128, 256, 512):
            icon = self.staged("share", "icons", "hicolor", f"{size}x{size}", "apps", APPLICATION_ID + ".png")
            identify = subprocess.run(["identify", "-format", "%wx%h", icon], capture_output=True, text=True)
            self.assertEqual(identify.stdout, f"{size}x{size}", icon)
        self.assertTrue(os.path.exists(self.staged("share", "icons", "hicolor", "scalable", "apps",
                                                   APPLICATION_ID + ".svg")))

    def test_the_installed_program_starts_with_its_installed_assets(self):
        # Where a desktop would look for the installed icon.
        data_dirs = self.staged("share") + ":" + os.environ.get("XDG_DATA_DIRS", "/usr/local/share:/usr/share")
        program = Program(self.staged("bin", "melliwax"), env={"XDG_DATA_DIRS": data_dirs})
        try:
            windows = wait_until(program.windows)
            self.assertTrue(windows, "the installed program shows its window")
            self.assertTrue(wait_until(lambda: window_icon_sizes(windows[0][0])), "the window carries the icon")
            self.assertTrue(program.alive())
        finally:
            output = program.stop()
        self.assertNotIn("cannot load", output)
        self.assertTrue(os.path.isdir(self.staged("share", "melliwax", "assets", "icons")))


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    start_private_display()
    unittest.main()
