"""Reading archives: quillon.open, Archive, Entry and the entry stream, over quillon.h."""

from __future__ import annotations

import contextlib
import ctypes
import datetime as _datetime
import io
import os
import queue
import threading
from dataclasses import dataclass
from typing import IO, Callable, Iterator, List, Optional, Sequence, Union

from . import _native
from ._errors import Error, InvalidArgument, error_for

lib = _native.lib
PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
Volume = Union[bytes, bytearray, memoryview, IO[bytes]]


class _Trap:
    """Keeps the first exception raised inside a callback, which the library only sees as a refusal,
    so that the call that ran the callback raises it with its traceback."""

    def __init__(self) -> None:
        self.error: Optional[BaseException] = None

    def guard(self, function: Callable, refusal):
        def guarded(*arguments):
            try:
                return function(*arguments)
            except BaseException as error:  # KeyboardInterrupt and SystemExit too: they propagate
                if self.error is None:
                    self.error = error
                return refusal
        return guarded

    def raise_caught(self) -> None:
        error, self.error = self.error, None
        if error is not None:
            raise error


@dataclass(frozen=True)
class Entry:
    """One entry of an archive's directory.

    ``name`` is the stored name in UTF-8 with ``/`` between directories, ``stored_name`` the bytes
    as stored. ``datetime`` is the stored time read as UTC (None when it is no valid date), ``mtime``
    the same in seconds since 1970. ``digest`` is the SHA-256 the entry carries (32 bytes) or None.
    """

    index: int
    name: str
    stored_name: bytes
    size: int
    datetime: Optional[_datetime.datetime]
    mtime: Optional[int]
    extra: bytes
    digest: Optional[bytes]


class _CallerVolumes:
    """quillon_volume_source over bytes-like objects or binary files: a sequence (volume 1 first), or
    one volume given by the volume callback for the number asked (first_number)."""

    def __init__(self, volumes: Sequence[Volume], trap: _Trap, first_number: int = 1) -> None:
        self.volumes = list(volumes)
        self.first_number = first_number
        self.views: dict = {}
        self.used = set()
        self.source = _native.VolumeSource(
            None,
            _native.VOLUME_OPEN(trap.guard(self.open, None)),
            _native.VOLUME_READ(trap.guard(self.read, -1)),
            _native.VOLUME_CLOSE(trap.guard(self.close, None)))

    def open(self, _context, number: int) -> Optional[int]:
        if not 0 <= number - self.first_number < len(self.volumes):
            return None
        volume = self.volumes[number - self.first_number]
        if isinstance(volume, (bytes, bytearray, memoryview)):
            self.views[number] = [memoryview(volume).cast("B"), 0]
        elif number in self.used:
            # Opened again (the archive reopened to read an entry passed over): from its start.
            volume.seek(0)
        self.used.add(number)
        return number

    def read(self, _context, handle: int, buffer: int, size: int) -> int:
        if handle in self.views:
            view, offset = self.views[handle]
            count = min(size, len(view) - offset)
            ctypes.memmove(buffer, bytes(view[offset:offset + count]), count)
            self.views[handle][1] = offset + count
            return count
        volume = self.volumes[handle - self.first_number]
        target = (ctypes.c_char * size).from_address(buffer)
        readinto = getattr(volume, "readinto", None)
        if readinto is not None:
            count = readinto(memoryview(target).cast("B"))
            return 0 if count is None else count
        data = volume.read(size)
        ctypes.memmove(buffer, data, len(data))
        return len(data)

    def close(self, _context, handle: int) -> None:
        self.views.pop(handle, None)


TRY_AGAIN = object()
"""The volume callback's answer "look where you looked again" (say, once a disc was inserted)."""


@dataclass(frozen=True)
class ArchiveInfo:
    """What the archive's header and directory say, and how far its volumes were read."""

    header: bytes              # the header's bytes as stored
    version1: int
    version2: int
    window_size: int           # bytes of the decoder's window
    entry_count: int
    directory_size: int        # bytes of the directory after the header
    total_size: int            # bytes of every entry, decoded
    volume_paths: List[str]    # the volumes opened so far ("" for the caller's), the first first
    current_volume: int        # the volume being read (1 = the first)
    next_entry: int            # the entry the decoder is at; those before it are passed


