// The mailboxes: to the switch manager (of a PF) and between a PF and its
// VFs. Whole TLV messages are queued in a transmit FIFO; a window of their
// words goes into the own half of the mailbox memory, and a header in slot 0
// tells the peer how far the data goes and how far the peer's data was
// consumed. Received words collect in a receive FIFO, and every complete
// message is parsed and handed to the handler table. Nothing runs by itself:
// the mailbox moves only when process runs.

#include <string.h>

#include "vek/adapters/module6/sulto_hw.h"

/* ------------------------------------------------------------------------ */
/* CRC-16                                                                   */
/* ------------------------------------------------------------------------ */

namespace {

// Reflected polynomial 0xAC9A.
constexpr uint16_t CrcEntry(uint32_t i) {
  // Shifts one byte out bit by bit and folds the polynomial in whenever a 1 drops out. For i = 1
  // the first step gives 0xAC9A, the second 0x564D, and after eight steps the entry is 0x7956.
  uint32_t r = i;
  for (int bit = 0; bit < 8; ++bit) r = (r & 1u) != 0 ? (r >> 1) ^ 0xAC9Au : r >> 1;
  return static_cast<uint16_t>(r);
}

struct CrcTable {
  uint16_t entry[256];
  constexpr CrcTable() : entry() {
    for (uint32_t i = 0; i < 256; ++i) entry[i] = CrcEntry(i);
  }
};

// Built at compile time, so it can also fill sulto_crc16_lookup below with the same values and
// costs no start-up work.
constexpr CrcTable kCrcTable;

// Consumes the low byte of r. The bits above it move down unconsumed, which lets sulto_crc_16b
// fold in a whole 32-bit word at once and then step through it.
inline uint32_t CrcStep(uint32_t r) { return (r >> 8) ^ kCrcTable.entry[r & 0xFF]; }

}  // namespace

const uint16_t sulto_crc16_lookup[256] = {
#define SULTO_CRC_ROW(n)                                                                      \
  kCrcTable.entry[n], kCrcTable.entry[n + 1], kCrcTable.entry[n + 2], kCrcTable.entry[n + 3], \
      kCrcTable.entry[n + 4], kCrcTable.entry[n + 5], kCrcTable.entry[n + 6],                 \
      kCrcTable.entry[n + 7]
    SULTO_CRC_ROW(0),   SULTO_CRC_ROW(8),   SULTO_CRC_ROW(16),  SULTO_CRC_ROW(24),
    SULTO_CRC_ROW(32),  SULTO_CRC_ROW(40),  SULTO_CRC_ROW(48),  SULTO_CRC_ROW(56),
    SULTO_CRC_ROW(64),  SULTO_CRC_ROW(72),  SULTO_CRC_ROW(80),  SULTO_CRC_ROW(88),
    SULTO_CRC_ROW(96),  SULTO_CRC_ROW(104), SULTO_CRC_ROW(112), SULTO_CRC_ROW(120),
    SULTO_CRC_ROW(128), SULTO_CRC_ROW(136), SULTO_CRC_ROW(144), SULTO_CRC_ROW(152),
    SULTO_CRC_ROW(160), SULTO_CRC_ROW(168), SULTO_CRC_ROW(176), SULTO_CRC_ROW(184),
    SULTO_CRC_ROW(192), SULTO_CRC_ROW(200), SULTO_CRC_ROW(208), SULTO_CRC_ROW(216),
    SULTO_CRC_ROW(224), SULTO_CRC_ROW(232), SULTO_CRC_ROW(240), SULTO_CRC_ROW(248),
#undef SULTO_CRC_ROW
};

// len counts 16-bit halves, not words, and the low half of a word goes first.
uint16_t sulto_crc_16b(const uint32_t* data, uint16_t seed, uint16_t len) {
  uint32_t result = seed;
  while (len > 0) {
    // With an odd len the last word has only its low half stepped through, while its upper half
    // stays XORed into the result. The header CRC rests on this: with a zero upper half the result
    // is the CRC to send, and with that CRC in the upper half the same call gives 0.
    result ^= *data++;
    result = CrcStep(CrcStep(result));
    if (--len == 0) break;
    result = CrcStep(CrcStep(result));
    --len;
  }
  return static_cast<uint16_t>(result);
}

// Runs the CRC over len whole words of the FIFO from a free-running offset; seed continues an
// earlier CRC. The size must be a power of two for the mask to work, and len must not exceed it.
uint16_t sulto_fifo_crc(const SultoFifo* fifo, uint16_t offset, uint16_t len, uint16_t seed) {
  const uint16_t mask = static_cast<uint16_t>(fifo->size - 1);
  uint16_t start = static_cast<uint16_t>(offset & mask);
  // Wraps once, at the end of the storage.
  uint16_t first = static_cast<uint16_t>(fifo->size - start);
  // Example: with size 512, offset 510 and len 5, two words (4 halves) are taken at the end of the
  // storage and the other three from its front, with the first result as the seed of the second
  // call.
  if (len > first) {
    seed = sulto_crc_16b(&fifo->buffer[start], seed, static_cast<uint16_t>(2 * first));
    len = static_cast<uint16_t>(len - first);
    start = 0;
  }
  return sulto_crc_16b(&fifo->buffer[start], seed, static_cast<uint16_t>(2 * len));
}

/* ------------------------------------------------------------------------ */
/* FIFO                                                                     */
/* ------------------------------------------------------------------------ */

namespace {

// head and tail run freely through 16 bits and are masked only on access, so the difference stays
// right across their overflow: head 65534 and tail 3 give 5 words. The cast back to 16 bits is
// what makes this work.
uint16_t FifoUsed(const SultoFifo* fifo) { return static_cast<uint16_t>(fifo->tail - fifo->head); }

uint16_t FifoUnused(const SultoFifo* fifo) {
  return static_cast<uint16_t>(fifo->size + fifo->head - fifo->tail);
}

// Equal positions mean empty; a full FIFO has them size words apart, so no slot has to stay unused
// to tell the two apart.
bool FifoEmpty(const SultoFifo* fifo) { return fifo->head == fifo->tail; }

uint32_t FifoWordAt(const SultoFifo* fifo, uint16_t position) {
  return fifo->buffer[position & (fifo->size - 1)];
}

// Words of the message whose header sits at that position (the header
// word widened, so that no length wraps).
uint16_t MessageWords(uint32_t header) {
  return static_cast<uint16_t>(SULTO_TLV_DWORD_LEN(header));
}

// Words of the message at the head, 0 when the FIFO is empty.
uint16_t FifoHeadLen(const SultoFifo* fifo) {
  // Without this check a stale word in the storage would be read as a message header.
  if (FifoEmpty(fifo)) return 0;
  return MessageWords(FifoWordAt(fifo, fifo->head));
}

uint16_t FifoHeadDrop(SultoFifo* fifo) {
  // The length comes from the header word at the head, so it has to be read before the head moves.
  // On an empty FIFO it is 0 and nothing changes.
  uint16_t len = FifoHeadLen(fifo);
  fifo->head = static_cast<uint16_t>(fifo->head + len);
  return len;
}

void FifoDropAll(SultoFifo* fifo) { fifo->head = fifo->tail; }

void FifoInit(SultoFifo* fifo, uint32_t* buffer, uint16_t size) {
  fifo->buffer = buffer;
  // The size has to be a power of two, because positions are masked with size - 1.
  fifo->size = size;
  fifo->head = 0;
  fifo->tail = 0;
}

}  // namespace

