// An interface's state around a stopped OS driver, through the kernel's
// routing messages on a netlink socket. When a driver is unbound its
// interface goes away; bound again, the kernel registers a new one: down,
// with the driver's default MTU, no address, and the first free "eth%d"
// name. The attach notes the name, the administrative state, the MTU and
// the IPv4 and IPv6 addresses before it stops the driver; the release puts
// them back once the driver is bound again.
//
// Addresses the kernel makes and renews by itself are left to it:
// temporary (privacy) IPv6 addresses are not noted. Every other address is
// added back with its flags and what is left of its lifetimes; one the
// kernel has made again meanwhile (an IPv6 link-local address) counts as
// put back.

#include <errno.h>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <stdio.h>
#include <string.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <time.h>

#include "os/os_calls.h"
#include "vek/src/linux/library/adapter_attach.h"
#include "vek/src/linux/library/net_driver.h"
#include "vek/src/linux/library/os_services.h"

namespace {

// The kernel answers at once; a socket that stays silent this long is given up.
const int kAnswerWaitSeconds = 2;
// A dump part is at most 32 KiB.
const size_t kReceiveSize = 65536;
// The driver registers its interface while it binds; a slow one is given
// this many waits of 100 ms.
const int kFindWaits = 20;
const uint32_t kFindWaitMs = 100;
// The flags an address is added with; the others are its state.
const uint32_t kConfigurationFlags =
    IFA_F_NODAD | IFA_F_HOMEADDRESS | IFA_F_MANAGETEMPADDR | IFA_F_NOPREFIXROUTE | IFA_F_MCAUTOJOIN;

struct RouteSocket {
  int fd = -1;
  uint32_t sequence = 0;
  uint8_t* answer = nullptr;  // kReceiveSize bytes
};

bool OpenRoute(RouteSocket* route, const char* function) {
  route->fd = Os().socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (route->fd < 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: Cannot open a routing socket - %s\n", function,
                        strerror(errno));
    return false;
  }
  route->answer = static_cast<uint8_t*>(VEK_ALLOCATE(kReceiveSize));
  if (route->answer == nullptr) {
    Os().close(route->fd);
    route->fd = -1;
    return false;
  }
  route->sequence = static_cast<uint32_t>(Os().time(nullptr));
  return true;
}

void CloseRoute(RouteSocket* route) {
  if (route->fd >= 0) Os().close(route->fd);
  route->fd = -1;
  VEK_FREE(route->answer);
  route->answer = nullptr;
}

// A request being built: the message header, the family's header, then
// attributes.
struct Request {
  alignas(NLMSG_ALIGNTO) uint8_t bytes[512];
  size_t length;
};

nlmsghdr* Begin(Request* request, uint16_t type, uint16_t flags, const void* header,
                size_t headerSize) {
  memset(request, 0, sizeof(*request));
  auto* message = reinterpret_cast<nlmsghdr*>(request->bytes);
  message->nlmsg_type = type;
  message->nlmsg_flags = static_cast<uint16_t>(NLM_F_REQUEST | flags);
  memcpy(NLMSG_DATA(message), header, headerSize);
  request->length = NLMSG_SPACE(headerSize);
  return message;
}

bool Attribute(Request* request, uint16_t type, const void* data, size_t size) {
  size_t room = RTA_SPACE(size);
  if (request->length + room > sizeof(request->bytes)) return false;
  auto* attribute = reinterpret_cast<rtattr*>(request->bytes + request->length);
  attribute->rta_type = type;
  attribute->rta_len = static_cast<uint16_t>(RTA_LENGTH(size));
  memcpy(RTA_DATA(attribute), data, size);
  request->length += room;
  return true;
}

typedef void (*Visitor)(const nlmsghdr* message, void* context);

// The whole message at the offset of a datagram, or nullptr past the last.
const nlmsghdr* MessageAt(const uint8_t* datagram, size_t size, size_t offset) {
  if (offset >= size || size - offset < sizeof(nlmsghdr)) return nullptr;
  const auto* message = reinterpret_cast<const nlmsghdr*>(datagram + offset);
  if (message->nlmsg_len < sizeof(nlmsghdr) || message->nlmsg_len > size - offset) return nullptr;
  return message;
}

