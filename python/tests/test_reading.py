"""Reading through the binding: the round trip through the writer, the statuses of damaged archives
as named exceptions, the entry stream read in small pieces, and exceptions raised in callbacks."""

import datetime
import hashlib
import io
import os
import threading
import traceback

import pytest

import quillon
from conftest import sample_bytes

WHEN = datetime.datetime(2021, 6, 5, 4, 3, 2, tzinfo=datetime.timezone.utc)


def make_set(folder, volume_size=None, **options):
    """Three entries from bytes, a path and a file object; returns (first volume, {name: bytes})."""
    contents = {"docs/readme.txt": b"read me\n" * 300, "big.bin": sample_bytes(150_000, 1), "empty": b""}
    source = folder / "big.source"
    source.write_bytes(contents["big.bin"])
    path = folder / "set.q"
    with quillon.Writer(path, volume_size=volume_size, **options) as writer:
        writer.add("docs/readme.txt", contents["docs/readme.txt"], mtime=WHEN)
        writer.add("big.bin", source, mtime=WHEN.timestamp())
        writer.add("empty", io.BytesIO(b""), mtime=WHEN)
    return path, contents


def test_round_trip_through_the_writer(tmp_path):
    path, contents = make_set(tmp_path, volume_size=12_000, level=1, threads=2)
    volumes = sorted(p.name for p in tmp_path.iterdir() if p.name.startswith("set."))
    assert volumes[:3] == ["set.002", "set.003", "set.004"] and volumes[-1] == "set.q"

    with quillon.open(path) as archive:
        assert [e.name for e in archive.entries] == list(contents)
        for entry in archive.entries:
            assert entry.size == len(contents[entry.name])
            assert entry.datetime == WHEN  # two-second steps: 02 is kept
            assert entry.mtime == int(WHEN.timestamp())
            assert entry.digest == hashlib.sha256(contents[entry.name]).digest()
        assert archive.entries[0].stored_name == b"docs\\readme.txt"
        # Any order: an entry passed over opens the archive anew.
        for name in ["big.bin", "docs/readme.txt", "empty", "big.bin"]:
            assert archive.read(name) == contents[name]
        assert archive.read(archive.entries[0]) == contents["docs/readme.txt"]
        archive.test()
        out = tmp_path / "out"
        archive.extractall(out)
        archive.extract("big.bin", tmp_path / "junked", junk_paths=True)
    for name, data in contents.items():
        assert (out / name).read_bytes() == data
    assert os.listdir(tmp_path / "junked") == ["big.bin"]
    assert os.stat(out / "big.bin").st_mtime == WHEN.timestamp()

    # The same volumes from memory and from file objects.
    blobs = [(tmp_path / name).read_bytes() for name in ["set.q"] + volumes[:-1]]
    for volumes_given in (blobs, [io.BytesIO(b) for b in blobs]):
        with quillon.open(volumes=volumes_given) as archive:
            assert archive.read("big.bin") == contents["big.bin"]
            assert archive.read("docs/readme.txt") == contents["docs/readme.txt"]


def test_writer_failures_leave_no_archive(tmp_path):
    with pytest.raises(quillon.UnsafeName) as caught:
        with quillon.Writer(tmp_path / "a.q") as writer:
            writer.add("../outside", b"x")
    assert caught.value.name == "QUILLON_UNSAFE_NAME"
    with pytest.raises(quillon.InvalidArgument):
        quillon.Writer(tmp_path / "b.q", level=12)
    with pytest.raises(RuntimeError, match="in the block"):
        with quillon.Writer(tmp_path / "c.q", volume_size=5000) as writer:
            writer.add("a", sample_bytes(50_000, 2))
            raise RuntimeError("in the block")
    with pytest.raises(quillon.InvalidArgument):  # a size below what the writer was told
        with quillon.Writer(tmp_path / "d.q") as writer:
            writer.add("grows", io.BytesIO(b"abc"))
            writer._pending[0].file = io.BytesIO(b"ab")
    assert sorted(os.listdir(tmp_path)) == []


def damage(data: bytes, at: int, value: int) -> bytes:
    changed = bytearray(data)
    changed[at] = value
    return bytes(changed)


def digest_digit(data: bytes) -> int:
    """Where the first stored digest's first hex digit is (the directory is not checksummed)."""
    return data.index(b"sha256=") + len(b"sha256=")


