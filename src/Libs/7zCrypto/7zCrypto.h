#pragma once
// SHA-256 (FIPS 180-4) and AES-256 in CBC mode (FIPS 197, SP 800-38A).
// SHA-256 digests every container body; AES has no caller in this edition. Stateless apart from
// the caller's Sha256State and the AES tables, which are built once on first use.

#include "Main/Types/QTypes.h"

#include <cstddef>
#include <vector>

constexpr std::size_t Sha256DigestSize = 32;

// Streaming state: eight chaining words, the byte count so far and a partial block.
struct Sha256State
{
    U32 h[8];
    U64 count;
    U08 block[64];
};

void Sha256Init(Sha256State& state);
void Sha256Update(Sha256State& state, const void* data, std::size_t length);
// Pads, writes the digest (each word most significant byte first) and initialises the state again.
void Sha256Final(Sha256State& state, U08 digest[Sha256DigestSize]);

void Sha256OfBuffer(U08 digest[Sha256DigestSize], const void* data, std::size_t length);
// The bytes followed by the eight bytes of value, least significant byte first.
void Sha256OfVector(U08 digest[Sha256DigestSize], const std::vector<U08>& bytes, U64 value);
void Sha256OfBytes(U08 digest[Sha256DigestSize], const std::vector<U08>& bytes);

// In-place AES-256-CBC over any length L: bytes [0, K) with K = L rounded down to 16, then,
// when L is no multiple of 16, bytes [L mod 16, L mod 16 + K) again from the IV, so the tail
// is covered by an overlapping second pass. Buffers below 16 bytes stay unchanged.
void AesEncryptBuffer(void* data, std::size_t length, const U08 key[32], const U08 iv[16]);
void AesDecryptBuffer(void* data, std::size_t length, const U08 key[32], const U08 iv[16]);
void AesEncryptBuffer(std::vector<U08>& bytes, const U08 key[32], const U08 iv[16]);
void AesDecryptBuffer(std::vector<U08>& bytes, const U08 key[32], const U08 iv[16]);
