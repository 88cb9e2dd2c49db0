// Every protocol, resource and script limit of the server, in one place.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Ferrox3D {

// Logging
constexpr size_t LOG_MESSAGE_BUFFER = 4096;       // a formatted log message is cut to this
constexpr size_t LOG_TIMESTAMP_FORMAT_MAX = 63;   // strftime format of log lines
constexpr size_t LOG_TIMESTAMP_BUFFER = 512;

// Configuration
constexpr size_t CONFIG_SHORT_TEXT_MAX = 63;      // short text keys are cut to this
constexpr int MAX_PLAYERS_LIMIT = 127;            // highest configurable player limit
constexpr size_t CLIENT_SLOT_COUNT = 256;         // client slot table; slot 255 is the console
constexpr size_t CONSOLE_CLIENT_SLOT = 255;

// Streams and wire values
constexpr int VARINT_MAX_BYTES = 5;               // a varint of more bytes is malformed
constexpr uint32_t PACKET_MAGIC = 0x4B573402;
constexpr size_t PACKET_HEADER_SIZE = 8;
constexpr size_t UNLIMITED_STREAM_INLINE = 256;   // packets up to this size need no heap
constexpr size_t MAX_INCOMING_PACKET = 1024 * 1024;  // largest payload a peer may send
constexpr size_t MAX_WIRE_STRING = 1024 * 1024;      // largest string inside a wire value
constexpr size_t MAX_PEER_WAITING_DATA = 4 * 1024 * 1024;  // buffered incoming data of one peer
constexpr int MAX_VALUE_DEPTH = 32;               // nesting of arrays and maps in a wire value
constexpr size_t MAX_WIRE_ARRAY_ELEMENTS = 255;   // array counts are one byte on the wire
constexpr size_t MAX_WIRE_VALUES = 16384;         // values (array elements and map entries) one read may make

// Transport and handshake
constexpr size_t MAX_NET_PEERS = 4095;              // ENet peers of the game port
constexpr size_t MAX_NET_CHANNELS = 255;            // channels per connection
constexpr size_t MAX_PEERS_PER_ADDRESS = 16;        // ENet peers one IPv4 address may hold at once
constexpr uint32_t NETWORK_THREAD_INTERVAL_MS = 5;  // longest the network thread waits between servicings
constexpr size_t MAX_NET_EVENTS_PER_PASS = 65536;   // events taken from the host in one servicing
constexpr uint32_t HANDSHAKE_TIMEOUT_MS = 5000;     // a peer must send its connect message by then
constexpr uint32_t ABANDONED_PEER_SCAN_MS = 100;    // how often the host looks for peers nobody answers for
constexpr uint32_t FILE_CHECK_TIMEOUT_MS = 30000;   // a client must pass the game-file check by then
// A peer that has not passed the handshake may send messages of this size at most (a connect
// message with the longest password fits) and park at most this much data in incomplete fragments.
constexpr size_t MAX_PENDING_PEER_PACKET = 6 * 1024;
constexpr size_t MAX_PENDING_PEER_WAITING_DATA = 2 * 1024;
constexpr uint32_t CONNECT_LOG_LINES_PER_WINDOW = 20;  // "attempting to connect" lines per window
constexpr uint32_t CONNECT_LOG_WINDOW_MS = 10000;
constexpr uint32_t COLOUR_WARNING_LINES_PER_WINDOW = 10;  // "Cannot randomise car colour" lines per window
constexpr uint32_t COLOUR_WARNING_WINDOW_MS = 10000;
constexpr uint32_t SHUTDOWN_GOODBYE_MS = 1000;      // how long shutdown waits for disconnects to leave
constexpr size_t MAX_NICKNAME_LENGTH = 31;
constexpr size_t MAX_PASSWORD_LENGTH = 4096;        // longest password text read from a connect message
constexpr size_t MAX_CLIENT_DATA_ENTRIES = 65535;   // entry count is a uint16 on the wire

