// The adapter's transmit-buffer pool, beyond what the modules call.
#pragma once

#include <stdint.h>

// Buffers looked at by _VekGetNextAvailableTransmitBuffer since the process
// started: a take in round-robin order looks at one.
extern uint64_t Global_TransmitBufferExaminations;

// At least this many buffers make a partly allocated pool worth keeping.
#define VEK_TX_POOL_MINIMUM_BUFFERS 8u
#define VEK_TX_BUFFER_NONE 0xFFFFFFFFu
