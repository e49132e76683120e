"""The reader's callbacks through the binding: the volume callback's answers, the volume folders,
progress and cancelling, extraction that goes on past failed entries, and the archive's information."""

import io
import shutil
import traceback

import pytest

import quillon
from test_reading import make_set


@pytest.fixture
def moved_set(tmp_path):
    """A set whose volume 2 was moved to another folder: (first volume, moved volume, contents)."""
    path, contents = make_set(tmp_path, volume_size=12_000)
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    shutil.move(tmp_path / "set.002", elsewhere / "set.002")
    return path, elsewhere / "set.002", contents


def answers_path(moved):
    return lambda number, tried: moved if number == 2 else None


def answers_bytes(moved):
    return lambda number, tried: moved.read_bytes() if number == 2 else None


def answers_file(moved):
    return lambda number, tried: io.BytesIO(moved.read_bytes()) if number == 2 else None


def tries_again(moved):
    """The first time nothing is there; the volume is put back, then "try again"."""
    def answer(number, tried):
        shutil.copy(moved, tried)
        return quillon.TRY_AGAIN
    return answer


def gives_up(moved):
    return lambda number, tried: None


# Each answer of the volume callback and what reading the whole set gives.
ANSWERS = [("a path", answers_path, None), ("the bytes", answers_bytes, None), ("a file", answers_file, None),
           ("try again", tries_again, None), ("give up", gives_up, quillon.EndsEarly)]


@pytest.mark.parametrize("what, answering, expected", ANSWERS, ids=[row[0] for row in ANSWERS])
def test_volume_callback_answers(moved_set, what, answering, expected):
    path, moved, contents = moved_set
    asked = []
    answer = answering(moved)

    def volume(number, tried):
        asked.append((number, tried))
        return answer(number, tried)

    with quillon.open(path, volume=volume) as archive:
        if expected is None:
            assert {e.name: archive.read(e) for e in archive.entries} == contents
        else:
            with pytest.raises(expected) as caught:
                archive.read("big.bin")
            assert caught.value.volume == 2
    assert asked[0] == (2, str(path.parent / "set.002"))
    assert all(number == 2 for number, _ in asked)


def test_volume_folders_and_an_exception_in_the_volume_callback(moved_set):
    path, moved, contents = moved_set
    with quillon.open(path, volume_dirs=[path.parent / "nowhere", moved.parent]) as archive:
        assert archive.read("big.bin") == contents["big.bin"]
        assert archive.info.volume_paths[:2] == [str(path), str(moved)]

    def volume(number, tried):
        raise LookupError(f"no volume {number}")

    with quillon.open(path, volume=volume) as archive:
        with pytest.raises(LookupError, match="no volume 2") as caught:
            archive.read("big.bin")
        assert "in volume" in "".join(traceback.format_tb(caught.value.__traceback__))
        # An answer the binding cannot take is an error too, never a success.
    with quillon.open(path, volume=lambda number, tried: 42) as archive, pytest.raises(TypeError):
        archive.read("big.bin")


def test_progress_counts_up_and_may_cancel(tmp_path):
    path, contents = make_set(tmp_path)
    total = sum(len(data) for data in contents.values())
    seen = []
    with quillon.open(path, progress=lambda done, all_bytes, entry: seen.append((done, all_bytes, entry))) as archive:
        archive.test()
    assert seen and all(all_bytes == total for _, all_bytes, _ in seen)
    assert [done for done, _, _ in seen] == sorted(done for done, _, _ in seen) and seen[-1][0] == total
    assert {entry for _, _, entry in seen} == {0, 1, 2}

    with quillon.open(path, progress=lambda done, all_bytes, entry: entry != 1) as archive:
        assert archive.read(0) == contents["docs/readme.txt"]
        with pytest.raises(quillon.Cancelled) as caught:
            archive.read(1)
        assert caught.value.entry == 1

    def failing(done, all_bytes, entry):
        if done > 10_000:
            raise ZeroDivisionError("in progress")

    with quillon.open(path, progress=failing) as archive:
        with pytest.raises(ZeroDivisionError):
            archive.read("big.bin")
        with archive.stream("big.bin") as stream, pytest.raises(ZeroDivisionError):
            stream.read()


def test_extractall_goes_on_past_entries_that_fail(tmp_path):
    path, contents = make_set(tmp_path)
    out = tmp_path / "out"
    (out / "docs" / "readme.txt").mkdir(parents=True)  # a directory in the way of entry 0
    (out / "empty").write_bytes(b"kept")               # a file in the way of entry 2
    with quillon.open(path) as archive:
        with pytest.raises(quillon.FileInTheWay) as caught:
            archive.extractall(out)
        assert [(e.entry, type(e)) for e in caught.value.failures] == [(0, quillon.FileInTheWay), (2, quillon.FileInTheWay)]
        assert caught.value.failures[1].file.endswith("empty")
        assert (out / "big.bin").read_bytes() == contents["big.bin"]
        assert (out / "empty").read_bytes() == b"kept"
        (out / "big.bin").unlink()
        with pytest.raises(quillon.FileInTheWay) as caught:
            archive.extractall(out, go_on=False)
        assert [e.entry for e in caught.value.failures] == [0]
        assert not (out / "big.bin").exists()


def test_information(tmp_path):
    path, contents = make_set(tmp_path, volume_size=12_000, window_bits=17)
    with quillon.open(path) as archive:
        info = archive.info
        assert info.entry_count == 3 and info.total_size == sum(map(len, contents.values()))
        assert info.window_size == 1 << 17 and info.next_entry == 0 and info.volume_paths == [str(path)]
        archive.read("big.bin")
        assert archive.info.next_entry == 2 and len(archive.info.volume_paths) > 1