// Takes the length from the first word of msg, so msg must hold that many words in one piece. The
// message is copied whole or not at all: both error returns come before the first copy and leave
// the FIFO as it was.
SultoStatus sulto_fifo_enqueue(SultoFifo* fifo, const uint32_t* msg) {
  uint16_t len = MessageWords(*msg);
  // Compares the untruncated length, since len has already been cut to 16 bits and a huge length
  // could look small there.
  if (SULTO_TLV_DWORD_LEN(*msg) > fifo->size) return SULTO_MBX_ERR_BAD_SIZE;
  if (len > FifoUnused(fifo)) return SULTO_MBX_ERR_FULL;
  uint16_t start = static_cast<uint16_t>(fifo->tail & (fifo->size - 1));
  uint16_t first = static_cast<uint16_t>(fifo->size - start);
  // Example: with size 512, a tail at slot 510 and 5 words, two go to the end of the storage and
  // three to its front.
  if (len > first) {
    memcpy(&fifo->buffer[start], msg, first * sizeof(uint32_t));
    memcpy(fifo->buffer, msg + first, (len - first) * sizeof(uint32_t));
  } else {
    memcpy(&fifo->buffer[start], msg, len * sizeof(uint32_t));
  }
  // The tail moves after the copy, so the message counts as queued once its words are in place.
  fifo->tail = static_cast<uint16_t>(fifo->tail + len);
  return SULTO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Index space                                                              */
/* ------------------------------------------------------------------------ */

namespace {

// Indexes run over 1 to 2 * (mem_len - 1); 0 and 2 * mem_len - 1 never
// occur, so that a full window and an empty one differ.
uint16_t IndexMask(const SultoMailbox* mbx) { return static_cast<uint16_t>(2 * mbx->mem_len - 1); }

// Moves an index forward and steps over the two unused values at the seam. With mem_len 16 the
// indexes are 1 to 30 and the mask is 31: 5 + 3 gives 9, above 5, so 8; 29 + 3 gives 33 & 31 = 1,
// below 29, so 2, which is right for 30, 1, 2. n must be shorter than a lap.
uint16_t IndexAdd(const SultoMailbox* mbx, uint16_t x, uint16_t n) {
  uint16_t r = static_cast<uint16_t>((x + n + 1) & IndexMask(mbx));
  return static_cast<uint16_t>(r > x ? r - 1 : r + 1);
}

// The mirror of IndexAdd. With mem_len 16, 2 - 3 becomes 30 after the mask, which is not below 2,
// so the result is 29.
uint16_t IndexSub(const SultoMailbox* mbx, uint16_t x, uint16_t n) {
  uint16_t r = static_cast<uint16_t>((x - n - 1) & IndexMask(mbx));
  return static_cast<uint16_t>(r < x ? r + 1 : r - 1);
}

// The own transmit and receive indexes moved forward or back by n.
uint16_t sulto_mbx_tail_add(const SultoMailbox* mbx, uint16_t n) {
  return IndexAdd(mbx, mbx->tail, n);
}
uint16_t sulto_mbx_tail_sub(const SultoMailbox* mbx, uint16_t n) {
  return IndexSub(mbx, mbx->tail, n);
}
uint16_t sulto_mbx_head_add(const SultoMailbox* mbx, uint16_t n) {
  return IndexAdd(mbx, mbx->head, n);
}
uint16_t sulto_mbx_head_sub(const SultoMailbox* mbx, uint16_t n) {
  return IndexSub(mbx, mbx->head, n);
}

// Counts the indexes from a up to, but not including, b. A difference above b means that the
// subtraction wrapped, and then the two unused values are taken off: with mem_len 16, from 29 to 2
// is 3 (29, 30, 1). Equal indexes give 0.
uint16_t sulto_mbx_index_len(const SultoMailbox* mbx, uint16_t a, uint16_t b) {
  uint16_t d = static_cast<uint16_t>(b - a);
  if (d > b) d = static_cast<uint16_t>(d - 2);
  return static_cast<uint16_t>(d & IndexMask(mbx));
}

// The mailbox-memory slot of an index: consecutive indexes use the data
// slots 1 to mem_len - 1 in turn.
uint16_t IndexSlot(const SultoMailbox* mbx, uint16_t index) {
  // With mem_len 16, indexes 1 to 15 use slots 1 to 15, and 16 to 30 are raised by one so that
  // they land on 1 to 15 again rather than on 0.
  uint16_t slot =
      static_cast<uint16_t>(((index >= mbx->mem_len) ? index + 1 : index) & (mbx->mem_len - 1));
  // Slot 0 holds the header, so data must not land there; a value outside the index range is sent
  // to slot 1 instead.
  return slot == 0 ? 1 : slot;
}

// Both halves of the mailbox memory differ in a single address bit, the one worth mem_len, so
// flipping it leads from the own half to the peer's.
uint32_t PeerMem(const SultoMailbox* mbx) { return mbx->mem_reg ^ mbx->mem_len; }

// The switch-manager headers carry 1-511; a peer value that wrapped
// relative to the own one is lifted into the second lap.
uint16_t SmLift(uint16_t value) { return static_cast<uint16_t>(value + SULTO_SM_SLOTS); }

// Undoes SmLift before an index goes into a header or is kept. With 511 slots, 516 comes back as 5
// while 511 stays 511.
uint16_t SmLower(uint16_t value) {
  return static_cast<uint16_t>(value > SULTO_SM_SLOTS ? value - SULTO_SM_SLOTS : value);
}

/* ------------------------------------------------------------------------ */
/* Header words                                                             */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_mbx_write(SultoHw* hw, SultoMailbox* mbx) {
  // In alternate mode nothing answers for the switch manager: the host
  // writes a header in its slot that takes everything and sends nothing.
  if (hw->alt_mode != 0 && mbx->ctrl_reg == SULTO_SM_MBX_CTRL) {
    uint32_t slot = mbx->mem_reg ^ 0x200u;
    uint32_t version = SULTO_SM_HDR_VERSION(mbx->header);
    // Repeating the tail already in the slot announces no new words; the low 12 bits of the own
    // header, its tail, move up to the head field and so acknowledge everything sent. A version 0
    // header starts over with tail 1.
    uint32_t tail = version == 0 ? 1u : SULTO_SM_HDR_TAIL(sulto_read_reg(hw, slot));
    sulto_write_reg(hw, slot, version << 12 | (mbx->header & 0xFFFu) << 16 | tail);
    if ((mbx->ctrl_bits & SULTO_MBX_CTRL_REQ) != 0) {
      sulto_write_reg(hw, mbx->ctrl_reg, SULTO_MBX_CTRL_ALT_REQ);
    }
  }
  // The header goes out before the control register, because the request bit there calls the peer,
  // which must then find header and data in place.
  sulto_write_reg(hw, mbx->mem_reg, mbx->header);
  if (mbx->ctrl_bits != 0) sulto_write_reg(hw, mbx->ctrl_reg, mbx->ctrl_bits);
  // A zero header marks the mailbox as idle; sulto_mbx_read refuses to run until it is cleared
  // here.
  mbx->header = 0;
  mbx->ctrl_bits = 0;
  return SULTO_SUCCESS;
}

SultoStatus sulto_mbx_read(SultoHw* hw, SultoMailbox* mbx) {
  // A header still held means that a processing is under way. This stops a handler that queues a
  // message from re-entering: enqueue calls process, which returns busy at this point without
  // touching the header, and the message goes out with the reply made after the handlers have run.
  if (mbx->header != 0) return SULTO_MBX_ERR_BUSY;
  uint32_t ctrl = sulto_read_reg(hw, mbx->ctrl_reg);
  if ((ctrl & SULTO_MBX_CTRL_PEER_DISCONNECT) != 0) mbx->ctrl_bits = SULTO_MBX_CTRL_DISCONNECT;
  // Acknowledged before the header is read, so that a header the peer writes after this read still
  // raises a notice that this write has not acknowledged.
  sulto_write_reg(hw, mbx->ctrl_reg, SULTO_MBX_CTRL_ACK_READ);
  mbx->header = sulto_read_reg(hw, PeerMem(mbx));
  return SULTO_SUCCESS;
}

// PF-VF headers.
void CreateConnectHeader(SultoMailbox* mbx) {
  // The tail is 0 because no data goes along, and the receiver checks for that. The upper half
  // offers the longest message taken here: an rx size of 512 is sent as 511, the form of all ones
  // that sulto_mbx_validate_msg_hdr asks for.
  mbx->header = SULTO_MBX_HDR(SULTO_MBX_HDR_TYPE_CONNECT, 0, mbx->head, mbx->rx.size - 1);
  mbx->ctrl_bits |= SULTO_MBX_CTRL_REQ;
}

uint32_t DisconnectHeaderWord(uint16_t tail, uint16_t head, uint16_t seed) {
  uint32_t header = SULTO_MBX_HDR(SULTO_MBX_HDR_TYPE_DISCONNECT, tail, head, 0);
  // The CRC covers the low half of the header while the upper half is still 0. Once it sits in the
  // upper half, a reader that starts from the same seed gets 0.
  uint16_t crc = sulto_crc_16b(&header, seed, 1);
  return header | static_cast<uint32_t>(crc) << 16;
}

void CreateDisconnectHeader(SultoMailbox* mbx) {
  mbx->header = DisconnectHeaderWord(mbx->tail, mbx->head, mbx->local);
  mbx->ctrl_bits |= SULTO_MBX_CTRL_DISCONNECT;
}

void CreateDataHeader(SultoMailbox* mbx) {
  uint32_t header = SULTO_MBX_HDR(SULTO_MBX_HDR_TYPE_DATA, mbx->tail, mbx->head, 0);
  // Continues from local, the CRC of the words the peer has already acknowledged, over the words
  // now in the window. The result is not stored in local, because the peer may take only a part of
  // them; sulto_mbx_create_reply moves local on by what was really taken.
  uint16_t crc = sulto_fifo_crc(&mbx->tx, static_cast<uint16_t>(mbx->tx.head + mbx->pulled),
                                mbx->tail_len, mbx->local);
  crc = sulto_crc_16b(&header, crc, 1);
  mbx->header = header | static_cast<uint32_t>(crc) << 16;
  // A header that only acknowledges raises no request, or two idle sides could go on prompting
  // each other.
  if (mbx->tail_len != 0) mbx->ctrl_bits |= SULTO_MBX_CTRL_REQ;
}

void CreateErrorHeader(SultoMailbox* mbx, SultoStatus err) {
  // Carries tail 0, as the header check demands of this type, and the status code in the upper
  // half.
  mbx->header = SULTO_MBX_HDR(SULTO_MBX_HDR_TYPE_ERROR, 0, mbx->head, static_cast<uint32_t>(err));
  mbx->ctrl_bits |= SULTO_MBX_CTRL_REQ;
}

// Switch-manager headers.
void CreateSmDataHeader(SultoMailbox* mbx) {
  // In this mailbox local and remote hold protocol versions, not CRCs as between PF and VF. remote
  // goes into the version field, so remote = 0 sends a version 0 header, which the receiving code
  // treats as a reset.
  mbx->header = SULTO_SM_HDR(mbx->tail, mbx->remote, mbx->head, 0);
  if (mbx->tail_len != 0) mbx->ctrl_bits |= SULTO_MBX_CTRL_REQ;
}

void CreateSmConnectHeader(SultoMailbox* mbx, uint32_t error) {
  mbx->header = SULTO_SM_HDR(mbx->tail, mbx->remote, mbx->head, error);
  // local is 0 after the link has closed, and the last answer then goes out without a request.
  if (mbx->local != 0) mbx->ctrl_bits |= SULTO_MBX_CTRL_REQ;
}

/* ------------------------------------------------------------------------ */
/* Resets                                                                   */
/* ------------------------------------------------------------------------ */

void sulto_mbx_reset_work(SultoMailbox* mbx) {
  mbx->max_size = static_cast<uint16_t>(mbx->rx.size - 1);
  uint16_t ack =
      sulto_mbx_index_len(mbx, static_cast<uint16_t>(SULTO_MBX_HDR_HEAD(mbx->header)), mbx->tail);
  // tail_len - ack words of the window have been taken since the last count. pulled then tells how
  // many words from the head of the transmit FIFO the peer already has.
  mbx->pulled = static_cast<uint16_t>(mbx->pulled + mbx->tail_len - ack);
  // Partly sent messages are lost.
  while (FifoHeadLen(&mbx->tx) != 0 && mbx->pulled != 0) {
    uint16_t len = FifoHeadDrop(&mbx->tx);
    ++mbx->tx_dropped;
    // Example: with pulled at 5 and messages of 3 and 4 words, the first is dropped and leaves 2,
    // the second is dropped and leaves 0. Messages behind them have not been started and stay
    // queued for the next connection.
    mbx->pulled = len >= mbx->pulled ? 0 : static_cast<uint16_t>(mbx->pulled - len);
  }
  mbx->pushed = 0;
  mbx->pulled = 0;
  mbx->tail_len = 0;
  mbx->head_len = 0;
  // Received words are thrown away too, complete messages not yet handled among them. The indexes
  // tail and head are left alone; the callers that need new ones set them after this call, since
  // the count above uses the old tail.
  mbx->rx.head = 0;
  mbx->rx.tail = 0;
}

void sulto_mbx_connect_reset(SultoMailbox* mbx) {
  sulto_mbx_reset_work(mbx);
  // Both sides have to start the running CRCs from the same value, or the first header after the
  // connect would fail its check.
  mbx->local = 0xFFFF;
  mbx->remote = 0xFFFF;
  // An open link goes back to connecting, so it comes up again by itself; from any other state the
  // mailbox ends closed.
  mbx->state = mbx->state == SULTO_STATE_OPEN ? SULTO_STATE_CONNECT : SULTO_STATE_CLOSED;
}

void SmReset(SultoMailbox* mbx) {
  // Has to come before tail is set to 1, because it works out from the old tail how much the peer
  // has taken.
  sulto_mbx_reset_work(mbx);
  mbx->local = SULTO_SM_VERSION;
  mbx->remote = 0;
  mbx->tail = 1;
  mbx->head = 1;
  mbx->state = SULTO_STATE_CONNECT;
}

void sulto_mbx_update_max_size(SultoMailbox* mbx, uint16_t size) {
  mbx->max_size = size;
  // Looks at the message at the head only and stops at the first one that fits. An empty FIFO
  // gives length 0, which ends the loop as well.
  while (FifoHeadLen(&mbx->tx) > size) {
    FifoHeadDrop(&mbx->tx);
    ++mbx->tx_dropped;
  }
}

/* ------------------------------------------------------------------------ */
/* Moving words                                                             */
/* ------------------------------------------------------------------------ */

void sulto_mbx_pull_head(SultoHw* hw, SultoMailbox* mbx, uint16_t peer_head) {
  // Refills the transmit window from the peer's head on. Example with mem_len 16, tail 10,
  // tail_len 8 and peer_head 7: three words are still out, so pulled grows by 5. With 20 words
  // queued and pulled at 0 before, 15 wait, the tail moves on by 12 to 22, and the window covers
  // indexes 7 to 21.
  uint16_t ack = sulto_mbx_index_len(mbx, peer_head, mbx->tail);
  mbx->pulled = static_cast<uint16_t>(mbx->pulled + mbx->tail_len - ack);

  uint16_t waiting = static_cast<uint16_t>(FifoUsed(&mbx->tx) - mbx->pulled);
  // The window holds at most mem_len - 1 words, since slot 0 is the header.
  uint16_t len = static_cast<uint16_t>(mbx->mem_len - 1);
  if (waiting < len) len = waiting;
  mbx->tail = sulto_mbx_tail_add(mbx, static_cast<uint16_t>(len - ack));
  mbx->tail_len = len;

  // Messages the peer took whole are done.
  uint16_t head_len = FifoHeadLen(&mbx->tx);
  // A finished message leaves the FIFO and its length leaves pulled, so head + pulled still points
  // at the same word. A message taken in part stays at the head, with pulled counting the part
  // already gone.
  while (head_len != 0 && head_len <= mbx->pulled) {
    FifoHeadDrop(&mbx->tx);
    ++mbx->tx_messages;
    mbx->tx_words += head_len;
    mbx->pulled = static_cast<uint16_t>(mbx->pulled - head_len);
    head_len = FifoHeadLen(&mbx->tx);
  }

  uint16_t position = static_cast<uint16_t>(mbx->tx.head + mbx->pulled);
  // Starts at the first word not yet acknowledged. Words still out from last time are written
  // again with the same value to the same slot, so a peer reading them meanwhile sees no change.
  uint16_t index = sulto_mbx_tail_sub(mbx, mbx->tail_len);
  for (uint16_t i = 0; i < mbx->tail_len; ++i) {
    sulto_write_reg(hw, mbx->mem_reg + IndexSlot(mbx, index),
                    FifoWordAt(&mbx->tx, static_cast<uint16_t>(position + i)));
    ++mbx->tx_mem_pulled;
    index = IndexAdd(mbx, index, 1);
  }
}

// The received words hold whole messages, or end in one no longer than the
// peer may send.
SultoStatus sulto_mbx_validate_msg_size(const SultoMailbox* mbx, uint16_t len) {
  const SultoFifo* fifo = &mbx->rx;
  // Called before pushed is raised, hence the sum with len. Example: 8 words in all, a message of
  // 5, then a header that announces 9. Three words are left over, and they pass only if 9 is
  // within max_size.
  uint32_t total = static_cast<uint32_t>(mbx->pushed) + len;
  uint16_t position = fifo->tail;
  uint32_t message = 0;
  while (total != 0) {
    message = MessageWords(FifoWordAt(fifo, position));
    // Leaves message at the length of the incomplete one, which the check after the loop relies
    // on. Whole messages are not held against max_size.
    if (message > total) break;
    total -= message;
    position = static_cast<uint16_t>(position + message);
  }
  if (total == 0 || message <= mbx->max_size) return SULTO_SUCCESS;
  return SULTO_MBX_ERR_BAD_SIZE;
}

// Copies the peer's new words into the receive FIFO and moves rx.tail over the messages that are
// complete. Words of an unfinished message stay beyond rx.tail and are counted in pushed, so
// readers of the FIFO don't see them.
SultoStatus sulto_mbx_push_tail(SultoHw* hw, SultoMailbox* mbx, uint16_t peer_tail) {
  uint16_t len = sulto_mbx_index_len(mbx, mbx->head, peer_tail);
  uint16_t room = static_cast<uint16_t>(FifoUnused(&mbx->rx) - mbx->pushed);
  // When the FIFO lacks room, head advances only by the words copied, and the reply acknowledges
  // no more than these.
  if (len > room) len = room;
  mbx->head = sulto_mbx_head_add(mbx, len);
  // Kept for sulto_mbx_process_data, which needs the number of words just received for the CRC.
  mbx->head_len = len;
  if (len == 0) return SULTO_SUCCESS;

  uint16_t index = sulto_mbx_head_sub(mbx, len);
  uint16_t position = static_cast<uint16_t>(mbx->rx.tail + mbx->pushed);
  uint32_t peer = PeerMem(mbx);
  for (uint16_t i = 0; i < len; ++i) {
    mbx->rx.buffer[static_cast<uint16_t>(position + i) & (mbx->rx.size - 1)] =
        sulto_read_reg(hw, peer + IndexSlot(mbx, index));
    ++mbx->rx_mem_pushed;
    index = IndexAdd(mbx, index, 1);
  }

  SultoStatus err = sulto_mbx_validate_msg_size(mbx, len);
  if (err != SULTO_SUCCESS) return err;

  mbx->pushed = static_cast<uint16_t>(mbx->pushed + len);
  // Example: pushed 9 with messages of 4 and 7 words. The tail moves on by 4, and the 5 words of
  // the second message wait as pushed until the rest arrives.
  while (mbx->pushed != 0) {
    uint16_t message = MessageWords(FifoWordAt(&mbx->rx, mbx->rx.tail));
    if (message > mbx->pushed) break;
    mbx->rx.tail = static_cast<uint16_t>(mbx->rx.tail + message);
    mbx->pushed = static_cast<uint16_t>(mbx->pushed - message);
    ++mbx->rx_messages;
    mbx->rx_words += message;
  }
  return SULTO_SUCCESS;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Common operations                                                        */
/* ------------------------------------------------------------------------ */

namespace {

// Since push_tail moves the tail over whole messages only, a non-empty FIFO has a complete message
// at its head.
bool sulto_mbx_rx_ready(SultoMailbox* mbx) {
  uint16_t len = FifoHeadLen(&mbx->rx);
  return len != 0 && len <= FifoUsed(&mbx->rx);
}

// Stricter than the enqueue: it asks for an open link, while sulto_mbx_enqueue_tx also takes
// messages during the connect.
bool sulto_mbx_tx_ready(SultoMailbox* mbx, uint16_t words) {
  return FifoUnused(&mbx->tx) >= words && mbx->state == SULTO_STATE_OPEN;
}

// True once the peer has taken everything, as a message leaves the FIFO only when acknowledged
// whole or dropped.
bool sulto_mbx_tx_complete(SultoMailbox* mbx) { return FifoEmpty(&mbx->tx); }

uint16_t sulto_mbx_dequeue_rx(SultoHw* hw, SultoMailbox* mbx) {
  uint16_t handled = 0;
  while (sulto_mbx_rx_ready(mbx)) {
    // The handlers get a pointer straight into the FIFO storage, so a message must lie there in
    // one piece; the move to the front below ensures that. For the same reason the message is
    // dropped only after the parse.
    const uint32_t* msg = &mbx->rx.buffer[mbx->rx.head & (mbx->rx.size - 1)];
    SultoStatus err = sulto_tlv_msg_parse(hw, msg, mbx, mbx->handlers);
    // A message that fails to parse is counted and dropped like the others, so that it cannot
    // block those behind it.
    if (err < 0) ++mbx->rx_parse_errors;
    FifoHeadDrop(&mbx->rx);
    ++handled;
  }
  // The start of an incomplete message goes to the front, so that received
  // words never wrap inside the FIFO.
  uint16_t mask = static_cast<uint16_t>(mbx->rx.size - 1);
  // Example: with the tail at 9 and pushed 5, words 9 to 13 move to 0 to 4. Copying upwards works
  // although the ranges may overlap, because the source lies at or beyond the target.
  for (uint16_t i = 0; i < mbx->pushed; ++i) {
    mbx->rx.buffer[i] = mbx->rx.buffer[static_cast<uint16_t>(mbx->rx.tail + i) & mask];
  }
  // pushed stays as it is: the next push writes at rx.tail + pushed, directly behind the words
  // moved here.
  mbx->rx.head = 0;
  mbx->rx.tail = 0;
  return handled;
}

SultoStatus sulto_mbx_register_handlers(SultoMailbox* mbx, const SultoMsgData* handlers) {
  // A table that fails the check leaves the old one in use. Only the pointer is stored, so the
  // table has to outlive the mailbox.
  if (sulto_mbx_validate_handlers(handlers) != SULTO_SUCCESS) return SULTO_ERR_BAD_PARAMETER;
  mbx->handlers = handlers;
  return SULTO_SUCCESS;
}

SultoStatus sulto_mbx_enqueue_tx(SultoHw* hw, SultoMailbox* mbx, const uint32_t* msg) {
  // Messages are taken while connecting and wait in the FIFO until the link opens. During a
  // disconnect none are taken, so that the FIFO can drain.
  if (mbx->state == SULTO_STATE_CLOSED || mbx->state == SULTO_STATE_DISCONNECT) {
    return SULTO_MBX_ERR_NOT_OPEN;
  }
  if (msg == nullptr) return SULTO_ERR_BAD_PARAMETER;
  SultoStatus err = sulto_fifo_enqueue(&mbx->tx, msg);
  uint32_t attempts = mbx->retry_count;
  while (err != SULTO_SUCCESS && attempts != 0) {
    --attempts;
    VekDelayMicroseconds(mbx->retry_delay_us);
    // best-effort: the enqueue tried next tells whether it made room
    (void)mbx->ops.process(hw, mbx);
    err = sulto_fifo_enqueue(&mbx->tx, msg);
  }
  if (err != SULTO_SUCCESS) {
    // After one failed wait, later calls give up at once instead of waiting again on a peer that
    // takes nothing. The next connect restores the count.
    mbx->retry_count = 0;
    ++mbx->tx_busy;
  }
  // Starts the transfer when nothing is on its way.
  // carry-on: a message in the FIFO goes out with a later processing when
  // this one did not start it
  if (mbx->tail_len == 0) (void)mbx->ops.process(hw, mbx);
  // A message left out of the FIFO is the sender's to know about.
  return err;
}

void DisconnectWait(SultoHw* hw, SultoMailbox* mbx) {
  // retry_count 0 means that an enqueue has already waited in vain, or that no connect was made;
  // then a single pass is made instead of the full timeout.
  int countdown = mbx->retry_count != 0 ? SULTO_MBX_DISCONNECT_TIMEOUT_US : 0;
  // Set before the first process, because in this state the reply code sends the queued data to
  // its end and then the disconnect.
  mbx->state = SULTO_STATE_DISCONNECT;
  sulto_write_reg(hw, mbx->ctrl_reg, SULTO_MBX_CTRL_CLOSE);
  do {
    VekDelayMicroseconds(SULTO_MBX_POLL_DELAY_US);
    (void)mbx->ops.process(hw, mbx);  // teardown: the wait for the close goes on
    countdown -= static_cast<int>(SULTO_MBX_POLL_DELAY_US);
  } while (countdown > 0 && mbx->state != SULTO_STATE_CLOSED);
}

void DisconnectEnd(SultoHw* hw, SultoMailbox* mbx) {
  FifoDropAll(&mbx->tx);
  // Clears the own header slot, so that the peer does not find an old header there after the
  // close.
  sulto_write_reg(hw, mbx->mem_reg, 0);
}

/* ------------------------------------------------------------------------ */
/* PF-VF mailbox                                                            */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_mbx_validate_msg_hdr(const SultoMailbox* mbx) {
  // Checks the peer's header against the own indexes before any field is used. Nothing in the
  // mailbox changes here.
  uint32_t header = mbx->header;
  if (SULTO_MBX_HDR_RSVD(header) != 0) return SULTO_MBX_ERR_RESERVED_BITS;
  uint16_t head = static_cast<uint16_t>(SULTO_MBX_HDR_HEAD(header));
  uint16_t tail = static_cast<uint16_t>(SULTO_MBX_HDR_TAIL(header));
  const uint16_t invalid = IndexMask(mbx);
  switch (SULTO_MBX_HDR_TYPE(header)) {
    case SULTO_MBX_HDR_TYPE_CONNECT: {
      uint32_t size = SULTO_MBX_HDR_UPPER(header);
      // Accepts only sizes of the form 2^n - 1 from 7 up: 511 & 512 is 0 and passes, 500 & 501 is
      // not 0 and fails. The case goes on to the index checks of the error header, which has the
      // same head and tail rules.
      if (size < 7 || (size & (size + 1)) != 0) return SULTO_MBX_ERR_BAD_SIZE;
      [[fallthrough]];
    }
    case SULTO_MBX_HDR_TYPE_ERROR:
      if (head == 0 || head == invalid) return SULTO_MBX_ERR_BAD_HEAD;
      if (tail != 0) return SULTO_MBX_ERR_BAD_TAIL;
      return SULTO_SUCCESS;
    case SULTO_MBX_HDR_TYPE_DISCONNECT:
      // A disconnect brings no data, so its tail must equal the own head; otherwise words would be
      // left unread.
      if (tail != mbx->head) return SULTO_MBX_ERR_BAD_TAIL;
      [[fallthrough]];
    case SULTO_MBX_HDR_TYPE_DATA:
      if (head == 0 || head == invalid) return SULTO_MBX_ERR_BAD_HEAD;
      // The peer can acknowledge only words in the current window. With mem_len 16, tail 10 and
      // tail_len 8, heads 2 to 10 pass, and head 1 gives 9 and fails.
      if (sulto_mbx_index_len(mbx, head, mbx->tail) > mbx->tail_len) return SULTO_MBX_ERR_BAD_HEAD;
      if (tail == 0 || tail == invalid) return SULTO_MBX_ERR_BAD_TAIL;
      if (sulto_mbx_index_len(mbx, mbx->head, tail) >= mbx->mem_len) return SULTO_MBX_ERR_BAD_TAIL;
      return SULTO_SUCCESS;
    default:
      return SULTO_MBX_ERR_BAD_TYPE;
  }
}

// Turns the state into the next header in mbx->header, replacing the received one. Callers must
// therefore have checked and picked apart the received header before.
SultoStatus sulto_mbx_create_reply(SultoHw* hw, SultoMailbox* mbx, uint16_t peer_head) {
  switch (mbx->state) {
    case SULTO_STATE_CONNECT:
      CreateConnectHeader(mbx);
      break;
    case SULTO_STATE_CLOSED:
      CreateDisconnectHeader(mbx);
      break;
    case SULTO_STATE_OPEN:
    case SULTO_STATE_DISCONNECT: {
      // The words the peer has newly taken count into the CRC of what it
      // acknowledged.
      uint16_t taken =
          static_cast<uint16_t>(mbx->tail_len - sulto_mbx_index_len(mbx, peer_head, mbx->tail));
      // Must run before sulto_mbx_pull_head, which changes pulled and tail_len and may drop the
      // very messages whose words are counted here.
      mbx->local = sulto_fifo_crc(&mbx->tx, static_cast<uint16_t>(mbx->tx.head + mbx->pulled),
                                  taken, mbx->local);
      sulto_mbx_pull_head(hw, mbx, peer_head);
      // While disconnecting, data headers go on until the window is empty; the disconnect header
      // follows only then.
      if (mbx->tail_len != 0 || mbx->state == SULTO_STATE_OPEN) {
        CreateDataHeader(mbx);
      } else {
        CreateDisconnectHeader(mbx);
      }
      break;
    }
    default:
      break;
  }
  return SULTO_SUCCESS;
}

SultoStatus sulto_mbx_process_data(SultoHw* hw, SultoMailbox* mbx) {
  // Both indexes are saved first, because the reply is built in the same header field.
  uint16_t peer_head = static_cast<uint16_t>(SULTO_MBX_HDR_HEAD(mbx->header));
  uint16_t peer_tail = static_cast<uint16_t>(SULTO_MBX_HDR_TAIL(mbx->header));
  // Data from the peer shows that it has already accepted the connect, so the link opens without
  // waiting for its connect header.
  if (mbx->state == SULTO_STATE_CONNECT) {
    mbx->tail = peer_head;
    mbx->state = SULTO_STATE_OPEN;
  }
  SultoStatus err = sulto_mbx_push_tail(hw, mbx, peer_tail);
  if (err < 0) return err;
  // rx.tail + pushed is the end of the received words, however many messages push_tail has
  // completed, so head_len words back is where the new ones start. This has to happen before the
  // dequeue, which moves words and resets the FIFO positions.
  mbx->remote =
      sulto_fifo_crc(&mbx->rx, static_cast<uint16_t>(mbx->rx.tail + mbx->pushed - mbx->head_len),
                     mbx->head_len, mbx->remote);
  // Handlers run only after this check, so no message is acted on when the CRC does not match.
  if (sulto_crc_16b(&mbx->header, mbx->remote, 1) != 0) return SULTO_MBX_ERR_BAD_CRC;
  sulto_mbx_dequeue_rx(hw, mbx);
  // Built after the handlers, so that messages they queued can go out with this same reply.
  return sulto_mbx_create_reply(hw, mbx, peer_head);
}

SultoStatus sulto_mbx_process_connect(SultoHw* hw, SultoMailbox* mbx) {
  uint16_t peer_head = static_cast<uint16_t>(SULTO_MBX_HDR_HEAD(mbx->header));
  uint16_t size = static_cast<uint16_t>(SULTO_MBX_HDR_UPPER(mbx->header));
  switch (mbx->state) {
    case SULTO_STATE_CONNECT:
      // A peer limit above the own FIFO size is not accepted: the state stays at connecting, and
      // the reply is a connect header that states the own limit again.
      if (size > mbx->rx.size) {
        mbx->max_size = static_cast<uint16_t>(mbx->rx.size - 1);
      } else {
        mbx->state = SULTO_STATE_OPEN;
        // Queued messages at the head that exceed the agreed limit are dropped here, since the
        // peer would reject them.
        sulto_mbx_update_max_size(mbx, size);
      }
      break;
    case SULTO_STATE_OPEN:
    case SULTO_STATE_DISCONNECT:
      // A connect on a live link means that the peer started over. An open mailbox goes back to
      // connecting, while one that is disconnecting closes.
      sulto_mbx_connect_reset(mbx);
      break;
    default:
      break;
  }
  // The own transmit index starts where the peer expects it. It is set after the reset, which
  // still needs the old tail.
  mbx->tail = peer_head;
  return sulto_mbx_create_reply(hw, mbx, peer_head);
}

SultoStatus sulto_mbx_process_disconnect(SultoHw* hw, SultoMailbox* mbx) {
  uint16_t peer_head = static_cast<uint16_t>(SULTO_MBX_HDR_HEAD(mbx->header));
  // The peer may not close in the middle of a message.
  if (mbx->pushed != 0) return SULTO_MBX_ERR_BAD_TAIL;
  mbx->head_len = 0;
  if (sulto_crc_16b(&mbx->header, mbx->remote, 1) != 0) return SULTO_MBX_ERR_BAD_CRC;
  // With messages still queued the state is kept and the reply goes on sending them; the reset
  // waits for a later disconnect header that finds the FIFO empty.
  if ((mbx->state == SULTO_STATE_OPEN || mbx->state == SULTO_STATE_DISCONNECT) &&
      sulto_mbx_tx_complete(mbx)) {
    if (peer_head != mbx->tail) return SULTO_MBX_ERR_BAD_HEAD;
    sulto_mbx_connect_reset(mbx);
  }
  return sulto_mbx_create_reply(hw, mbx, peer_head);
}

SultoStatus sulto_mbx_process_error(SultoHw* hw, SultoMailbox* mbx) {
  uint16_t peer_head = static_cast<uint16_t>(SULTO_MBX_HDR_HEAD(mbx->header));
  // The peer has rejected something, so both CRCs and all window counts start over. An open link
  // reconnects; a disconnecting one keeps its state but still offers a connect header, so that
  // both sides agree again on indexes and CRCs.
  if (mbx->state == SULTO_STATE_OPEN || mbx->state == SULTO_STATE_DISCONNECT) {
    sulto_mbx_reset_work(mbx);
    mbx->local = 0xFFFF;
    mbx->remote = 0xFFFF;
    mbx->tail = peer_head;
    if (mbx->state == SULTO_STATE_OPEN) {
      mbx->state = SULTO_STATE_CONNECT;
      return sulto_mbx_create_reply(hw, mbx, peer_head);
    }
    CreateConnectHeader(mbx);
    return SULTO_SUCCESS;
  }
  // Passing the own tail as the peer's head means that nothing counts as outstanding.
  return sulto_mbx_create_reply(hw, mbx, mbx->tail);
}

// Selects the errors the peer caused and has to hear about; others go back to the caller only.
bool AnsweredOnWire(SultoStatus err) {
  return err == SULTO_MBX_ERR_BAD_TAIL || err == SULTO_MBX_ERR_BAD_HEAD ||
         err == SULTO_MBX_ERR_BAD_TYPE || err == SULTO_MBX_ERR_BAD_SIZE ||
         err == SULTO_MBX_ERR_RESERVED_BITS || err == SULTO_MBX_ERR_BAD_CRC;
}

// One full exchange: read the peer's header, act on it, write the reply. mbx->header holds the
// received header until one of the create functions replaces it with the answer.
SultoStatus sulto_mbx_process(SultoHw* hw, SultoMailbox* mbx) {
  if (mbx->state == SULTO_STATE_CLOSED) return SULTO_SUCCESS;
  SultoStatus err = sulto_mbx_read(hw, mbx);
  if (err != SULTO_SUCCESS) return err;

  err = sulto_mbx_validate_msg_hdr(mbx);
  if (err == SULTO_SUCCESS) {
    switch (SULTO_MBX_HDR_TYPE(mbx->header)) {
      case SULTO_MBX_HDR_TYPE_DATA:
        err = sulto_mbx_process_data(hw, mbx);
        break;
      case SULTO_MBX_HDR_TYPE_CONNECT:
        err = sulto_mbx_process_connect(hw, mbx);
        break;
      case SULTO_MBX_HDR_TYPE_DISCONNECT:
        err = sulto_mbx_process_disconnect(hw, mbx);
        break;
      case SULTO_MBX_HDR_TYPE_ERROR:
        err = sulto_mbx_process_error(hw, mbx);
        break;
      default:
        err = SULTO_MBX_ERR_BAD_TYPE;
        break;
    }
  }
  // Replaces whatever header is held, so a failed check is answered with an error and not with a
  // partly prepared reply.
  if (err < 0 && AnsweredOnWire(err)) CreateErrorHeader(mbx, err);
  SultoStatus written = sulto_mbx_write(hw, mbx);
  // An error from the processing takes precedence over the result of the write, and the reply has
  // gone out in either case.
  return err != SULTO_SUCCESS ? err : written;
}

SultoStatus sulto_mbx_connect(SultoHw* hw, SultoMailbox* mbx) {
  // The buffer is null until an init function has run to its end.
  if (mbx->rx.buffer == nullptr) return SULTO_MBX_ERR_FULL;
  if (mbx->state != SULTO_STATE_CLOSED) return SULTO_MBX_ERR_BUSY;
  mbx->retry_count = SULTO_MBX_INIT_RETRIES;
  mbx->state = SULTO_STATE_CONNECT;
  sulto_mbx_reset_work(mbx);
  // A disconnect in the peer's slot that matches this side's indexes, so
  // that a stale header there reads as nothing.
  sulto_write_reg(hw, PeerMem(mbx), DisconnectHeaderWord(mbx->head, mbx->tail, mbx->local));
  // Assigned before the header is created, because CreateConnectHeader adds its request bit to
  // what is here.
  mbx->ctrl_bits = SULTO_MBX_CTRL_CONNECT;
  CreateConnectHeader(mbx);
  return sulto_mbx_write(hw, mbx);
}

void sulto_mbx_disconnect(SultoHw* hw, SultoMailbox* mbx) {
  DisconnectWait(hw, mbx);
  // Covers the case that the wait ran out of time: the state is then still disconnecting, and the
  // reset turns it into closed.
  sulto_mbx_connect_reset(mbx);
  DisconnectEnd(hw, mbx);
}

/* ------------------------------------------------------------------------ */
/* Switch-manager mailbox                                                   */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_sm_mbx_validate_fifo_hdr(const SultoMailbox* mbx) {
  uint32_t header = mbx->header;
  uint32_t version = SULTO_SM_HDR_VERSION(header);
  // A version 0 header is a reset, whose indexes are not used, so they are not checked.
  if (version == 0) return SULTO_SUCCESS;
  if (version != SULTO_SM_VERSION) return SULTO_MBX_ERR_BAD_VERSION;
  uint16_t head = static_cast<uint16_t>(SULTO_SM_HDR_HEAD(header));
  uint16_t tail = static_cast<uint16_t>(SULTO_SM_HDR_TAIL(header));
  if (head == 0 || head > SULTO_SM_SLOTS) return SULTO_MBX_ERR_BAD_HEAD;
  if (tail == 0 || tail > SULTO_SM_SLOTS) return SULTO_MBX_ERR_BAD_TAIL;
  // Headers carry one lap of indexes only. With 511 slots, mem_len 512 and an own tail of 5, a
  // peer head of 508 must belong to the lap before; lifted to 1019 it gives a distance of 8, as it
  // should.
  if (head > mbx->tail) head = SmLift(head);
  if (tail < mbx->head) tail = SmLift(tail);
  if (sulto_mbx_index_len(mbx, head, mbx->tail) > mbx->tail_len) return SULTO_MBX_ERR_BAD_HEAD;
  if (sulto_mbx_index_len(mbx, mbx->head, tail) >= mbx->mem_len) return SULTO_MBX_ERR_BAD_TAIL;
  return SULTO_SUCCESS;
}

void sulto_sm_mbx_transmit(SultoHw* hw, SultoMailbox* mbx, uint16_t peer_head) {
  if (peer_head > mbx->tail) peer_head = SmLift(peer_head);
  sulto_mbx_pull_head(hw, mbx, peer_head);
  // The window ends on a message boundary and stays below 511 words.
  uint16_t run = 0;
  uint16_t position = mbx->tx.head;
  while (run < FifoUsed(&mbx->tx)) {
    uint16_t len = MessageWords(FifoWordAt(&mbx->tx, position));
    // Stopping short of 511 words matters because a full lap would bring the tail back to the same
    // header value as the head and look empty. Example: with a window of 511 and three messages of
    // 200 words, run ends at 400.
    if (run + len > mbx->tail_len || run + len >= SULTO_SM_SLOTS) break;
    run = static_cast<uint16_t>(run + len);
    position = static_cast<uint16_t>(position + len);
  }
  if (mbx->tail_len > run) {
    // The words cut off are already in the mailbox memory, but the peer reads only up to the tail,
    // and a later call writes them again.
    mbx->tail = sulto_mbx_tail_sub(mbx, static_cast<uint16_t>(mbx->tail_len - run));
    mbx->tail_len = run;
  }
  mbx->tail = SmLower(mbx->tail);
}

void sulto_sm_mbx_create_reply(SultoHw* hw, SultoMailbox* mbx, uint16_t peer_head) {
  switch (mbx->state) {
    case SULTO_STATE_OPEN:
    case SULTO_STATE_DISCONNECT:
      sulto_sm_mbx_transmit(hw, mbx, peer_head);
      if (mbx->tail_len != 0 || mbx->state == SULTO_STATE_OPEN) {
        CreateSmDataHeader(mbx);
      } else {
        // Everything is sent, so the header goes out with version 0, which asks the peer to reset
        // the link.
        mbx->remote = 0;
        CreateSmConnectHeader(mbx, 0);
      }
      break;
    default:
      CreateSmConnectHeader(mbx, 0);
      break;
  }
}

// Hands over the complete messages and gives the rest back by moving head to the start of the
// unfinished one. Example: head 100 and peer_tail 110 with a message of 6 words; head ends at 106
// and the other 4 words stay unacknowledged.
SultoStatus sulto_sm_mbx_receive(SultoHw* hw, SultoMailbox* mbx, uint16_t peer_tail) {
  if (peer_tail < mbx->head) peer_tail = SmLift(peer_tail);
  SultoStatus err = sulto_mbx_push_tail(hw, mbx, peer_tail);
  if (err < 0) return err;
  sulto_mbx_dequeue_rx(hw, mbx);
  // An incomplete message is read again from the mailbox memory next time.
  mbx->head = sulto_mbx_head_sub(mbx, mbx->pushed);
  mbx->pushed = 0;
  mbx->head = SmLower(mbx->head);
  return SULTO_SUCCESS;
}

// Brings the state back to where a version 0 header starts the link anew. It serves both an error
// reported by the peer and one found here.
void sulto_sm_mbx_process_error(SultoMailbox* mbx) {
  switch (mbx->state) {
    case SULTO_STATE_OPEN:
      SmReset(mbx);
      break;
    case SULTO_STATE_DISCONNECT:
      mbx->remote = 0;
      break;
    case SULTO_STATE_CONNECT:
      if (mbx->remote != 0) {
        if (mbx->local > SULTO_SM_VERSION) mbx->local = SULTO_SM_VERSION;
        mbx->remote = 0;
      }
      break;
    default:
      break;
  }
  CreateSmConnectHeader(mbx, 0);
}

SultoStatus sulto_sm_mbx_process_reset(SultoHw* hw, SultoMailbox* mbx) {
  SultoStatus err = SULTO_SUCCESS;
  switch (mbx->state) {
    case SULTO_STATE_OPEN:
      SmReset(mbx);
      // Tells the caller that an open link was reset by the peer. The code is not one that
      // SmAnsweredOnWire selects, so the normal reply still goes out.
      err = SULTO_ERR_RESET_NEEDED;
      break;
    case SULTO_STATE_DISCONNECT:
      mbx->state = SULTO_STATE_CLOSED;
      mbx->remote = 0;
      // With local at 0 the final header raises no request, which ends the exchange.
      mbx->local = 0;
      break;
    case SULTO_STATE_CONNECT:
      // The peer has answered the version 0 header, so from now on the own headers carry the
      // version; the peer's first header with a version then opens the link.
      mbx->remote = mbx->local;
      break;
    default:
      break;
  }
  sulto_sm_mbx_create_reply(hw, mbx, mbx->tail);
  return err;
}

SultoStatus sulto_sm_mbx_process_version_1(SultoHw* hw, SultoMailbox* mbx) {
  uint16_t peer_head = static_cast<uint16_t>(SULTO_SM_HDR_HEAD(mbx->header));
  uint16_t peer_tail = static_cast<uint16_t>(SULTO_SM_HDR_TAIL(mbx->header));
  if (mbx->state == SULTO_STATE_CONNECT) {
    // The peer still talks on an old connection while this side has asked for a reset. The reply
    // repeats version 0 and the data is left unread.
    if (mbx->remote == 0) {
      sulto_sm_mbx_create_reply(hw, mbx, peer_head);
      return SULTO_SUCCESS;
    }
    if (mbx->remote != SULTO_SM_VERSION) return SULTO_MBX_ERR_BAD_VERSION;
    mbx->state = SULTO_STATE_OPEN;
  }
  // Receives before replying, so that the reply carries the new head and messages queued by
  // handlers.
  SultoStatus err = sulto_sm_mbx_receive(hw, mbx, peer_tail);
  if (err < 0) return err;
  sulto_sm_mbx_create_reply(hw, mbx, peer_head);
  return SULTO_SUCCESS;
}

bool SmAnsweredOnWire(SultoStatus err) {
  return err == SULTO_MBX_ERR_BAD_TAIL || err == SULTO_MBX_ERR_BAD_HEAD ||
         err == SULTO_MBX_ERR_BAD_VERSION || err == SULTO_MBX_ERR_BAD_SIZE ||
         err == SULTO_MBX_ERR_RESERVED_BITS;
}

SultoStatus sulto_sm_mbx_process(SultoHw* hw, SultoMailbox* mbx) {
  if (mbx->state == SULTO_STATE_CLOSED) return SULTO_SUCCESS;
  SultoStatus err = sulto_mbx_read(hw, mbx);
  if (err != SULTO_SUCCESS) return err;

  err = sulto_sm_mbx_validate_fifo_hdr(mbx);
  if (err == SULTO_SUCCESS) {
    // The error field is looked at first, since an error header can also carry version 0 and must
    // not be taken for a plain reset.
    if (SULTO_SM_HDR_ERROR(mbx->header) != 0) {
      sulto_sm_mbx_process_error(mbx);
    } else if (SULTO_SM_HDR_VERSION(mbx->header) == 0) {
      err = sulto_sm_mbx_process_reset(hw, mbx);
    } else {
      err = sulto_sm_mbx_process_version_1(hw, mbx);
    }
  }
  if (err < 0 && SmAnsweredOnWire(err)) {
    // Changes state and versions first; the header it builds is then replaced by one with the
    // error field set, which uses the updated remote.
    sulto_sm_mbx_process_error(mbx);
    CreateSmConnectHeader(mbx, 1);
  }
  SultoStatus written = sulto_mbx_write(hw, mbx);
  return err != SULTO_SUCCESS ? err : written;
}

SultoStatus sulto_sm_mbx_connect(SultoHw* hw, SultoMailbox* mbx) {
  if (mbx->rx.buffer == nullptr) return SULTO_MBX_ERR_FULL;
  if (mbx->state != SULTO_STATE_CLOSED) return SULTO_MBX_ERR_BUSY;
  mbx->retry_count = SULTO_MBX_INIT_RETRIES;
  mbx->state = SULTO_STATE_CONNECT;
  mbx->max_size = static_cast<uint16_t>(mbx->rx.size - 1);
  SmReset(mbx);
  // Has to precede the header, whose creation adds the request bit.
  mbx->ctrl_bits = SULTO_MBX_CTRL_CONNECT;
  CreateSmConnectHeader(mbx, 0);
  return sulto_mbx_write(hw, mbx);
}

void sulto_sm_mbx_disconnect(SultoHw* hw, SultoMailbox* mbx) {
  DisconnectWait(hw, mbx);
  // Closed regardless of how the wait ended, and remote = 0 drops the agreed version.
  mbx->state = SULTO_STATE_CLOSED;
  mbx->remote = 0;
  sulto_mbx_reset_work(mbx);
  DisconnectEnd(hw, mbx);
}

// The entries are matched to the members by position. The two tables differ in connect, disconnect
// and process; the shared functions reach the right process through mbx->ops.
const SultoMbxOps kPfVfOps = {sulto_mbx_connect,  sulto_mbx_disconnect,       sulto_mbx_rx_ready,
                              sulto_mbx_tx_ready, sulto_mbx_tx_complete,      sulto_mbx_enqueue_tx,
                              sulto_mbx_process,  sulto_mbx_register_handlers};
const SultoMbxOps kSmOps = {sulto_sm_mbx_connect, sulto_sm_mbx_disconnect,    sulto_mbx_rx_ready,
                            sulto_mbx_tx_ready,   sulto_mbx_tx_complete,      sulto_mbx_enqueue_tx,
                            sulto_sm_mbx_process, sulto_mbx_register_handlers};

// The fields every set-up gives the same values.
void CommonInit(SultoMailbox* mbx) {
  mbx->retry_count = 0;
  mbx->retry_delay_us = SULTO_MBX_RETRY_DELAY_US;
  mbx->max_size = SULTO_MBX_RX_WORDS - 1;
  // Both FIFOs share one storage array, transmit words first and receive words behind them, so it
  // must hold the sum of the two sizes.
  FifoInit(&mbx->tx, &mbx->storage[0], SULTO_MBX_TX_WORDS);
  FifoInit(&mbx->rx, &mbx->storage[SULTO_MBX_TX_WORDS], SULTO_MBX_RX_WORDS);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Set-up                                                                   */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_sm_mbx_init(SultoHw* hw, SultoMailbox* mbx, const SultoMsgData* handlers) {
  (void)hw;
  if (mbx == nullptr) return SULTO_ERR_BAD_PARAMETER;
  memset(mbx, 0, sizeof(*mbx));
  mbx->ctrl_reg = SULTO_SM_MBX_CTRL;
  mbx->mem_reg = SULTO_SM_MBX_MEM;
  mbx->state = SULTO_STATE_CLOSED;
  // A failure here leaves the mailbox zeroed apart from its registers and state: ops is empty and
  // the receive buffer is null.
  if (sulto_mbx_validate_handlers(handlers) != SULTO_SUCCESS) return SULTO_ERR_BAD_PARAMETER;
  mbx->handlers = handlers;
  mbx->mem_len = SULTO_SM_MBX_MEM_LEN;
  // Needs the memset above to have run before it, as that would wipe the FIFO set-up.
  CommonInit(mbx);
  mbx->ops = kSmOps;
  return SULTO_SUCCESS;
}

SultoStatus sulto_pfvf_mbx_init(SultoHw* hw, SultoMailbox* mbx, const SultoMsgData* handlers,
                                uint8_t id) {
  if (hw == nullptr || mbx == nullptr) return SULTO_ERR_BAD_PARAMETER;
  uint32_t ctrl = 0;
  uint32_t mem = 0;
  if (hw->mac_type == SULTO_MAC_PF) {
    // A PF has one mailbox for each VF and picks it by id; a VF has a single one towards its PF
    // and ignores id.
    if (id >= SULTO_MAX_VFS) return SULTO_MBX_ERR_NOT_OPEN;
    ctrl = SULTO_PFVF_MBX_CTRL(id);
    mem = SULTO_PFVF_MBX_MEM(id);
  } else if (hw->mac_type == SULTO_MAC_VF) {
    ctrl = SULTO_VFPF_MBX_CTRL;
    mem = SULTO_VFPF_MBX_MEM;
  } else {
    return SULTO_MBX_ERR_NOT_OPEN;
  }
  // Comes after the checks of the MAC type and id, so a call refused there leaves the mailbox as
  // it was.
  memset(mbx, 0, sizeof(*mbx));
  mbx->ctrl_reg = ctrl;
  mbx->mem_reg = mem;
  mbx->state = SULTO_STATE_CLOSED;
  if (sulto_mbx_validate_handlers(handlers) != SULTO_SUCCESS) return SULTO_ERR_BAD_PARAMETER;
  mbx->handlers = handlers;
  // Index 0 is not valid, so both start at 1. The switch-manager mailbox gets the same values from
  // SmReset when it connects.
  mbx->tail = 1;
  mbx->head = 1;
  mbx->local = 0xFFFF;
  mbx->remote = 0xFFFF;
  mbx->mem_len = SULTO_PFVF_MBX_MEM_LEN;
  CommonInit(mbx);
  mbx->ops = kPfVfOps;
  return SULTO_SUCCESS;
}