def changed_digest(volume: bytes) -> bytes:
    at = digest_digit(volume)
    return damage(volume, at, ord("1") if volume[at] == ord("0") else ord("0"))


# Each damaged three-volume set: how it is made from the good volumes, the exception opening its
# files gives and the one the same bytes give as the caller's volumes (which have no names to tell a
# later volume by), and whether opening or reading the entries fails.
DAMAGED = [
    ("empty file", lambda v: [b""] + v[1:], quillon.NotAnArchive, quillon.NotAnArchive, "open"),
    ("another kind of file", lambda v: [b"PK\x03\x04" + v[0][4:]] + v[1:], quillon.NotAnArchive, quillon.NotAnArchive, "open"),
    ("a later volume given first", lambda v: v[1:], quillon.LaterVolumeFirst, quillon.NotAnArchive, "open"),
    ("unsupported version", lambda v: [damage(v[0], 3, 10)] + v[1:], quillon.BadVersion, quillon.BadVersion, "open"),
    ("volume 2 missing", lambda v: v[:1], quillon.EndsEarly, quillon.EndsEarly, "read"),
    ("volume 3 given as volume 2", lambda v: [v[0], v[2]] + v[3:], quillon.WrongVolume, quillon.WrongVolume, "read"),
    ("last volume cut short", lambda v: v[:-1] + [v[-1][: len(v[-1]) // 2]], quillon.EndsEarly, quillon.EndsEarly, "read"),
    ("stored digest changed", lambda v: [changed_digest(v[0])] + v[1:], quillon.DigestMismatch, quillon.DigestMismatch, "read"),
]


@pytest.mark.parametrize("what, make, as_files, as_volumes, when", DAMAGED, ids=[row[0] for row in DAMAGED])
def test_damaged_archives_raise_named_statuses(tmp_path, what, make, as_files, as_volumes, when):
    path, contents = make_set(tmp_path, volume_size=12_000)
    names = ["set.q"] + sorted(p.name for p in tmp_path.iterdir() if p.name.startswith("set.0"))
    assert len(names) >= 4
    volumes = make([(tmp_path / name).read_bytes() for name in names])
    damaged = tmp_path / "damaged"
    damaged.mkdir()
    first_number = 2 if what == "a later volume given first" else 1
    first = damaged / ("set.q" if first_number == 1 else f"set.{first_number:03d}")
    for offset, data in enumerate(volumes):
        (first if offset == 0 else damaged / f"set.{first_number + offset:03d}").write_bytes(data)
    for expected, opener in ((as_files, lambda: quillon.open(first)), (as_volumes, lambda: quillon.open(volumes=volumes))):
        with pytest.raises(expected) as caught:
            with opener() as archive:
                assert when == "read", "opening did not fail"
                for entry in archive.entries:
                    assert archive.read(entry) == contents[entry.name]
        error = caught.value
        assert isinstance(error, quillon.Error) and error.name == expected.status_name
        assert quillon.status_class(error.status) is expected
        assert quillon._errors.status_text(error.status) in str(error)
        if when == "read":
            assert error.entry_name in contents and error.volume >= 1
        else:
            assert error.entry is None


def test_every_status_has_its_class():
    named = [s for s in range(256) if quillon._lib.quillon_status_name(s) is not None]
    assert quillon.status_class(0) is quillon.Error  # success is no exception
    for status in named[1:]:
        cls = quillon.status_class(status)
        assert cls is not quillon.Error and cls.status_name == quillon._lib.quillon_status_name(status).decode()


def test_the_stream_decodes_as_it_is_read(tmp_path):
    data = sample_bytes(3_000_000, 3)
    path = tmp_path / "s.q"
    with quillon.Writer(path, window_bits=16, level=1) as writer:  # a 64 KiB window
        writer.add("first", b"1234")
        writer.add("large", data)
        writer.add("last", b"end")
    with quillon.open(path) as archive:
        with archive.stream("large") as stream:
            assert isinstance(stream, io.RawIOBase) and stream.readable() and not stream.seekable()
            assert stream.read(1) == data[:1]
            # The decoder has run at most a few of its pieces ahead, not through the entry.
            threading.Event().wait(0.2)
            assert stream._decoded <= 4 * 65536, stream._decoded
            pieces, sizes = [data[:1]], [7, 1, 4093, 65536, 100_000, 3]
            while True:
                piece = stream.read(sizes[len(pieces) % len(sizes)])
                if not piece:
                    break
                pieces.append(piece)
            assert b"".join(pieces) == data
        # Closed part-way, then the archive reads on (it opens anew to go back).
        with archive.stream("large") as stream:
            assert stream.read(10) == data[:10]
            with pytest.raises(quillon.Error, match="stream"):
                archive.read("last")
        assert archive.read("last") == b"end"
        assert archive.read("first") == b"1234"
        assert io.BufferedReader(archive.stream(2)).read() == b"end"


def test_a_damaged_entry_never_ends_its_stream_as_success(tmp_path):
    path = tmp_path / "d.q"
    with quillon.Writer(path) as writer:
        writer.add("x", sample_bytes(200_000, 4))
    data = path.read_bytes()
    path.write_bytes(damage(data, digest_digit(data), ord("0") + (data[digest_digit(data)] == ord("0"))))
    with quillon.open(path) as archive, archive.stream("x") as stream:
        with pytest.raises(quillon.DigestMismatch):
            while stream.read(50_000):
                pass
        with pytest.raises(quillon.DigestMismatch):  # and again: no read says b"" (the end) now
            stream.read(1)


class Refusing(io.BytesIO):
    """A volume whose reads raise once the first `after` bytes were given."""

    def __init__(self, data, after, error):
        super().__init__(data)
        self.after, self.error = after, error

    def readinto(self, buffer):
        if self.tell() >= self.after:
            raise self.error
        return super().readinto(memoryview(buffer)[: self.after - self.tell()])


@pytest.mark.parametrize("error", [OSError("the network went away"), KeyboardInterrupt()], ids=["OSError", "KeyboardInterrupt"])
def test_an_exception_in_a_volume_callback_propagates(tmp_path, error):
    path, contents = make_set(tmp_path)
    data = path.read_bytes()
    # While opening: the directory cannot be read.
    with pytest.raises(type(error)) as caught:
        quillon.open(volumes=[Refusing(data, 10, error)])
    assert caught.value is error
    assert "readinto" in "".join(traceback.format_tb(caught.value.__traceback__))
    # While decoding, by read() and through a stream's decoding thread: never a success.
    with quillon.open(volumes=[Refusing(data, 1000, error)]) as archive:
        with pytest.raises(type(error)) as caught:
            archive.read("big.bin")
        assert caught.value is error
        with archive.stream("big.bin") as stream, pytest.raises(type(error)):
            stream.read()


def test_calls_from_inside_a_callback_are_refused(tmp_path):
    path, _ = make_set(tmp_path)
    archive = None

    class Reentrant(io.BytesIO):
        def readinto(self, buffer):
            if archive is not None:
                archive.close()
            return super().readinto(buffer)

    archive = quillon.open(volumes=[io.BytesIO(path.read_bytes())])
    archive._volumes.volumes[0] = Reentrant(path.read_bytes())
    with pytest.raises(quillon.InvalidArgument):
        archive.read("big.bin")
    archive.close()
    with pytest.raises(ValueError, match="closed"):
        archive.read("big.bin")


def test_extract_statuses(tmp_path):
    path, contents = make_set(tmp_path)
    out = tmp_path / "out"
    out.mkdir()
    (out / "empty").write_bytes(b"was here")
    with quillon.open(path) as archive:
        with pytest.raises(quillon.FileInTheWay) as caught:
            archive.extract("empty", out)
        assert caught.value.entry == 2 and caught.value.entry_name == "empty"
        archive.extract("empty", out, keep_existing=True)
        assert (out / "empty").read_bytes() == b"was here"
        archive.extract("empty", out, overwrite=True)
        assert (out / "empty").read_bytes() == b""


def test_volume_size_by_medium_name(tmp_path):
    assert quillon.media()["1.44m"] == quillon.medium_size("1.44M") == 1457664
    with pytest.raises(quillon.InvalidArgument, match="1.44m"):
        quillon.Writer(tmp_path / "x.q", volume_size="1.4m")
    data = os.urandom(1_600_000)
    with quillon.Writer(tmp_path / "f.q", volume_size="1.44m", level=0) as writer:
        writer.add("random.bin", data)
    assert writer.volume_count == 2
    assert (tmp_path / "f.q").stat().st_size == 1457664
    with quillon.open(tmp_path / "f.q") as archive:
        assert archive.read("random.bin") == data
