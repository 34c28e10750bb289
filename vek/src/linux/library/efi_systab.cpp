// The ACPI root pointer on EFI systems: the kernel names it in the first
// line of its copy of the EFI system table, "ACPI20=0x...".

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include "os/os_calls.h"
#include "vek/src/firmware_tables.h"

#define VEK_EFI_SYSTAB "/sys/firmware/efi/systab"

uint64_t _VekFindEfiRsdPtrStructureTable(void) {
  int fd = Os().open(VEK_EFI_SYSTAB, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return 0;
  struct stat st;
  char text[64] = {};
  ssize_t got = -1;
  if (Os().fstat(fd, &st) == 0 && st.st_size > 0) got = Os().read(fd, text, sizeof(text) - 1);
  Os().close(fd);
  if (got <= 0) return 0;

  // The whole first line must be "ACPI20=0x" and hexadecimal digits. The
  // address is read in 64 bits, so that a table above 4 GiB is not taken
  // for one at the address's low half.
  static const char kPrefix[] = "ACPI20=0x";
  if (strncmp(text, kPrefix, sizeof(kPrefix) - 1) != 0) return 0;
  uint64_t address = 0;
  int digits = 0;
  const char* at = text + sizeof(kPrefix) - 1;
  for (; *at != '\0' && *at != '\n'; ++at, ++digits) {
    char c = *at;
    unsigned value;
    if (c >= '0' && c <= '9') {
      value = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return 0;
    }
    if (digits >= 16) return 0;
    address = address << 4 | value;
  }
  if (digits == 0) return 0;
  return address;
}