// Network objects and streaming
constexpr size_t NET_OBJECT_SLOTS = 16384;            // registered network objects at most
constexpr int32_t MAX_NETWORK_ID = 32767;              // ids run 1..32767 and wrap, skipping ids in use
constexpr size_t MAX_ELEMENT_RECORD_SIZE = 65535;      // a create or sync record's size is a uint16
constexpr size_t MAX_ELEMENT_RECORDS = 65535;          // records (or ids) in one packet: a uint16 count
constexpr size_t CREATE_BYTES_PER_CLIENT_PASS = 128 * 1024;  // create records one creation pass sends one client
constexpr float STREAM_GRID_CELL = 128.0f;             // cell edge of the streaming grid
constexpr float STREAM_GRID_MAX_DISTANCE = 4096.0f;    // larger stream-in distances are tested for every client
constexpr float STREAM_GRID_MAX_COORDINATE = 1.0e6f;   // elements farther out are tested for every client
// Back-pressure: a client whose send queue holds more than this gets no unreliable sync that round.
constexpr size_t SYNC_QUEUE_BUDGET_BYTES = 256 * 1024;
// A client whose reliable backlog stays above this for SLOW_CLIENT_GRACE_MS is disconnected.
constexpr size_t RELIABLE_BACKLOG_HARD_BYTES = 8 * 1024 * 1024;
constexpr uint32_t SLOW_CLIENT_GRACE_MS = 5000;
constexpr uint32_t WORLD_WARNINGS_PER_SECOND = 10;     // log lines about bad records or packets
constexpr float POSITION_GRID_CELL = 32.0f;            // cell edge of the index of entity positions
constexpr float POSITION_GRID_MAX_COORDINATE = 1.0e6f; // entities farther out sit on a list tested for every question

// Client-created elements
constexpr size_t MAX_LOCAL_ELEMENTS_PER_CLIENT = 32;   // shared vehicles and peds one client may have made at once
constexpr size_t MAX_LOCAL_ELEMENT_RECORDS = 2 * MAX_ELEMENT_RECORD_SIZE;  // a create and a sync record at most
constexpr float LOCAL_VEHICLE_CLEARANCE = 10.0f;       // a spawned-in vehicle needs this much room from every entity

// Element records
constexpr size_t NATIVE_SYNC_BLOCK_MAX = 1024;         // game D's native block in ped sync records
constexpr size_t PED_EXTRA_BLOCK_MAX = 1024;           // the extra block of ped sync records (other games)
constexpr size_t VEHICLE_SEAT_COUNT = 9;               // seat 0 is the driver's
constexpr uint32_t MAX_VEHICLE_LOCK_STATUS = 6;        // lock statuses 0..6; above 1 counts as locked

// Console
constexpr size_t CONSOLE_LINE_MAX = 255;          // longest console command line in bytes
constexpr size_t CONSOLE_READ_BUFFER = 4096;      // the input thread reads at most 4095 bytes per line

// Chat, commands, network events and keys from clients
constexpr uint32_t MAX_CHAT_LENGTH = 4096;        // bytes of one chat line
constexpr uint32_t MAX_COMMAND_LENGTH = 4096;     // bytes of a command name on the wire
// Longest parameter text of a command, from a client (a longer one is a malformed message), the
// console or a script.
constexpr size_t COMMAND_PARAMETERS_MAX = 255;
constexpr size_t MAX_NETWORK_EVENT_NAME = 4096;   // bytes of a network event name
constexpr uint32_t WARNINGS_PER_CLIENT = 8;       // log lines a client's messages may cause, in all
constexpr size_t MAX_ECHOED_NAME = 64;            // bytes of a peer's text (names) repeated in a log line
constexpr size_t MAX_NATIVE_RELAY_PAYLOAD = 16 * 1024;  // bytes a native session relay carries after its fields

