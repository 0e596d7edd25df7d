/*
 * Finds the hardware address of the first Ethernet interface that is not a loopback, by walking
 * the system's interface list for link-layer entries.
 */
#include "Platform/PlatNetwork.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>

BIT PlatFirstEthernetAddress(U64& address)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    BIT found = false;
    for (const ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
        if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen != 6)
            continue;
        // The first byte ends up highest: 02:00:00:00:00:01 becomes 0x020000000001. Without a
        // match the caller's value stays untouched.
        address = 0;
        for (int b = 0; b < 6; ++b)
            address = address << 8 | link->sll_addr[b];
        found = true;
    }
    freeifaddrs(list);
    return found;
}