def _entry_datetime(mtime: int) -> Optional[_datetime.datetime]:
    if mtime == _native.NO_TIME:
        return None
    return _datetime.datetime.fromtimestamp(mtime, tz=_datetime.timezone.utc)


class Archive:
    """An open archive. Use it as a context manager, or call close().

    Entries decode in directory order; reading an entry that lies before the last one read opens
    the archive anew (cheap for files; file objects given as volumes are read again from their
    start). An archive is used by one thread at a time; separate archives run in parallel, and the
    library decodes without holding the GIL.
    """

    def __init__(self, path: Optional[PathLike] = None, *, volumes: Optional[Sequence[Volume]] = None,
                 volume: Optional[Callable[[int, str], object]] = None,
                 volume_dirs: Sequence[PathLike] = (),
                 progress: Optional[Callable[[int, int, int], object]] = None) -> None:
        if (path is None) == (volumes is None):
            raise TypeError("quillon.open takes a path or volumes=[...], one of them")
        self._lock = threading.Lock()
        self._owner: Optional[int] = None
        self._stream: Optional[EntryStream] = None
        self._trap = _Trap()
        self._path = _native.path_bytes(path) if path is not None else None
        self._volumes = _CallerVolumes(volumes, self._trap) if volumes is not None else None
        self.name = _native.text(self._path) if self._path is not None else ""
        self._reader = lib.quillon_reader_new()
        if not self._reader:
            raise MemoryError("quillon_reader_new")
        self._next = 0
        self._stale = False
        self._answered: List[_CallerVolumes] = []  # volumes the callback gave, alive while read
        self._callbacks = []
        try:
            if volume is not None:
                asked = _native.VOLUME_ASKED(self._trap.guard(self._volume_asked(volume), _native.VOLUME_GIVE_UP))
                self._callbacks.append(asked)
                lib.quillon_set_volume_callback(self._reader, asked, None)
            if volume_dirs:
                folders = [_native.path_bytes(folder) for folder in volume_dirs]
                lib.quillon_set_volume_folders(self._reader, (ctypes.c_char_p * len(folders))(*folders), len(folders))
            if progress is not None:
                def told(_context, done, total, entry):
                    return 0 if progress(done, total, entry) is False else 1
                reported = _native.PROGRESS(self._trap.guard(told, 0))
                self._callbacks.append(reported)
                lib.quillon_set_progress_callback(self._reader, reported, None)
            with self._using():
                self._open()
            self.entries: List[Entry] = [self._read_entry_info(i) for i in range(lib.quillon_entry_count(self._reader))]
        except BaseException:
            self.close()
            raise

    # -- the reader's state -------------------------------------------------------------------

    def _volume_asked(self, answer_for: Callable[[int, str], object]):
        def asked(_context, number, path_tried, answer):
            given = answer_for(number, _native.text(path_tried))
            if given is None or given is False:
                return _native.VOLUME_GIVE_UP
            if given is TRY_AGAIN:
                return _native.VOLUME_TRY_AGAIN
            if isinstance(given, (str, os.PathLike)):
                answer.contents.path = _native.path_bytes(given)  # the library copies it
                return _native.VOLUME_PATH
            if isinstance(given, (bytes, bytearray, memoryview)) or hasattr(given, "read"):
                source = _CallerVolumes([given], self._trap, first_number=number)
                self._answered.append(source)
                answer.contents.source = source.source
                return _native.VOLUME_SOURCE
            raise TypeError(f"the volume callback answered {type(given).__name__}: give a path, bytes or a "
                            "binary file, quillon.TRY_AGAIN, or None to give up")
        return asked

    def _open(self) -> None:
        self._answered = []
        if self._path is not None:
            status = lib.quillon_open(self._reader, self._path)
        else:
            status = lib.quillon_open_volumes(self._reader, ctypes.byref(self._volumes.source))
        self._trap.raise_caught()
        self._next, self._stale = 0, False
        if status != 0:
            raise self._error(status, "opening")

    def _error(self, status: int, context: str) -> Error:
        failure = _native.Failure()
        lib.quillon_last_failure(self._reader, ctypes.byref(failure))
        entry = failure.entry if failure.entry >= 0 else None
        entry_name = self.entries[entry].name if entry is not None and entry < len(getattr(self, "entries", ())) else None
        detail = _native.FailureDetail()
        lib.quillon_failure_details(self._reader, ctypes.byref(detail))
        where = self.name or "archive"
        if entry_name is not None:
            where += ": " + entry_name
        error = error_for(status, context=where, entry=entry, entry_name=entry_name, volume=failure.volume,
                          path=_native.text(failure.volume_path), file=_native.text(detail.file),
                          reason=_native.text(detail.reason), system_error=detail.system_error)
        said = [error.file] if error.file not in ("", self.name, entry_name) else []
        said += [error.reason] if error.reason else []
        if said:
            error.args = (f"{error.args[0]} ({': '.join(said)})",)
        return error

    def _read_entry_info(self, index: int) -> Entry:
        info = _native.EntryInfo()
        status = lib.quillon_entry(self._reader, index, ctypes.byref(info))
        if status != 0:
            raise self._error(status, "directory")
        sha256 = ctypes.create_string_buffer(32)
        present = ctypes.c_int(0)
        lib.quillon_entry_sha256(self._reader, index, sha256, ctypes.byref(present))
        mtime = None if info.mtime == _native.NO_TIME else info.mtime
        return Entry(index=index, name=_native.text(info.name), stored_name=info.stored_name or b"",
                     size=info.size, datetime=_entry_datetime(info.mtime), mtime=mtime,
                     extra=ctypes.string_at(info.extra, info.extra_length) if info.extra else b"",
                     digest=sha256.raw if present.value else None)

    @contextlib.contextmanager
    def _using(self, stream: Optional["EntryStream"] = None) -> Iterator[None]:
        if not self._reader:
            raise ValueError("the archive is closed")
        if self._owner == threading.get_ident():
            raise InvalidArgument("a call on the archive from inside one of its own callbacks", status=30)
        if self._stream is not None and self._stream is not stream:
            raise Error("an entry stream of this archive is open; close it first")
        with self._lock:
            self._owner = threading.get_ident()
            try:
                yield
            finally:
                self._owner = None

    def _at(self, index: int) -> None:
        """Opens the archive anew where entry index was passed over already or a failure stopped it."""
        if self._stale or index < self._next:
            self._open()

    def _passed(self, status: int) -> None:
        """After a call that decoded: where the decoder now is, and whether a failure stopped it."""
        info = _native.ArchiveInfo()
        if lib.quillon_archive_information(self._reader, ctypes.byref(info)) == 0:
            self._next = info.next_entry
        if status != 0 or self._trap.error is not None:
            self._stale = True

    def _index(self, entry: Union[Entry, str, int]) -> int:
        if isinstance(entry, Entry):
            if not (0 <= entry.index < len(self.entries) and self.entries[entry.index] == entry):
                raise KeyError(f"{entry.name!r} is no entry of this archive")
            return entry.index
        if isinstance(entry, int):
            if not 0 <= entry < len(self.entries):
                raise IndexError(f"entry {entry} of {len(self.entries)}")
            return entry
        for candidate in self.entries:
            if candidate.name == entry:
                return candidate.index
        raise KeyError(f"no entry named {entry!r}")

    def _decode(self, index: int, take: Callable[[int, int], bool]) -> None:
        """Decodes entry index, handing each piece (address, count) to take; raises on any failure,
        and the callback's own exception first."""
        def write(_context, bytes_at, count):
            return 1 if take(bytes_at, count) is not False else 0
        callback = _native.WRITE(self._trap.guard(write, 0))
        self._at(index)
        status = lib.quillon_read_entry(self._reader, index, callback, None)
        self._passed(status)
        self._trap.raise_caught()
        if status != 0:
            raise self._error(status, "reading")

    # -- reading ------------------------------------------------------------------------------

    def __iter__(self) -> Iterator[Entry]:
        return iter(self.entries)

    def __len__(self) -> int:
        return len(self.entries)

    def getentry(self, name: str) -> Entry:
        """The entry of that name (KeyError when there is none)."""
        return self.entries[self._index(name)]

    def read(self, entry: Union[Entry, str, int]) -> bytes:
        """The entry's bytes, verified (its checksum, and its digest where it carries one)."""
        pieces: List[bytes] = []
        with self._using():
            index = self._index(entry)
            self._decode(index, lambda at, count: pieces.append(ctypes.string_at(at, count)))
        return b"".join(pieces)

    def stream(self, entry: Union[Entry, str, int]) -> "EntryStream":
        """A read-only binary file object that decodes the entry as it is read, holding a few of the
        decoder's pieces at most, never the whole entry. Reaching its end (b"") means the entry was
        verified; a damaged entry raises at the read that finds it. Close it (or use it as a context
        manager) before the next call on the archive."""
        return EntryStream(self, self._index(entry))

    def test(self) -> None:
        """Decodes every entry and checks its checksum and digest; raises the first failure."""
        with self._using():
            for index in range(len(self.entries)):
                self._decode(index, lambda at, count: True)

    def extract(self, entry: Union[Entry, str, int], destination: PathLike = "", *, overwrite: bool = False,
                keep_existing: bool = False, junk_paths: bool = False) -> None:
        """Writes one entry below destination by its stored path (junk_paths: by its name alone).
        Nothing is written outside destination nor through a link; the file takes its name only once
        verified. A file in the way raises FileInTheWay unless overwrite or keep_existing."""
        with self._using():
            self._extract(self._index(entry), destination, overwrite, keep_existing, junk_paths)

    def extractall(self, destination: PathLike = "", *, overwrite: bool = False, keep_existing: bool = False,
                   junk_paths: bool = False, go_on: bool = True) -> None:
        """Writes every entry below destination, as extract does. With go_on (the default) an entry
        that fails on its own account (a file in the way, an unsafe name, its checksum or digest) does
        not stop the others while the archive can be read on; the first failure is raised at the end,
        its ``failures`` listing each entry's. Without go_on the first failure stops the run."""
        with self._using():
            self._extract(-1, destination, overwrite, keep_existing, junk_paths, go_on)

    def _extract(self, index: int, destination: PathLike, overwrite: bool, keep_existing: bool,
                 junk_paths: bool, go_on: bool = False) -> None:
        flags = ((_native.OVERWRITE if overwrite else 0) | (_native.KEEP_EXISTING if keep_existing else 0)
                 | (_native.JUNK_PATHS if junk_paths else 0) | (_native.GO_ON if go_on and index < 0 else 0))
        failures: List[Error] = []

        def done(_context, entry, status):
            if status != 0:
                failures.append(self._error(status, "extracting"))
        hooks = _native.ExtractHooks(None, _native.IN_THE_WAY(), _native.DONE(self._trap.guard(done, None)))
        lib.quillon_set_extract_hooks(self._reader, ctypes.byref(hooks))
        try:
            self._at(0 if index < 0 else index)
            status = lib.quillon_extract(self._reader, index, _native.path_bytes(destination), flags)
        finally:
            lib.quillon_set_extract_hooks(self._reader, None)
        self._passed(status)
        self._trap.raise_caught()
        if status != 0:
            error = self._error(status, "extracting")
            if failures and failures[0].status == status and failures[0].entry == error.entry:
                error = failures[0]  # its record as it was when that entry failed
            error.failures = failures or [error]
            raise error

    @property
    def info(self) -> ArchiveInfo:
        """The archive's header, window, directory and how far its volumes were read."""
        with self._using():
            info = _native.ArchiveInfo()
            status = lib.quillon_archive_information(self._reader, ctypes.byref(info))
            if status != 0:
                raise self._error(status, "information")
            paths = [_native.text(lib.quillon_volume_path(self._reader, i)) for i in range(info.volumes_opened)]
            return ArchiveInfo(header=bytes(info.header), version1=info.version1, version2=info.version2,
                               window_size=info.window_size, entry_count=info.entry_count,
                               directory_size=info.directory_size, total_size=info.total_size,
                               volume_paths=paths, current_volume=info.current_volume, next_entry=info.next_entry)

    # -- lifetime -----------------------------------------------------------------------------

    def close(self) -> None:
        """Closes the archive (and an entry stream still open). Calls after it raise ValueError."""
        if getattr(self, "_owner", None) == threading.get_ident():
            raise InvalidArgument("the archive closed from inside one of its own callbacks", status=30)
        if getattr(self, "_stream", None) is not None:
            self._stream.close()
        if not getattr(self, "_reader", None):
            return
        with self._lock:  # after a call another thread is making
            reader, self._reader = self._reader, None
            if reader:
                lib.quillon_reader_free(reader)

    def __enter__(self) -> "Archive":
        return self

    def __exit__(self, *exception) -> None:
        self.close()

    def __del__(self) -> None:
        with contextlib.suppress(Exception):
            self.close()

    def __repr__(self) -> str:
        state = "closed" if not self._reader else f"{len(self.entries)} entries"
        return f"<quillon.Archive {self.name or 'of volumes'!r}, {state}>"


