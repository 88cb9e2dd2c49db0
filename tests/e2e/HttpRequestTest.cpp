// httpGet from JavaScript and Lua resources in the real server, against the fixture web server.
#include <gtest/gtest.h>
#include "Support/HttpFixture.h"
#include "PlayerSession.h"

using namespace KestroTest;

namespace {

// Runs JavaScript and Lua resources in a real server process that call httpGet against a local
// fixture web server, and checks the console lines their callbacks print. Each script writes URLs
// with the 'BASE' placeholder, which WithBase replaces with the fixture's address before the
// resource is written. httpGet takes a URL, a POST body (empty for GET), a data callback that
// receives body chunks, and a completion callback that receives a curl result code and the HTTP
// status. It returns a truthy value when the request was queued. In the 'nested' case a data
// callback starts another request, and in the abort case returning 0 from the data callback stops
// the transfer, while returning nothing (as 'large' does) lets all of the body arrive.
const char* const JS_FETCHES = R"(
var base = 'BASE';
function text(b) { return String.fromCharCode.apply(null, new Uint8Array(b)); }
function fetch(name, url, post) {
  var body = '';
  return httpGet(url, post, function (b) { body += text(b); }, function (code, status) {
    console.log('js ' + name + ': ' + code + ' ' + status + ' [' + body + ']');
  });
}
fetch('get', base + '/echo?a=1', '');
fetch('post', base + '/echo', 'k=v&w=2');
fetch('chain', base + '/redirect/3', '');
fetch('loop', base + '/loop', '');
fetch('agent', base + '/agent', '');
fetch('file', 'file:///etc/hostname', '');
fetch('slow', base + '/slow', '');
var nested = false;
httpGet(base + '/echo?outer', '', function (b) {
  if (!nested) nested = fetch('inner', base + '/echo?inner', '');
}, function (code, status) { console.log('js outer: ' + code + ' ' + status + ' queued inner ' + nested); });
var taken = 0;
httpGet(base + '/large?4000000', '', function (b) {
  if (taken >= 100000) return 0;
  taken += b.byteLength;
  return b.byteLength;
}, function (code, status) { console.log('js abort: ' + code + ' ' + status + ' after ' + (taken < 200000)); });
var whole = 0;
httpGet(base + '/large?3000000', '', function (b) { whole += b.byteLength; },
        function (code, status) { console.log('js large: ' + code + ' ' + status + ' bytes ' + whole); });
)";

// The Lua version receives each chunk as a string, so it appends the chunk directly. Its abort
// case returns 0 from the very first chunk, which gives curl's write error (23) with the status
// already received (200).
const char* const LUA_FETCHES = R"(
local base = 'BASE'
local function fetch(name, url, post)
  local body = ''
  httpGet(url, post, function(b) body = body .. b end,
          function(code, status) print('lua ' .. name .. ': ' .. code .. ' ' .. status .. ' [' .. body .. ']') end)
end
fetch('get', base .. '/echo?lua', '')
fetch('post', base .. '/echo', 'from lua')
httpGet(base .. '/large?500000', '', function(b) return 0 end,
        function(code, status) print('lua abort: ' .. code .. ' ' .. status) end)
)";

// Every slot busy, the one after refused, and a new request from the last completion callback.
const char* const JS_SLOTS = R"(
var base = 'BASE';
var done = 0, queued = 0, failed = 0;
function ignore(b) {}
function finish(code, status) {
  if (code != 0 || status != 200) ++failed;
  if (++done == 1024) {
    console.log('all done, failed ' + failed);
    httpGet(base + '/echo?again', '', ignore, function (c, s) { console.log('after the full table: ' + c + ' ' + s); });
  }
}
for (var i = 0; i < 1024; ++i)
  if (httpGet(base + '/echo?' + i, '', ignore, finish)) ++queued;
console.log('queued ' + queued + ', one more: ' + httpGet(base + '/echo', '', ignore, finish));
)";

// Two transfers that are still running when the third test stops this resource: /slow streams its
// body slowly. Each of the four callbacks prints a distinct line, so any callback that ran after
// the stop would show up in the output.
const char* const JS_HOLDER = R"(
var base = 'BASE';
httpGet(base + '/hold?2', '', function (b) { console.log('holder data'); },
        function (c, s) { console.log('holder done ' + c); });
httpGet(base + '/slow', '', function (b) { console.log('holder streaming'); },
        function (c, s) { console.log('holder slow done ' + c); });
)";

// Started only after the holder has stopped. Its completion line shows that requests still work
// for a newly started resource after the holder's transfers were cut off.
const char* const LUA_WATCHER = R"(
httpGet('BASE/hold?3', '', function(b) end, function(c, s) print('watcher done ' .. c .. ' ' .. s) end)
)";

}  // namespace

