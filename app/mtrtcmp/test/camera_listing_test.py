#!/usr/bin/env python3
"""The camera test of the bridge's test program exists only where a camera
can be checked: it lists one DevHardwareTest per V4L2 loopback device of the
machine, and none where there is no such device (so that no run reports a
camera check that did not happen).

Usage: camera_listing_test.py <mtrtcmp_tests>"""

import fcntl
import glob
import os
import subprocess
import sys
import unittest

PROGRAM = None
VIDIOC_QUERYCAP = 0x80685600  # _IOR('V', 0, struct v4l2_capability), 104 bytes
LOOPBACK_DRIVER = b"v4l2 loopback"


def loopback_devices():
    """The machine's V4L2 loopback devices, found by their driver's name."""
    found = []
    for path in sorted(glob.glob("/dev/video*")):
        try:
            fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)
        except OSError:
            continue
        try:
            cap = bytearray(104)
            fcntl.ioctl(fd, VIDIOC_QUERYCAP, cap)
            driver = bytes(cap[:16]).split(b"\0", 1)[0]
            if driver == LOOPBACK_DRIVER:
                found.append(os.path.basename(path))
        except OSError:
            pass
        finally:
            os.close(fd)
    return found


def listed_camera_tests():
    out = subprocess.run([PROGRAM, "--gtest_list_tests", "--gtest_filter=DevHardwareTest.*"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120, check=True).stdout
    tests, suite = [], None
    for line in out.splitlines():
        if not line.strip() or line.startswith("Running main()") or line.startswith("Note:"):
            continue
        if not line.startswith(" "):
            suite = line.strip().rstrip(".")
        elif suite == "DevHardwareTest":
            tests.append(line.strip().split()[0])
    return tests


class CameraListingTest(unittest.TestCase):
    def test_one_camera_test_per_loopback_device_and_none_without(self):
        expected = ["ALoopbackCameraDeliversItsPictureToThePreview_" + d for d in loopback_devices()]
        self.assertEqual(sorted(expected), sorted(listed_camera_tests()))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
