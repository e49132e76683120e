"""Fixtures of the binding's tests: archives made by quillon.Writer in a temporary folder."""

import random

import pytest


def sample_bytes(size: int, seed: int) -> bytes:
    """Bytes that compress somewhat (words from a small vocabulary) but never repeat exactly."""
    rng = random.Random(seed)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(400)]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" "
        if rng.random() < 0.05:
            out += rng.randbytes(rng.randint(1, 40))
    return bytes(out[:size])


@pytest.fixture
def sample():
    return sample_bytes
