// The Brisa configuration package walk: segments, the buffer table,
// buffers, sections, label and boost entries, and the tunnel table built
// from them. Input: the package image itself, held in a buffer of exactly
// its size so that any read outside it is found.
#include <stdlib.h>
#include <string.h>

#include "fuzz/fuzz_run.h"
#include "vek/adapters/module7/shared/brisa_hw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  uint8_t* package = static_cast<uint8_t*>(malloc(size == 0 ? 1 : size));
  if (size != 0) memcpy(package, data, size);
  const uint32_t length = static_cast<uint32_t>(size);

  uint32_t metadataSize = 0;
  brisa_find_segment_in_package(nullptr, 1, package, length, &metadataSize);
  uint32_t segSize = 0;
  const uint8_t* seg = brisa_find_segment_in_package(nullptr, 0x10, package, length, &segSize);
  if (seg != nullptr) {
    BrisaPkgEnum state = {};
    uint16_t value = 0;
    for (const char* label = brisa_enum_labels(seg, segSize, 0x80000018, &state, &value);
         label != nullptr; label = brisa_enum_labels(nullptr, 0, 0x80000018, &state, &value)) {
      if (strnlen(label, 32) > 32) fuzz::Finding("a label name without its bound");
    }
    brisa_find_label_value(seg, segSize, "TNL_VXLAN", 0x80000018, &value);
    const uint8_t* boost = nullptr;
    brisa_find_boost_entry(seg, segSize, 0x10, &boost);
    if (boost != nullptr && (boost < seg || boost + 88 > seg + segSize)) {
      fuzz::Finding("a boost entry outside its segment");
    }
    BrisaHw* hw = static_cast<BrisaHw*>(calloc(1, sizeof(BrisaHw)));
    uint16_t tunnels = brisa_init_package_hints(hw, seg, segSize);
    if (tunnels > 16) fuzz::Finding("more tunnel entries than the table holds");
    free(hw);
  }
  free(package);
  return 0;
}
