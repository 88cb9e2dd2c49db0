// Test knobs of the game port's transport, read from the environment (never set them in production):
// KESTRO_TEST_HANDSHAKE_TIMEOUT_MS (time a peer has to send its connect message) and
// KESTRO_TEST_DATAGRAM_FAULTS (e.g. "drop=0.2,delay=0.1:50,reorder=0.05,seed=7", incoming datagrams).
#pragma once

class CENetSystem;

// Applies the knobs that are set, with a warning line for each; call before Listen.
void ApplyTransportTestKnobs(CENetSystem& transport);
