"""The C interface of the Quillon library through ctypes: the library found and loaded, the
structures and prototypes of quillon.h and quillon_writer.h. Nothing here knows the archive format;
the numbers below are the C interface's own constants (its flags, options and time values)."""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
from pathlib import Path

# quillon.h's flags of quillon_extract.
JUNK_PATHS = 1
OVERWRITE = 2
KEEP_EXISTING = 4
GO_ON = 8

# quillon.h's answers of the volume callback.
VOLUME_GIVE_UP = 0
VOLUME_TRY_AGAIN = 1
VOLUME_PATH = 2
VOLUME_SOURCE = 3

# quillon_writer.h's options.
WRITER_WINDOW_BITS = 1
WRITER_VOLUME_SIZE = 2
WRITER_THREADS = 4
WRITER_LEVEL = 8
WRITER_MEMORY_LIMIT = 9

# QUILLON_TIME_NOW (writer) and QUILLON_NO_TIME (reader): INT64_MIN.
TIME_NOW = -(2**63)
NO_TIME = -(2**63)


def _library_names() -> list[str]:
    if sys.platform == "win32":
        return ["quillon.dll"]
    if sys.platform == "darwin":
        return ["libquillon.1.dylib", "libquillon.dylib"]
    return ["libquillon.so.1", "libquillon.so"]


def _load() -> ctypes.CDLL:
    """QUILLON_LIBRARY if set, else the library installed inside this package, else the system's."""
    tried = []
    explicit = os.environ.get("QUILLON_LIBRARY")
    candidates = [explicit] if explicit else []
    here = Path(__file__).resolve().parent
    candidates += [str(here / name) for name in _library_names()]
    found = ctypes.util.find_library("quillon")
    if found:
        candidates.append(found)
    for candidate in candidates:
        if candidate != found and not os.path.exists(candidate):
            tried.append(candidate)
            continue
        try:
            # CDLL, not PyDLL: every call releases the GIL while the library decodes or encodes.
            return ctypes.CDLL(candidate)
        except OSError as error:
            tried.append(f"{candidate} ({error})")
    raise ImportError("the Quillon library was not found; set QUILLON_LIBRARY to libquillon.so.1 or "
                      "quillon.dll. Tried: " + ", ".join(tried))


lib = _load()


class EntryInfo(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char_p),
        ("stored_name", ctypes.c_char_p),
        ("extra", ctypes.c_void_p),
        ("extra_length", ctypes.c_size_t),
        ("size", ctypes.c_uint64),
        ("dos_date", ctypes.c_uint16),
        ("dos_time", ctypes.c_uint16),
        ("mtime", ctypes.c_int64),
    ]


class Failure(ctypes.Structure):
    _fields_ = [
        ("status", ctypes.c_int),
        ("entry", ctypes.c_int32),
        ("volume", ctypes.c_int32),
        ("volume_path", ctypes.c_char_p),
    ]


VOLUME_OPEN = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int)
VOLUME_READ = ctypes.CFUNCTYPE(ctypes.c_ssize_t, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t)
VOLUME_CLOSE = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p)


class VolumeSource(ctypes.Structure):
    _fields_ = [
        ("context", ctypes.c_void_p),
        ("open", VOLUME_OPEN),
        ("read", VOLUME_READ),
        ("close", VOLUME_CLOSE),
    ]


class VolumeAnswer(ctypes.Structure):
    _fields_ = [("path", ctypes.c_char_p), ("source", VolumeSource)]


class ArchiveInfo(ctypes.Structure):
    _fields_ = [
        ("header", ctypes.c_uint8 * 8),
        ("version1", ctypes.c_uint8),
        ("version2", ctypes.c_uint8),
        ("window_byte", ctypes.c_uint8),
        ("reserved", ctypes.c_uint8),
        ("window_size", ctypes.c_uint64),
        ("entry_count", ctypes.c_int32),
        ("directory_size", ctypes.c_uint64),
        ("total_size", ctypes.c_uint64),
        ("volumes_opened", ctypes.c_int32),
        ("current_volume", ctypes.c_int32),
        ("next_entry", ctypes.c_int32),
    ]


class FailureDetail(ctypes.Structure):
    _fields_ = [("file", ctypes.c_char_p), ("reason", ctypes.c_char_p), ("system_error", ctypes.c_int)]


VOLUME_ASKED = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p,
                                ctypes.POINTER(VolumeAnswer))
PROGRESS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_uint64, ctypes.c_uint64, ctypes.c_int32)
IN_THE_WAY = ctypes.CFUNCTYPE(ctypes.c_uint, ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p)
DONE = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int)
SALVAGED = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p)


