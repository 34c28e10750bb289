// The test parameter sets' arrays, which the setters allocate on first use.
#pragma once

struct AdapterStructure;

// Frees the library's flow-director and tuple filter arrays and the IPsec
// association table of the record (each pointer left NULL); for the
// adapter's release.
void _VekFreeTestParameterArrays(AdapterStructure* adapter);