// Sends the request and reads its answer: the one reply of a query, every
// part of a dump until its end, or the acknowledgement of a change. Each
// reply is handed to the visitor. 0 when the kernel answered without an
// error, else the errno.
int Exchange(RouteSocket* route, Request* request, Visitor visitor, void* context) {
  auto* message = reinterpret_cast<nlmsghdr*>(request->bytes);
  message->nlmsg_len = static_cast<uint32_t>(request->length);
  message->nlmsg_seq = ++route->sequence;
  bool dump = (message->nlmsg_flags & NLM_F_DUMP) == NLM_F_DUMP;
  bool acknowledged = (message->nlmsg_flags & NLM_F_ACK) != 0;
  ssize_t sent = Os().write(route->fd, request->bytes, request->length);
  if (sent != static_cast<ssize_t>(request->length)) return sent < 0 ? errno : EIO;
  for (;;) {
    if (route->fd < FD_SETSIZE) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(route->fd, &readable);
      struct timeval wait = {kAnswerWaitSeconds, 0};
      int ready = Os().select(route->fd + 1, &readable, nullptr, nullptr, &wait);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return errno;
      if (ready == 0) return ETIMEDOUT;
    }
    ssize_t got = Os().read(route->fd, route->answer, kReceiveSize);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 ? errno : EIO;
    size_t size = static_cast<size_t>(got);
    for (size_t at = 0; const nlmsghdr* reply = MessageAt(route->answer, size, at);
         at += NLMSG_ALIGN(reply->nlmsg_len)) {
      if (reply->nlmsg_seq != route->sequence) continue;
      if (reply->nlmsg_type == NLMSG_ERROR) {
        if (reply->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return EIO;
        int error = static_cast<const nlmsgerr*>(NLMSG_DATA(reply))->error;
        return error < 0 ? -error : error;
      }
      if (reply->nlmsg_type == NLMSG_DONE) return 0;
      if (visitor != nullptr) visitor(reply, context);
      if (!dump && !acknowledged) return 0;
    }
  }
}

// The attributes of a reply after its family's header.
const rtattr* FirstAttribute(const nlmsghdr* message, size_t headerSize, int* left) {
  *left = static_cast<int>(message->nlmsg_len) - static_cast<int>(NLMSG_SPACE(headerSize));
  return reinterpret_cast<const rtattr*>(reinterpret_cast<const uint8_t*>(NLMSG_DATA(message)) +
                                         NLMSG_ALIGN(headerSize));
}

void CopyName(char* name, const rtattr* attribute) {
  size_t size = RTA_PAYLOAD(attribute);
  if (size >= VEK_INTERFACE_NAME_SIZE) size = VEK_INTERFACE_NAME_SIZE - 1;
  memset(name, 0, VEK_INTERFACE_NAME_SIZE);
  memcpy(name, RTA_DATA(attribute), size);
  name[strnlen(name, VEK_INTERFACE_NAME_SIZE - 1)] = '\0';
}

struct Link {
  bool found = false;
  int index = 0;
  bool up = false;
  uint32_t mtu = 0;
  char name[VEK_INTERFACE_NAME_SIZE] = {};
};

void ReadLink(const nlmsghdr* message, void* context) {
  if (message->nlmsg_type != RTM_NEWLINK ||
      message->nlmsg_len < NLMSG_LENGTH(sizeof(struct ifinfomsg))) {
    return;
  }
  auto* link = static_cast<Link*>(context);
  const auto* info = static_cast<const struct ifinfomsg*>(NLMSG_DATA(message));
  link->found = true;
  link->index = info->ifi_index;
  link->up = (info->ifi_flags & IFF_UP) != 0;
  int left = 0;
  for (const rtattr* attribute = FirstAttribute(message, sizeof(*info), &left);
       RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left)) {
    if (attribute->rta_type == IFLA_IFNAME) CopyName(link->name, attribute);
    if (attribute->rta_type == IFLA_MTU && RTA_PAYLOAD(attribute) >= sizeof(uint32_t)) {
      memcpy(&link->mtu, RTA_DATA(attribute), sizeof(uint32_t));
    }
  }
}

int GetLink(RouteSocket* route, const char* name, Link* link) {
  struct ifinfomsg header = {};
  header.ifi_family = AF_UNSPEC;
  Request request;
  Begin(&request, RTM_GETLINK, 0, &header, sizeof(header));
  if (!Attribute(&request, IFLA_IFNAME, name, strlen(name) + 1)) return EINVAL;
  *link = Link();
  int error = Exchange(route, &request, ReadLink, link);
  if (error == 0 && !link->found) error = ENODEV;
  return error;
}