// What one client's messages may cost the main loop in one pass; the rest waits for the next
// pass, and a client whose waiting messages exceed the backlog limits is disconnected.
constexpr size_t INBOUND_MESSAGES_PER_PASS = 64;
constexpr size_t INBOUND_BYTES_PER_PASS = 64 * 1024;    // a larger message still goes first in a pass
constexpr size_t INBOUND_BACKLOG_MESSAGES = 4096;
constexpr size_t INBOUND_BACKLOG_BYTES = 4 * 1024 * 1024;

// Scripting
constexpr size_t LAST_ERROR_BUFFER = 1024;        // the engine's last error text
constexpr size_t TIMER_SLOT_COUNT = 4096;
constexpr double MAX_TIMER_DELAY_MS = 2147483647.0;  // about 24.8 days; a longer delay is refused
constexpr int MAX_EVENT_NESTING = 64;             // events triggered from inside handlers, all types together
constexpr size_t MAX_SCRIPT_FILE_SIZE = 16 * 1024 * 1024;  // a larger script file is refused
constexpr size_t MAX_CLIENT_FILE_NAME = 255;      // client file names are cut to this many bytes
constexpr uint32_t JS_HEAP_LIMIT = 32 * 1024 * 1024;       // JavaScript heap of all resources
constexpr uint32_t JS_NURSERY_LIMIT = 16 * 1024 * 1024;
constexpr size_t JS_NATIVE_STACK_QUOTA = 1024 * 1024;      // native stack JavaScript may use, at most
constexpr int JS_MAX_VALUE_DEPTH = 64;                     // nesting of arrays/objects converted to values

// Script HTTP requests
constexpr size_t HTTP_REQUEST_SLOTS = 1024;           // transfers in flight; httpGet is refused beyond
constexpr long HTTP_CONNECT_TIMEOUT_MS = 10000;
constexpr long HTTP_TOTAL_TIMEOUT_MS = 60000;         // whole transfer, queueing included
constexpr long HTTP_MAX_REDIRECTS = 8;
constexpr long HTTP_REQUEST_CONNECTIONS = 128;           // open sockets of all transfers together

// Query protocol on the game port
constexpr size_t QUERY_REPLY_LIMIT = 1200;            // reply bytes; fits one unfragmented datagram
constexpr double QUERY_ADDRESS_RATE = 4.0;            // replies per second to one address ...
constexpr double QUERY_ADDRESS_BURST = 8.0;           // ... after a burst of this many
constexpr double QUERY_TOTAL_RATE = 200.0;            // replies per second to everyone together ...
constexpr double QUERY_TOTAL_BURST = 100.0;           // ... after a burst of this many
constexpr size_t QUERY_TRACKED_ADDRESSES = 4096;      // a new address beyond this gets no answer

// Remote console
constexpr size_t RCON_MAX_MESSAGE = 512;              // largest frame a console client may send, before and after login
constexpr size_t RCON_MAX_CONNECTIONS = 16;           // WebSocket connections at once
constexpr size_t RCON_MAX_UNAUTHENTICATED_MESSAGES = 64;   // messages before a login succeeds; more closes
constexpr uint32_t RCON_AUTH_TIMEOUT_MS = 30000;      // a connection not logged in by then is closed
constexpr double RCON_AUTH_ADDRESS_RATE = 1.0;        // password checks per second for one address ...
constexpr double RCON_AUTH_ADDRESS_BURST = 3.0;       // ... after a burst of this many
constexpr double RCON_AUTH_TOTAL_RATE = 4.0;          // password checks per second for everyone together ...
constexpr double RCON_AUTH_TOTAL_BURST = 8.0;         // ... after a burst of this many
constexpr size_t RCON_AUTH_TRACKED_ADDRESSES = 4096;  // a new address beyond this is refused without a check
constexpr uint32_t RCON_AUTH_FAILURES_BEFORE_LOCKOUT = 5;  // failed checks in a row that lock an address out ...
constexpr uint32_t RCON_AUTH_LOCKOUT_MS = 60000;      // ... for this long
constexpr uint32_t RCON_LOG_LINES_PER_WINDOW = 10;    // login failure and lockout lines ...
constexpr uint32_t RCON_LOG_WINDOW_MS = 10000;        // ... per this window

