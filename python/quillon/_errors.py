"""The library's statuses as exceptions: one class per status of quillon_status.h, all below
quillon.Error. The numbers come from the library (quillon_status_name), never from this file."""

from __future__ import annotations

from typing import Dict, List, Optional, Type

from . import _native


class Error(Exception):
    """A call of the library failed.

    ``status`` is the library's number, ``name`` its name (``"QUILLON_DIGEST_MISMATCH"``), the
    message the library's text. Where the reader knows it: ``entry`` (the entry's index, or None
    while opening), ``entry_name``, ``volume`` (1 = the first; 0 before any), ``path`` (that
    volume's path; "" for volumes given by the caller), ``file`` (the file the failure is about: a
    file extracted, a volume, the archive), ``reason`` and ``system_error`` (the system's words and
    errno, or GetLastError() on Windows; "" and 0 when the system gave none). ``failures`` lists
    every entry's failure of an extractall() that went on past them, this one first.
    """

    status_name = ""

    def __init__(self, message: str, *, status: int = -1, entry: Optional[int] = None,
                 entry_name: Optional[str] = None, volume: int = 0, path: str = "", file: str = "",
                 reason: str = "", system_error: int = 0) -> None:
        super().__init__(message)
        self.status = status
        self.name = _native.text(_native.lib.quillon_status_name(status)) if status >= 0 else ""
        self.entry = entry
        self.entry_name = entry_name
        self.volume = volume
        self.path = path
        self.file = file
        self.reason = reason
        self.system_error = system_error
        self.failures: List["Error"] = [self]


class NoMemory(Error): status_name = "QUILLON_NO_MEMORY"
class BadVersion(Error): status_name = "QUILLON_BAD_VERSION"
class CannotOpenVolume(Error): status_name = "QUILLON_CANNOT_OPEN_VOLUME"
class ReadError(Error): status_name = "QUILLON_READ_ERROR"
class FlushError(Error): status_name = "QUILLON_FLUSH_ERROR"
class BadData(Error): status_name = "QUILLON_BAD_DATA"
class CannotCreateFile(Error): status_name = "QUILLON_CANNOT_CREATE_FILE"
class NoMoreEntries(Error): status_name = "QUILLON_NO_MORE_ENTRIES"
class WriteError(Error): status_name = "QUILLON_WRITE_ERROR"
class BadIndex(Error): status_name = "QUILLON_BAD_INDEX"
class NoArchiveName(Error): status_name = "QUILLON_NO_ARCHIVE_NAME"
class Cancelled(Error): status_name = "QUILLON_CANCELLED"
class ChecksumError(Error): status_name = "QUILLON_CHECKSUM_ERROR"
class AlreadyOpen(Error): status_name = "QUILLON_ALREADY_OPEN"
class NotAnArchive(Error): status_name = "QUILLON_NOT_AN_ARCHIVE"
class LaterVolumeFirst(Error): status_name = "QUILLON_LATER_VOLUME_FIRST"
class EndsEarly(Error): status_name = "QUILLON_ENDS_EARLY"
class WrongVolume(Error): status_name = "QUILLON_WRONG_VOLUME"
class DigestMismatch(Error): status_name = "QUILLON_DIGEST_MISMATCH"
class UnsafeName(Error): status_name = "QUILLON_UNSAFE_NAME"
class FileInTheWay(Error): status_name = "QUILLON_FILE_IN_THE_WAY"
class NoSpace(Error): status_name = "QUILLON_NO_SPACE"
class InvalidArgument(Error): status_name = "QUILLON_INVALID_ARGUMENT"


def _table() -> Dict[int, Type[Error]]:
    by_name = {cls.status_name: cls for cls in Error.__subclasses__()}
    table: Dict[int, Type[Error]] = {}
    # Every status is below 256 (quillon.h).
    for status in range(256):
        name = _native.lib.quillon_status_name(status)
        if name is not None and name.decode() in by_name:
            table[status] = by_name[name.decode()]
    return table


_BY_STATUS = _table()


def status_class(status: int) -> Type[Error]:
    """The exception class of a status (quillon.Error for one this module has no name for)."""
    return _BY_STATUS.get(status, Error)


def status_text(status: int) -> str:
    return _native.text(_native.lib.quillon_status_text(status))


def error_for(status: int, *, context: str = "", **where) -> Error:
    """The exception for status, its message the library's text, prefixed by context."""
    message = status_text(status)
    if context:
        message = f"{context}: {message}"
    return status_class(status)(message, status=status, **where)