// A change of the interface: its up flag (change IFF_UP), its name, its MTU.
int SetLink(RouteSocket* route, int index, uint32_t flags, uint32_t change, const char* name,
            uint32_t mtu) {
  struct ifinfomsg header = {};
  header.ifi_family = AF_UNSPEC;
  header.ifi_index = index;
  header.ifi_flags = flags;
  header.ifi_change = change;
  Request request;
  Begin(&request, RTM_NEWLINK, NLM_F_ACK, &header, sizeof(header));
  if (name != nullptr && !Attribute(&request, IFLA_IFNAME, name, strlen(name) + 1)) return EINVAL;
  if (mtu != 0 && !Attribute(&request, IFLA_MTU, &mtu, sizeof(mtu))) return EINVAL;
  return Exchange(route, &request, nullptr, nullptr);
}

struct AddressNote {
  int index;
  NotedInterface* noted;
  bool overflow;
};

void NoteAddress(const nlmsghdr* message, void* context) {
  if (message->nlmsg_type != RTM_NEWADDR ||
      message->nlmsg_len < NLMSG_LENGTH(sizeof(struct ifaddrmsg))) {
    return;
  }
  auto* note = static_cast<AddressNote*>(context);
  const auto* header = static_cast<const struct ifaddrmsg*>(NLMSG_DATA(message));
  if (static_cast<int>(header->ifa_index) != note->index) return;
  size_t size = header->ifa_family == AF_INET ? 4 : header->ifa_family == AF_INET6 ? 16 : 0;
  if (size == 0) return;
  NotedAddress address = {};
  address.Family = header->ifa_family;
  address.PrefixLength = header->ifa_prefixlen;
  address.Scope = header->ifa_scope;
  address.Flags = header->ifa_flags;
  address.Preferred = VEK_LIFETIME_FOREVER;
  address.Valid = VEK_LIFETIME_FOREVER;
  bool hasLocal = false;
  bool hasAddress = false;
  uint8_t other[16] = {};
  int left = 0;
  for (const rtattr* attribute = FirstAttribute(message, sizeof(*header), &left);
       RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left)) {
    size_t payload = RTA_PAYLOAD(attribute);
    switch (attribute->rta_type) {
      case IFA_LOCAL:
        if (payload != size) break;
        memcpy(address.Local, RTA_DATA(attribute), size);
        hasLocal = true;
        break;
      case IFA_ADDRESS:
        if (payload != size) break;
        memcpy(other, RTA_DATA(attribute), size);
        hasAddress = true;
        break;
      case IFA_BROADCAST:
        if (payload != 4) break;
        memcpy(address.Broadcast, RTA_DATA(attribute), 4);
        address.HasBroadcast = 1;
        break;
      case IFA_LABEL:
        CopyName(address.Label, attribute);
        break;
      case IFA_FLAGS:
        if (payload >= sizeof(uint32_t)) memcpy(&address.Flags, RTA_DATA(attribute), 4);
        break;
      case IFA_CACHEINFO:
        if (payload >= sizeof(struct ifa_cacheinfo)) {
          struct ifa_cacheinfo lifetimes;
          memcpy(&lifetimes, RTA_DATA(attribute), sizeof(lifetimes));
          address.Preferred = lifetimes.ifa_prefered;
          address.Valid = lifetimes.ifa_valid;
        }
        break;
      default:
        break;
    }
  }
  // The local address, and the other end where a point-to-point link
  // names one (IFA_ADDRESS then differs from IFA_LOCAL).
  if (!hasLocal && !hasAddress) return;
  if (!hasLocal) memcpy(address.Local, other, size);
  if (hasLocal && hasAddress && memcmp(address.Local, other, size) != 0) {
    memcpy(address.Peer, other, size);
    address.HasPeer = 1;
  }
  if (address.Family == AF_INET6 && (address.Flags & IFA_F_TEMPORARY) != 0) return;
  if (note->noted->AddressCount >= VEK_NOTED_ADDRESSES) {
    note->overflow = true;
    return;
  }
  note->noted->Addresses[note->noted->AddressCount++] = address;
}

// The label an IPv4 address had, for the interface's present name: the old
// name itself is the kernel's default (none is sent), "old:1" becomes
// "new:1".
bool LabelFor(const NotedAddress& address, const char* oldName, const char* newName, char* label) {
  size_t oldLength = strlen(oldName);
  if (address.Label[0] == '\0' || strcmp(address.Label, oldName) == 0) return false;
  if (strncmp(address.Label, oldName, oldLength) == 0 && address.Label[oldLength] == ':') {
    int written =
        snprintf(label, VEK_INTERFACE_NAME_SIZE, "%s%s", newName, address.Label + oldLength);
    return written > 0 && written < VEK_INTERFACE_NAME_SIZE;
  }
  snprintf(label, VEK_INTERFACE_NAME_SIZE, "%s", address.Label);
  return true;
}

