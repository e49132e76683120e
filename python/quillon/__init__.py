"""Quillon archives from Python: reading (quillon.open) and writing (quillon.Writer) through the
library's C interface, which does all the work without holding the GIL.

    import quillon

    with quillon.Writer("disk.q", volume_size="1.44m") as writer:
        writer.add("docs/readme.txt", b"hello")
        writer.add("setup.exe", "build/setup.exe")          # a path
    with quillon.open("disk.q") as archive:
        for entry in archive.entries:
            print(entry.name, entry.size, entry.datetime)
        data = archive.read("docs/readme.txt")             # verified bytes
        with archive.stream(archive.entries[1]) as f:      # decoded as it is read
            head = f.read(64)
        archive.extractall("out")

Every failure is a quillon.Error: quillon.DigestMismatch, quillon.EndsEarly, quillon.NotAnArchive,
... with the library's text and the entry, volume and path where the reader stopped.
"""

from ._errors import (AlreadyOpen, BadData, BadIndex, BadVersion, Cancelled, CannotCreateFile,
                      CannotOpenVolume, ChecksumError, DigestMismatch, EndsEarly, Error, FileInTheWay,
                      FlushError, InvalidArgument, LaterVolumeFirst, NoArchiveName, NoMemory,
                      NoMoreEntries, NoSpace, NotAnArchive, ReadError, UnsafeName, WriteError,
                      WrongVolume, status_class)
from ._native import lib as _lib
from ._reader import TRY_AGAIN, Archive, ArchiveInfo, Entry, EntryStream, open
from ._writer import Writer, media, medium_size

__all__ = [
    "open", "Archive", "ArchiveInfo", "Entry", "EntryStream", "TRY_AGAIN", "Writer", "media", "medium_size", "Error", "status_class", "library_version",
    "AlreadyOpen", "BadData", "BadIndex", "BadVersion", "Cancelled", "CannotCreateFile", "CannotOpenVolume",
    "ChecksumError", "DigestMismatch", "EndsEarly", "FileInTheWay", "FlushError", "InvalidArgument",
    "LaterVolumeFirst", "NoArchiveName", "NoMemory", "NoMoreEntries", "NoSpace", "NotAnArchive", "ReadError",
    "UnsafeName", "WriteError", "WrongVolume",
]

__version__ = "1.1.0"  # the library release it was written against (library_version(): the one loaded)


def library_version() -> str:
    """The version of the library the package runs with ("1.1.0")."""
    return _lib.quillon_version_string().decode()
