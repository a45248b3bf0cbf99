# SPDX-License-Identifier: GPL-3.0-or-later
# The test areas that both builds run, the Linux one and the Windows one under Wine: a test
# added to one of these areas' CMakeLists runs on both. An area keeps what needs POSIX (a
# pseudo-terminal, Qt, the built Linux programs) behind if(UNIX); tests/CMakeLists.txt and
# tests/win32/CMakeLists.txt each add these areas, then those of their own platform.
set(CTCSS_SHARED_TEST_AREAS core port sim cli)