class ExtractHooks(ctypes.Structure):
    # The library copies the whole struct: every field of quillon.h's, salvaged null when unused.
    _fields_ = [("context", ctypes.c_void_p), ("in_the_way", IN_THE_WAY), ("done", DONE), ("salvaged", SALVAGED)]


WRITE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t)

_reader = ctypes.c_void_p
_writer = ctypes.c_void_p


def _declare(name: str, result, *arguments) -> None:
    function = getattr(lib, name)
    function.restype = result
    function.argtypes = list(arguments)


_declare("quillon_reader_new", _reader)
_declare("quillon_reader_free", None, _reader)
_declare("quillon_open", ctypes.c_int, _reader, ctypes.c_char_p)
_declare("quillon_open_volumes", ctypes.c_int, _reader, ctypes.POINTER(VolumeSource))
_declare("quillon_close", None, _reader)
_declare("quillon_entry_count", ctypes.c_int32, _reader)
_declare("quillon_entry", ctypes.c_int, _reader, ctypes.c_int32, ctypes.POINTER(EntryInfo))
_declare("quillon_entry_sha256", ctypes.c_int, _reader, ctypes.c_int32, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int))
_declare("quillon_read_entry", ctypes.c_int, _reader, ctypes.c_int32, WRITE, ctypes.c_void_p)
_declare("quillon_extract", ctypes.c_int, _reader, ctypes.c_int32, ctypes.c_char_p, ctypes.c_uint)
_declare("quillon_status_text", ctypes.c_char_p, ctypes.c_int)
_declare("quillon_status_name", ctypes.c_char_p, ctypes.c_int)
_declare("quillon_last_failure", None, _reader, ctypes.POINTER(Failure))
_declare("quillon_version_string", ctypes.c_char_p)
_declare("quillon_set_volume_callback", ctypes.c_int, _reader, VOLUME_ASKED, ctypes.c_void_p)
_declare("quillon_set_volume_folders", ctypes.c_int, _reader, ctypes.POINTER(ctypes.c_char_p), ctypes.c_size_t)
_declare("quillon_set_progress_callback", ctypes.c_int, _reader, PROGRESS, ctypes.c_void_p)
_declare("quillon_archive_information", ctypes.c_int, _reader, ctypes.POINTER(ArchiveInfo))
_declare("quillon_volume_path", ctypes.c_char_p, _reader, ctypes.c_int32)
_declare("quillon_set_extract_hooks", ctypes.c_int, _reader, ctypes.POINTER(ExtractHooks))
_declare("quillon_failure_details", None, _reader, ctypes.POINTER(FailureDetail))

_declare("quillon_writer_new", _writer)
_declare("quillon_writer_free", None, _writer)
_declare("quillon_writer_set_option", ctypes.c_int, _writer, ctypes.c_int, ctypes.c_int64)
_declare("quillon_writer_to_path", ctypes.c_int, _writer, ctypes.c_char_p)
_declare("quillon_writer_add_entry", ctypes.c_int, _writer, ctypes.c_char_p, ctypes.c_int64, ctypes.c_uint64)
_declare("quillon_writer_add_entry_sha256", ctypes.c_int, _writer, ctypes.c_char_p, ctypes.c_int64, ctypes.c_uint64,
         ctypes.c_char_p)
_declare("quillon_writer_write", ctypes.c_int, _writer, ctypes.c_void_p, ctypes.c_size_t)
_declare("quillon_writer_finish", ctypes.c_int, _writer)
_declare("quillon_writer_error", ctypes.c_char_p, _writer)
_declare("quillon_writer_volume_count", ctypes.c_int, _writer)
_declare("quillon_writer_archive_size", ctypes.c_uint64, _writer)
_declare("quillon_medium_size", ctypes.c_int, ctypes.c_char_p, ctypes.POINTER(ctypes.c_uint64))
_declare("quillon_medium_name", ctypes.c_char_p, ctypes.c_int)


def text(value: bytes | None) -> str:
    """A UTF-8 text of the library as str (bytes that are not UTF-8 kept as surrogate escapes)."""
    return value.decode("utf-8", "surrogateescape") if value is not None else ""


def path_bytes(path: "os.PathLike[str] | str | bytes") -> bytes:
    """A path as the library takes it: UTF-8 on every system."""
    value = os.fspath(path)
    if isinstance(value, bytes):
        return value
    return value.encode("utf-8", "surrogateescape")
