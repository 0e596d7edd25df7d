#pragma once
// A container body around fuzz input: a valid information block before it and a matching digest
// after it, so that the readers get past the framing to the chunk walk.

#include "Fwk/Container.h"
#include "Libs/7zCrypto/7zCrypto.h"

#include <algorithm>
#include <cstddef>
#include <vector>

inline std::vector<U08> SealedBody(const U08* data, std::size_t size)
{
    std::vector<U08> body(InfoBlockSize, 0);
    for (U32 i = 0, at = 0; i < 4; at += InfoTextWidths[i], ++i)
        std::copy_n("NULL", 4, body.begin() + at);
    for (std::size_t at = 3072; at < InfoBlockSize; at += 4)
        body[at + 1] = 0xFF, body[at + 3] = 0xFF;
    body.insert(body.end(), data, data + size);
    body.resize(body.size() + 32);
    Sha256OfBuffer(body.data() + body.size() - 32, body.data(), body.size() - 32);
    return body;
}
