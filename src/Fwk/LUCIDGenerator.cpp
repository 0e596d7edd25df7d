// Generation of new identities; the codec lives in LUCID.cpp.
#include "Fwk/CTimeStamp.h"
#include "Fwk/Hash/Random64.h"
#include "Fwk/LUCID.h"
#include "Fwk/Registry.h"
#include "Libs/7zCrypto/7zCrypto.h"
#include "Platform/PlatNetwork.h"

namespace
{
// Marks a UserID that is not stored yet; new ids are cut to 16 bits, so they cannot equal it.
constexpr U32 NoUserId = 0xFFFFFFFF;
constexpr U64 NoEthernetAddress = 0x800000000000;

const std::string& GeneratorKey()
{
    static const std::string key(LUCIDGeneratorKey);
    return key;
}

void EnsureKey(RegistryRoot root)
{
    if (!RegistryKeyExists(root, GeneratorKey()))
        RegistryCreateKeyPath(root, GeneratorKey());
}

// Appends the low `count` bytes, highest first: 0x1234 with a count of 2 adds 0x12, then 0x34. The
// index is signed so that the loop can end below zero.
void AppendBigEndian(std::vector<U08>& bytes, U64 value, S32 count)
{
    for (S32 i = count - 1; i >= 0; --i)
        bytes.push_back(static_cast<U08>(value >> (8 * i)));
}
} // namespace

U64 FirstEthernetAddress()
{
    U64 address = 0;
    return PlatFirstEthernetAddress(address) ? address : NoEthernetAddress;
}

// Only the "RandomUserID" value is kept between calls. The random value given to the hash is drawn
// anew each time, so the result must not be compared as a fixed id of the machine.
std::array<U08, 16> MachineIdentity()
{
    std::vector<U08> data;
    const U64 address = FirstEthernetAddress();
    U64 machine = RegistryGetU64(RegistryLocalMachine, GeneratorKey(), "RandomUserID", 0);
    if (machine == 0) {
        // Zero means that no value is stored, so the lowest bit is forced on; a new value of 0
        // would be read as absent next time and replaced.
        machine = Random64() | 1;
        RegistryCreateKeyPath(RegistryLocalMachine, GeneratorKey());
        RegistrySetU64(RegistryLocalMachine, GeneratorKey(), "RandomUserID", machine);
    }
    AppendBigEndian(data, address, 6);
    AppendBigEndian(data, machine, 8);
    U08 digest[Sha256DigestSize];
    Sha256OfVector(digest, data, Random64());
    std::array<U08, 16> identity;
    // XOR folds the 32 digest bytes into 16: byte 0 combines digest bytes 0 and 16.
    for (std::size_t i = 0; i < identity.size(); ++i)
        identity[i] = digest[i] ^ digest[i + 16];
    return identity;
}

LUCID GenerateLUCID()
{
    CTimeStamp now;
    now.SetNow();
    EnsureKey(RegistryCurrentUser);
    U32 user = RegistryGetU32(RegistryCurrentUser, GeneratorKey(), "UserID", NoUserId);
    if (user == NoUserId) {
        // Cut to 16 bits because the identity has two bytes for it.
        user = static_cast<U32>(Random64() & 0xFFFF);
        RegistrySetU32(RegistryCurrentUser, GeneratorKey(), "UserID", user);
    }
    LUCID id;
    now.WriteStored(id.bytes.data());
    EnsureKey(RegistryCurrentUser);
    // One locked read-modify-write: processes generating at the same moment take different
    // counters.
    id.bytes[5] = static_cast<U08>(RegistryNextCount(RegistryCurrentUser, GeneratorKey(), "CreationCount", 256));
    // An id of 0x1234 is written as 0x12, 0x34; a registry value above 0xFFFF loses its upper bits
    // here.
    id.bytes[6] = static_cast<U08>(user >> 8);
    id.bytes[7] = static_cast<U08>(user);
    const std::array<U08, 16> machine = MachineIdentity();
    std::copy(machine.begin(), machine.end(), id.bytes.begin() + 8);
    return id;
}
