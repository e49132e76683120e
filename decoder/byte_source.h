// byte_source.h — where the decoder's bytes come from: a run of buffered bytes, and a way to get more
// when it is used up. The archive's volume stream is one; the decoder knows no other.
#pragma once

#include <cstdint>

#include "quillon/status.h"

class ByteSource {
public:
    // The buffered bytes not yet taken. The fast loop reads ahead in them and gives back, through
    // these two fields, whatever it did not use.
    const uint8_t* next = nullptr;
    int32_t available = 0;

    uint8_t Fetch() {
        if (available > 0) {
            --available;
            return *next++;
        }
        return Refill();
    }

    // Called with the run used up: makes a new run and takes its first byte. Gives 0, and nothing more
    // is read, once Status() is not ARC_OK.
    virtual uint8_t Refill() = 0;
    // Sticky: the first failure, ARC_OK while bytes flow.
    virtual ArchiveStatus Status() const = 0;

protected:
    ByteSource() = default;
    ~ByteSource() = default;
};
