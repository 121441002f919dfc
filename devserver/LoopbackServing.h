#pragma once
// What every loopback HTTP server of ours does alike, the player's embedded
// server and the test kit's: answer at once, and stop without waiting out
// the keep-alive time of connections that clients keep open.
#include <httplib.h>

#include <functional>

namespace SorvaDev {

// A reply goes out as two writes (headers, then body); with Nagle the body
// waits for the client's delayed ACK of the headers, 40 ms on Linux, on a
// kept-alive connection. Production servers answer at once. Before listening.
void AnswerAtOnce(httplib::Server& server);

// Calls `visit` with each connection accepted on 127.0.0.1:<port> in this
// process (a duplicate descriptor, closed afterwards).
void ForEachAcceptedConnection(int port, const std::function<void(int fd)>& visit);

// Stops the server listening on 127.0.0.1:<port> (in this process) and ends
// the reading side of each of its accepted connections: one waiting for its
// next request wakes at once, while a request already read still writes its
// answer. The caller then joins the thread that runs listen.
void StopServing(httplib::Server& server, int port);

}  // namespace SorvaDev
