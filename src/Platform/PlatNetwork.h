#pragma once
// Network adapters of the machine.

#include "Main/Types/QTypes.h"

// The 48-bit hardware address of the first Ethernet adapter that is not the loopback, in list
// order, a0 << 40 | ... | a5; false when there is none.
BIT PlatFirstEthernetAddress(U64& address);