int AddAddress(RouteSocket* route, int index, const NotedAddress& address, const char* oldName,
               const char* newName) {
  size_t size = address.Family == AF_INET ? 4 : 16;
  uint32_t flags = address.Flags & kConfigurationFlags;
  struct ifaddrmsg header = {};
  header.ifa_family = address.Family;
  header.ifa_prefixlen = address.PrefixLength;
  header.ifa_flags = static_cast<uint8_t>(flags);
  header.ifa_scope = address.Scope;
  header.ifa_index = static_cast<uint32_t>(index);
  Request request;
  Begin(&request, RTM_NEWADDR, NLM_F_ACK | NLM_F_CREATE | NLM_F_EXCL, &header, sizeof(header));
  bool built =
      Attribute(&request, IFA_LOCAL, address.Local, size) &&
      Attribute(&request, IFA_ADDRESS, address.HasPeer ? address.Peer : address.Local, size) &&
      Attribute(&request, IFA_FLAGS, &flags, sizeof(flags));
  if (built && address.Family == AF_INET && address.HasBroadcast != 0) {
    built = Attribute(&request, IFA_BROADCAST, address.Broadcast, 4);
  }
  char label[VEK_INTERFACE_NAME_SIZE];
  if (built && address.Family == AF_INET && LabelFor(address, oldName, newName, label)) {
    built = Attribute(&request, IFA_LABEL, label, strlen(label) + 1);
  }
  if (built &&
      (address.Preferred != VEK_LIFETIME_FOREVER || address.Valid != VEK_LIFETIME_FOREVER)) {
    struct ifa_cacheinfo lifetimes = {};
    lifetimes.ifa_prefered = address.Preferred;
    lifetimes.ifa_valid = address.Valid;
    built = Attribute(&request, IFA_CACHEINFO, &lifetimes, sizeof(lifetimes));
  }
  if (!built) return EINVAL;
  return Exchange(route, &request, nullptr, nullptr);
}

const char* AddressText(const NotedAddress& address, char* text, size_t size) {
  char plain[64] = {};
  if (address.Family == AF_INET) {
    snprintf(plain, sizeof(plain), "%u.%u.%u.%u", address.Local[0], address.Local[1],
             address.Local[2], address.Local[3]);
  } else {
    // Eight groups, as written before any shortening.
    int at = 0;
    for (int group = 0; group < 8 && at >= 0 && static_cast<size_t>(at) < sizeof(plain); ++group) {
      at += snprintf(plain + at, sizeof(plain) - static_cast<size_t>(at), group == 0 ? "%x" : ":%x",
                     address.Local[2 * group] << 8 | address.Local[2 * group + 1]);
    }
  }
  snprintf(text, size, "%s/%u", plain, address.PrefixLength);
  return text;
}

// The function's interface, once its driver has registered one.
bool FindInterface(DeviceLocation* location, const char* driverName, char* name) {
  for (int wait = 0;; ++wait) {
    if (_VekOsSpecFindInterfaceNameFromSysFs(location, driverName, name) == VEK_SUCCESS) {
      return true;
    }
    if (wait == kFindWaits) return false;
    struct timespec pause = {0, static_cast<long>(kFindWaitMs) * 1000000L};
    while (Os().nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
  }
}

}  // namespace

bool _VekNoteInterfaceState(const char* interfaceName, NotedInterface* noted) {
  if (noted == nullptr) return false;
  memset(noted, 0, sizeof(*noted));
  if (!_VekIsUsableOsName(interfaceName) || strlen(interfaceName) >= VEK_INTERFACE_NAME_SIZE) {
    return false;
  }
  RouteSocket route;
  if (!OpenRoute(&route, "_VekNoteInterfaceState")) return false;
  Link link;
  int error = GetLink(&route, interfaceName, &link);
  AddressNote note = {link.index, noted, false};
  if (error == 0) {
    struct ifaddrmsg header = {};
    header.ifa_family = AF_UNSPEC;
    Request request;
    Begin(&request, RTM_GETADDR, NLM_F_DUMP, &header, sizeof(header));
    error = Exchange(&route, &request, NoteAddress, &note);
  }
  CloseRoute(&route);
  if (error != 0) {
    memset(noted, 0, sizeof(*noted));
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekNoteInterfaceState: Cannot read the state of interface '%s' - %s; "
                        "it is not put back at release\n",
                        interfaceName, strerror(error));
    return false;
  }
  if (note.overflow) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekNoteInterfaceState: Interface '%s' has more than %d addresses; the "
                        "first %d are put back at release\n",
                        interfaceName, VEK_NOTED_ADDRESSES, VEK_NOTED_ADDRESSES);
  }
  snprintf(noted->Name, sizeof(noted->Name), "%s", interfaceName);
  noted->Up = link.up ? 1 : 0;
  noted->Mtu = link.mtu;
  noted->Noted = 1;
  VekMaskedDebugPrint(VEK_DEBUG_OS,
                      "_VekNoteInterfaceState: Interface '%s' is %s, MTU %u, %u addresses\n",
                      interfaceName, link.up ? "up" : "down", link.mtu, noted->AddressCount);
  return true;
}

