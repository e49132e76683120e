"""Writing archives: quillon.Writer over quillon_writer.h."""

from __future__ import annotations

import ctypes
import datetime as _datetime
import hashlib
import io
import os
from dataclasses import dataclass
from typing import IO, Dict, List, Optional, Union

from . import _native
from ._errors import error_for

lib = _native.lib
PathLike = Union[str, "os.PathLike[str]"]
Source = Union[bytes, bytearray, memoryview, PathLike, IO[bytes]]
Time = Union[None, int, float, _datetime.datetime]

_PIECE = 1 << 20


@dataclass
class _Pending:
    name: str
    size: int
    data: Optional[memoryview] = None
    path: Optional[str] = None
    file: Optional[IO[bytes]] = None


def media() -> Dict[str, int]:
    """The media the library knows, by name, and the bytes one file can fill on each."""
    names, index = [], 0
    while lib.quillon_medium_name(index) is not None:
        names.append(lib.quillon_medium_name(index).decode())
        index += 1
    return {name: medium_size(name) for name in names}


def medium_size(name: str) -> int:
    """The bytes one file can fill on the medium named ("1.44m": 1457664); InvalidArgument for a
    name the library does not know."""
    size = ctypes.c_uint64()
    status = lib.quillon_medium_size(name.encode(), ctypes.byref(size))
    if status != 0:
        known = ", ".join(media())
        raise error_for(status, context=f"volume size {name!r} (media: {known})")
    return size.value


def _seconds(mtime: Time, default: int) -> int:
    if mtime is None:
        return default
    if isinstance(mtime, _datetime.datetime):
        return int(mtime.timestamp())  # a naive time is local time, as datetime.timestamp() says
    return int(mtime)


def _digest_of_file(file: IO[bytes]) -> "tuple[int, bytes]":
    sha, size = hashlib.sha256(), 0
    while True:
        piece = file.read(_PIECE)
        if not piece:
            return size, sha.digest()
        sha.update(piece)
        size += len(piece)


class Writer:
    """Writes an archive to path (and path's later volumes: disk.q, disk.002, ...).

    ``volume_size`` is the bytes one volume may hold, or a medium's name ("1.44m", "720k", "cd650",
    ...: quillon.media()) for what one file can fill on it (None: one volume of any size), ``level`` 0
    (fastest) to 9 (smallest), ``threads`` the parse threads (0: one per core; the archive's bytes
    are the same for any number), ``window_bits`` 9 to 21, ``memory_limit`` bytes the encoder may
    take. Entries are added with add() and written when the writer is closed; leaving the ``with``
    block by an exception, or an error while writing, leaves no archive behind. Each entry carries
    the SHA-256 of its bytes, which readers check.
    """

    def __init__(self, path: PathLike, *, volume_size: Union[None, int, str] = None, level: Optional[int] = None,
                 threads: Optional[int] = None, window_bits: Optional[int] = None,
                 memory_limit: Optional[int] = None) -> None:
        self.path = os.fspath(path)
        self._writer = lib.quillon_writer_new()
        if not self._writer:
            raise MemoryError("quillon_writer_new")
        self._pending: List[_Pending] = []
        self.volume_count = 0
        self.archive_size = 0
        try:
            if isinstance(volume_size, str):
                volume_size = medium_size(volume_size)
            for option, value in ((_native.WRITER_VOLUME_SIZE, volume_size), (_native.WRITER_LEVEL, level),
                                  (_native.WRITER_THREADS, threads), (_native.WRITER_WINDOW_BITS, window_bits),
                                  (_native.WRITER_MEMORY_LIMIT, memory_limit)):
                if value is not None:
                    self._check(lib.quillon_writer_set_option(self._writer, option, int(value)), "option")
            self._check(lib.quillon_writer_to_path(self._writer, _native.path_bytes(self.path)), "output")
        except BaseException:
            self._abandon()
            raise

    def _check(self, status: int, what: str) -> None:
        if status != 0:
            detail = _native.text(lib.quillon_writer_error(self._writer)) if self._writer else ""
            error = error_for(status, context=f"{self.path}: {what}", path=self.path)
            if detail:
                error.args = (f"{self.path}: {what}: {detail}",)
            self._abandon()
            raise error

    def add(self, name: str, source: Source, *, mtime: Time = None) -> None:
        """Adds an entry named name ("/" or "\\" between directories) from bytes, a path or a binary
        file object. mtime: a datetime or seconds since 1970 (default: a path's modification time,
        else now). A file object is read from where it stands; one that cannot seek is read into
        memory here."""
        if not self._writer:
            raise ValueError("the writer is closed")
        now = _native.TIME_NOW
        if isinstance(source, (bytes, bytearray, memoryview)):
            data = memoryview(source).cast("B")
            pending = _Pending(name, len(data), data=data)
            digest = hashlib.sha256(data).digest()
        elif isinstance(source, (str, os.PathLike)):
            path = os.fspath(source)
            with io.open(path, "rb") as file:
                size, digest = _digest_of_file(file)
                now = int(os.fstat(file.fileno()).st_mtime)
            pending = _Pending(name, size, path=path)
        elif hasattr(source, "read"):
            if getattr(source, "seekable", lambda: False)():
                start = source.tell()
                size, digest = _digest_of_file(source)
                source.seek(start)
                pending = _Pending(name, size, file=source)
            else:
                data = memoryview(source.read()).cast("B")
                pending = _Pending(name, len(data), data=data)
                digest = hashlib.sha256(data).digest()
        else:
            raise TypeError(f"add() takes bytes, a path or a binary file, not {type(source).__name__}")
        self._check(lib.quillon_writer_add_entry_sha256(self._writer, name.encode("utf-8", "surrogateescape"),
                                                        _seconds(mtime, now), pending.size, digest),
                    f"adding {name}")
        self._pending.append(pending)

    def _write(self, piece) -> None:
        view = memoryview(piece).cast("B")
        if view.readonly:
            # bytes go to the library as they are; other read-only buffers are copied once.
            buffer = piece if isinstance(piece, bytes) else bytes(view)
        else:
            buffer = (ctypes.c_char * len(view)).from_buffer(view)
        self._check(lib.quillon_writer_write(self._writer, buffer, len(view)), "writing")

    def close(self) -> None:
        """Encodes the entries and finishes the archive: it exists once this returns."""
        if not self._writer:
            return
        try:
            for pending in self._pending:
                if pending.data is not None:
                    for start in range(0, len(pending.data), _PIECE):
                        self._write(pending.data[start:start + _PIECE])
                else:
                    file = io.open(pending.path, "rb") if pending.path is not None else pending.file
                    try:
                        while True:
                            piece = file.read(_PIECE)
                            if not piece:
                                break
                            self._write(piece)
                    finally:
                        if pending.path is not None:
                            file.close()
            self._check(lib.quillon_writer_finish(self._writer), "finishing")
            self.volume_count = lib.quillon_writer_volume_count(self._writer)
            self.archive_size = lib.quillon_writer_archive_size(self._writer)
        except BaseException:
            self._abandon()
            raise
        lib.quillon_writer_free(self._writer)
        self._writer = None
        self._pending = []

    def _abandon(self) -> None:
        """Frees the writer unfinished: the volumes it wrote are removed."""
        writer, self._writer = self._writer, None
        self._pending = []
        if writer:
            lib.quillon_writer_free(writer)

    def __enter__(self) -> "Writer":
        return self

    def __exit__(self, kind, value, traceback) -> None:
        if kind is None:
            self.close()
        else:
            self._abandon()

    def __del__(self) -> None:
        if getattr(self, "_writer", None):
            self._abandon()