// Both resources run in one server. Their expected lines are checked one by one with no order
// between them, because the transfers complete in whatever order the fixture answers.
TEST(HttpRequests, FetchesEchoRedirectTimeOutAndAbortInBothLanguages) {
    CHttpFixture web;
    ASSERT_TRUE(web.WaitUntilReady());
    CGameServer game;
    // The 3000 ms transfer timeout makes /slow end with curl's timeout code (28) after its first
    // chunk "x" has arrived, well within the 15 s wait per line below.
    game.m_Process.SetEnvironment("KESTRO_TEST_HTTP_TIMEOUT_MS", "3000");
    WriteScriptResource(game.m_Process, "resources/jsfetch", "javascript", "main.js", WithBase(JS_FETCHES, web.Base()).c_str());
    WriteScriptResource(game.m_Process, "resources/luafetch", "lua", "main.lua", WithBase(LUA_FETCHES, web.Base()).c_str());
    ASSERT_TRUE(game.Start("<resources><resource src='jsfetch'/><resource src='luafetch'/></resources>", false))
        << game.m_Process.Output();

    // Codes are curl result codes and statuses are the last HTTP response's. The redirect chain
    // reports the final 203, and the redirect loop reports 47 with the last 302. The file URL
    // fails with code 1 and status 0, with no body. The 'abort' line's "after true" means fewer
    // than 200000 bytes were taken once the callback started returning 0 at 100000.
    const char* const expected[] = {
        "js get: 0 200 [GET /echo?a=1]",
        "js post: 0 200 [POST /echo k=v&w=2]",
        "js chain: 0 203 [landed]",       // the final response's code
        "js loop: 47 302 []",             // CURLE_TOO_MANY_REDIRECTS
        "js agent: 0 200 [Ferrox3D/1.2.0  (",
        "KestroServer/1.6.1]",
        "js file: 1 0 []",                // only http and https
        "js outer: 0 200 queued inner true",
        "js inner: 0 200 [GET /echo?inner]",
        "js abort: 23 200 after true",    // CURLE_WRITE_ERROR
        "js large: 0 200 bytes 3000000",
        "js slow: 28 200 [x]",            // CURLE_OPERATION_TIMEDOUT
        "lua get: 0 200 [GET /echo?lua]",
        "lua post: 0 200 [POST /echo from lua]",
        "lua abort: 23 200",
    };
    // HasLine is tried first so that a line printed before the loop reached it still counts;
    // otherwise each line gets up to 15 s.
    for (const char* line : expected)
        EXPECT_TRUE(game.m_Process.HasLine(line) || game.m_Process.WaitForLine(line, 15s))
            << line << "\n" << game.m_Process.Output();
}

// 1024 requests fill every slot, so the 1025th httpGet returns false. When the 1024th completion
// callback runs, it issues one more request, which must get a slot and finish with code 0 and
// status 200.
TEST(HttpRequests, TheFullSlotTableRefusesOneMoreAndFreesEverySlot) {
    CHttpFixture web;
    ASSERT_TRUE(web.WaitUntilReady());
    CGameServer game;
    WriteScriptResource(game.m_Process, "resources/slots", "javascript", "main.js", WithBase(JS_SLOTS, web.Base()).c_str());
    ASSERT_TRUE(game.Start("<resources><resource src='slots'/></resources>", false)) << game.m_Process.Output();
    // The queued count and the refusal are printed together right after the loop, before any
    // request completes.
    EXPECT_TRUE(game.m_Process.WaitForLine("queued 1024, one more: false")) << game.m_Process.Output();
    // 60 s allows for all 1024 round trips. "failed 0" means every completion reported code 0 and
    // status 200.
    EXPECT_TRUE(game.m_Process.WaitForLine("all done, failed 0", 60s)) << game.m_Process.Output();
    EXPECT_TRUE(game.m_Process.WaitForLine("after the full table: 0 200")) << game.m_Process.Output();
}

// Stopping a resource must silence every callback of its in-flight requests. Quitting the server
// with transfers still running must exit with status 0 and print nothing from them.
TEST(HttpRequests, AStoppedResourceHearsNothingMoreFromItsRequests) {
    CHttpFixture web;
    ASSERT_TRUE(web.WaitUntilReady());
    CServerProcess server;
    WriteScriptResource(server, "resources/holder", "javascript", "main.js", WithBase(JS_HOLDER, web.Base()).c_str());
    WriteScriptResource(server, "resources/watcher", "lua", "main.lua", WithBase(LUA_WATCHER, web.Base()).c_str());
    // Two free ports: the first for the game server, the second for its HTTP port.
    std::vector<uint16_t> ports = PickFreePorts(2);
    server.WriteConfig(ServerXml("<port>" + std::to_string(ports[0]) + "</port><httpport>" + std::to_string(ports[1]) +
                                 "</httpport><resources><resource src='holder'/></resources>"));
    ASSERT_TRUE(server.Start() && server.WaitForLine("Server is now listening")) << server.Output();
    // Waiting for the first chunk of /slow guarantees both holder transfers are open when the stop
    // command arrives.
    ASSERT_TRUE(server.WaitForLine("holder streaming")) << server.Output();  // mid-body of the slow answer
    // Both commands go in one write, so the watcher starts right after the holder has stopped.
    server.WriteInput("stop holder\nstart watcher\n");
    // The watcher's own /hold?3 request takes long enough that the holder's callbacks would have
    // run by then if the stop had not dropped them.
    EXPECT_TRUE(server.WaitForLine("watcher done 0 200")) << server.Output();
    EXPECT_FALSE(server.HasLine("holder done")) << server.Output();
    EXPECT_FALSE(server.HasLine("holder slow done")) << server.Output();
    EXPECT_FALSE(server.HasLine("holder data")) << server.Output();
    // Quitting with transfers in flight drops them quietly.
    server.WriteInput("start holder\n");
    ASSERT_TRUE(server.WaitForLine("holder streaming")) << server.Output();
    server.WriteInput("quit\n");
    // Exit status 0 and the absence of the completion line show the running transfers were dropped
    // without invoking callbacks.
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    EXPECT_FALSE(server.HasLine("holder slow done")) << server.Output();
}