VekStatus _VekRestoreInterfaceState(DeviceLocation* location, const char* driverName,
                                    const NotedInterface* noted, char* interfaceName) {
  if (location == nullptr || noted == nullptr || interfaceName == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  if (noted->Noted == 0) return VEK_SUCCESS;
  char device[16];
  _VekFormatDeviceString(device, sizeof(device), *location);
  char current[VEK_INTERFACE_NAME_SIZE] = {};
  if (!FindInterface(location, driverName, current)) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekRestoreInterfaceState: The interface of %s did not come back with "
                        "driver '%s' (it was '%s')\n",
                        device, driverName != nullptr ? driverName : "", noted->Name);
    return VEK_INTERFACE_NAME_NOT_FOUND;
  }
  snprintf(interfaceName, VEK_INTERFACE_NAME_SIZE, "%s", current);
  RouteSocket route;
  if (!OpenRoute(&route, "_VekRestoreInterfaceState")) return VEK_DRIVER_CONNECTION_FAILED;
  Link link;
  int error = GetLink(&route, current, &link);
  if (error != 0) {
    CloseRoute(&route);
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekRestoreInterfaceState: Cannot read interface '%s' of %s - %s\n",
                        current, device, strerror(error));
    return VEK_CONFIGURATION_FAILED;
  }
  VekStatus result = VEK_SUCCESS;
  bool up = link.up;
  // The name first: the kernel renames only an interface that is down.
  if (strcmp(current, noted->Name) != 0) {
    if (up && SetLink(&route, link.index, 0, IFF_UP, nullptr, 0) == 0) up = false;
    error = SetLink(&route, link.index, 0, 0, noted->Name, 0);
    if (error == 0) {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekRestoreInterfaceState: Interface '%s' of %s renamed back to "
                          "'%s'\n",
                          current, device, noted->Name);
      snprintf(current, sizeof(current), "%s", noted->Name);
      snprintf(interfaceName, VEK_INTERFACE_NAME_SIZE, "%s", current);
    } else {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekRestoreInterfaceState: The interface of %s came back as '%s', not "
                          "'%s', and keeps that name - %s\n",
                          device, current, noted->Name, strerror(error));
      result = VEK_CONFIGURATION_FAILED;
    }
  }
  if (noted->Mtu != 0 && link.mtu != noted->Mtu) {
    error = SetLink(&route, link.index, 0, 0, nullptr, noted->Mtu);
    if (error != 0) {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekRestoreInterfaceState: Cannot set the MTU of '%s' back to %u - %s\n",
                          current, noted->Mtu, strerror(error));
      if (result == VEK_SUCCESS) result = VEK_CONFIGURATION_FAILED;
    }
  }
  if (up != (noted->Up != 0)) {
    error = SetLink(&route, link.index, noted->Up != 0 ? IFF_UP : 0, IFF_UP, nullptr, 0);
    if (error != 0) {
      VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekRestoreInterfaceState: Cannot take '%s' %s - %s\n",
                          current, noted->Up != 0 ? "up" : "down", strerror(error));
      if (result == VEK_SUCCESS) result = VEK_CONFIGURATION_FAILED;
    }
  }
  for (uint32_t i = 0; i < noted->AddressCount && i < VEK_NOTED_ADDRESSES; ++i) {
    const NotedAddress& address = noted->Addresses[i];
    error = AddAddress(&route, link.index, address, noted->Name, current);
    if (error != 0 && error != EEXIST) {
      char text[80];
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekRestoreInterfaceState: Cannot add address %s to '%s' again - %s\n",
                          AddressText(address, text, sizeof(text)), current, strerror(error));
      if (result == VEK_SUCCESS) result = VEK_CONFIGURATION_FAILED;
    }
  }
  CloseRoute(&route);
  VekMaskedDebugPrint(VEK_DEBUG_OS,
                      "_VekRestoreInterfaceState: Interface '%s' of %s put back: %s, MTU %u, %u "
                      "addresses%s\n",
                      current, device, noted->Up != 0 ? "up" : "down", noted->Mtu,
                      noted->AddressCount, result == VEK_SUCCESS ? "" : " (not all of it)");
  return result;
}