// Server listing announcer
constexpr size_t LISTING_MAX_INCOMING_MESSAGE = 4096;   // a larger message from the listing closes the connection
constexpr size_t LISTING_LOG_TEXT_MAX = 512;            // bytes of a listing text written to the log
constexpr uint32_t LISTING_LOG_LINES_PER_WINDOW = 10;   // log lines the listing may cause per window
constexpr uint32_t LISTING_LOG_WINDOW_MS = 60000;
constexpr uint32_t LISTING_RECONNECT_DELAY_MS = 5000;   // next attempt after a failed or lost connection
constexpr uint32_t LISTING_RESTART_DELAY_MS = 30000;    // next attempt after one that could not start

// Archives and chunk files
constexpr int MAX_ELEMENT_TREE_DEPTH = 256;       // nesting of XML and chunk element trees
constexpr uint64_t MAX_CHUNK_FILE_INFLATED = 64ull * 1024 * 1024;  // a compressed chunk body inflates to at most this
constexpr uint64_t MAX_DEFLATE_RATIO = 1032;      // zlib cannot expand one compressed byte further
constexpr size_t TAR_BLOCK_SIZE = 512;
constexpr size_t TAR_LONG_NAME_MAX = 4096;        // GNU long names and pax paths longer than this are refused
constexpr size_t TAR_PAX_HEADER_MAX = 64 * 1024;  // largest pax extended header read
constexpr int TAR_MAX_PATH_DEPTH = 256;           // members with more path components are not reachable

// Text files
constexpr uint64_t MAX_TEXT_DOCUMENT = 64ull * 1024 * 1024;  // a text reader loads at most this
constexpr size_t TEXT_WRITER_FORMAT_BUFFER = 4096;

// Native modules
constexpr size_t MODULE_ERROR_BUFFER = 4096;              // INativeState::SetError formats at most this
constexpr size_t MODULE_MAX_RESERVE = size_t(1) << 24;    // IArray/IDictionary::Resize reserve at most this

// Web layer: the HTTP file server and WebSocket endpoints
constexpr size_t HTTP_MAX_CONNECTIONS = 256;          // open HTTP connections at once; more are closed at once
constexpr size_t HTTP_MAX_HEADER_BYTES = 8192;        // request line and header fields of one request
constexpr size_t HTTP_MAX_TARGET = 2048;              // longest request target (path and query)
constexpr size_t HTTP_MAX_PATH_SEGMENTS = 32;         // path components of a served file
constexpr uint32_t HTTP_REQUEST_TIMEOUT_MS = 10000;   // a request must arrive whole within this
constexpr uint32_t HTTP_IDLE_TIMEOUT_MS = 15000;      // a kept-alive connection may wait this long for the next
constexpr uint32_t HTTP_WRITE_STALL_MS = 30000;       // each piece of a response must leave within this
constexpr size_t HTTP_MAX_REQUESTS_PER_CONNECTION = 1000;
constexpr size_t HTTP_FILE_CHUNK = 64 * 1024;         // bytes of a file read per write
constexpr size_t WEBSOCKET_MAX_MESSAGE = 1024 * 1024;        // default largest message a peer may send
constexpr size_t WEBSOCKET_MAX_QUEUED_BYTES = 8 * 1024 * 1024;  // unsent data of one connection; more closes it
constexpr uint32_t WEBSOCKET_HANDSHAKE_TIMEOUT_MS = 10000;
constexpr uint32_t WEBSOCKET_IDLE_TIMEOUT_MS = 60000;        // silence (pings unanswered) before closing
constexpr size_t WEBSOCKET_MAX_CONNECTIONS = 64;

// Resource delivery
// PACKET_RESOURCE_START messages are cut between resource descriptions to stay within this: the
// transport sends nothing larger, and a peer accepts nothing larger. A single description larger
// than this is refused (the resource's client part).
constexpr size_t MAX_RESOURCE_START_PACKET = MAX_INCOMING_PACKET;

}  // namespace Ferrox3D