class _End:
    """The decoding thread's last word: the entry verified (error None) or why not."""

    def __init__(self, error: Optional[BaseException]) -> None:
        self.error = error


class EntryStream(io.RawIOBase):
    """An entry's bytes as they decode: a thread of its own runs the decoder, which waits while the
    reader has not taken the last piece, so memory stays at a few of the decoder's pieces (each at
    most the archive's window) whatever the entry's size."""

    def __init__(self, archive: Archive, index: int) -> None:
        super().__init__()
        self._archive = archive
        self._index = index
        self.entry = archive.entries[index]
        self.name = self.entry.name
        self._pieces: "queue.Queue[Union[bytes, _End]]" = queue.Queue(maxsize=1)
        self._piece = memoryview(b"")
        self._end: Optional[_End] = None
        self._stop = threading.Event()
        self._decoded = 0  # bytes the decoder has handed over so far
        if archive._owner == threading.get_ident():
            raise InvalidArgument("a stream opened from inside one of the archive's own callbacks", status=30)
        with archive._lock:
            if archive._stream is not None:
                raise Error("an entry stream of this archive is open; close it first")
            if not archive._reader:
                raise ValueError("the archive is closed")
            archive._stream = self
        self._thread = threading.Thread(target=self._decode, name=f"quillon stream {self.name}", daemon=True)
        self._thread.start()

    def _decode(self) -> None:
        def take(at: int, count: int) -> bool:
            piece = ctypes.string_at(at, count)
            self._decoded += count
            while not self._stop.is_set():
                try:
                    self._pieces.put(piece, timeout=0.05)
                    return True
                except queue.Full:
                    pass
            return False  # closed early: the decoder stops (the archive reopens for the next read)
        error: Optional[BaseException] = None
        try:
            with self._archive._using(stream=self):
                self._archive._decode(self._index, take)
        except BaseException as caught:
            error = caught
        while not self._stop.is_set():
            try:
                self._pieces.put(_End(error), timeout=0.05)
                break
            except queue.Full:
                pass

    def readable(self) -> bool:
        return True

    def readinto(self, buffer) -> int:
        if self.closed:
            raise ValueError("read of a closed entry stream")
        while not self._piece and self._end is None:
            item = self._pieces.get()
            if isinstance(item, _End):
                self._end = item
            else:
                self._piece = memoryview(item)
        if not self._piece:
            if self._end is not None and self._end.error is not None:
                raise self._end.error
            return 0
        target = memoryview(buffer).cast("B")
        count = min(len(target), len(self._piece))
        target[:count] = self._piece[:count]
        self._piece = self._piece[count:]
        return count

    def close(self) -> None:
        if self.closed:
            return
        self._stop.set()
        # The decoder may wait to hand over a piece: take them until it has ended.
        while self._thread.is_alive():
            with contextlib.suppress(queue.Empty):
                self._pieces.get(timeout=0.05)
        self._thread.join()
        self._archive._stream = None
        super().close()


def open(path: Optional[PathLike] = None, *, volumes: Optional[Sequence[Volume]] = None,
         volume: Optional[Callable[[int, str], object]] = None, volume_dirs: Sequence[PathLike] = (),
         progress: Optional[Callable[[int, int, int], object]] = None) -> Archive:
    """Opens an archive: by the path of its first volume (later volumes are looked for beside it:
    disk.q, disk.002, ..., then in volume_dirs in order), or from volumes=[...] given as bytes or
    binary file objects, the first volume first. Raises quillon.NotAnArchive, EndsEarly, ... (all
    quillon.Error).

    volume(number, path_tried) is asked for a later volume that was not found: it answers a path to
    try, the volume itself (bytes or a binary file), quillon.TRY_AGAIN, or None to give up
    (EndsEarly). progress(done, total, entry) is told the bytes decoded so far of all the entries'
    bytes; returning False cancels (quillon.Cancelled). An exception raised in either ends the call
    and propagates from it."""
    return Archive(path, volumes=volumes, volume=volume, volume_dirs=volume_dirs, progress=progress)
